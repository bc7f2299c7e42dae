#pragma once
// The outfits a rider can wear, and the posed rider reduced to a short list of segments that every
// view of a rider shares: the character renderer draws it, ghosts record and replay it, other players
// send it.
//
//   game::InitCharacterModelInfos();
//   for (game::CharacterModelInfo const& info : game::cmodelinfos) load(info.cmodel_name_ + ".obj");
//   game::CharacterParts parts;
//   game::PlaceCharacterParts(parts, player, 0.04f);   // skier: 16 parts, boarder: 13
//
// Each part runs from one posture joint to another, with an "up" vector for its roll and a kind that
// names the model pieces drawn for it. Plain values; PlaceCharacterParts only reads the player.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "game_src/skimarks/ski_contact.h"
#include "math_src/vec.h"

namespace game {

struct PlayerState;

struct CharacterModelInfo {
    std::uint8_t cmodel_idx_ = 0;  // unique in the catalogue; the preference and the network carry it
    std::string cmodel_name_;      // also the stem of the model's mesh file
    std::u32string display_name_;
};

// Built by InitCharacterModelInfos; read-only afterwards, from any thread.
extern std::vector<CharacterModelInfo> cmodelinfos;

// Builds the catalogue once (thread-safe); later calls do nothing.
void InitCharacterModelInfos();
// The ten outfits in catalogue order (the indices are not sorted: 21 comes before 20).
std::vector<CharacterModelInfo> MakeCharacterModelInfos();
// Appends `info`; an index already in `infos` throws util::exception naming the failed check.
void AddCharacterModelInfo(std::vector<CharacterModelInfo>& infos, CharacterModelInfo const& info);
// The index of every entry, in order: the allowed values of the "character_model_idx" preference.
std::vector<std::uint8_t> MakeCharacterModelIndexList(std::span<CharacterModelInfo const> infos);

// The part names, indexed by CharacterPart::kind. A model's mesh groups carry the same names.
inline constexpr std::array<std::string_view, 12> kCharacterPartNames = {
    "skidir", "skitwin", "boarddir", "boardtwin", "hand",     "torso",
    "pole",   "leglower", "legupper", "head",     "armlower", "armupper"};
inline constexpr std::uint8_t kUnknownPartKind = 255;

// The table index of `name`, or kUnknownPartKind.
std::uint8_t CharacterPartKind(std::string_view name);
// The name of `kind`; empty for a kind outside the table.
std::string_view CharacterPartName(std::uint8_t kind);

struct CharacterPart {
    math::Vec3<float> from;  // world metres, the segment's first joint
    math::Vec3<float> to;    // its second joint
    math::Vec3<float> up;    // roll reference; not necessarily unit length
    std::uint8_t kind = kUnknownPartKind;
    friend bool operator==(CharacterPart const&, CharacterPart const&) = default;
};

// At most kMaxCharacterParts; appending beyond throws.
using CharacterParts = boost::container::static_vector<CharacterPart, kMaxCharacterParts>;

// The player posed as parts: sport rows (skis and poles, or the board) then the twelve body rows,
// every point raised by the configured render offset plus `lift` metres in z.
void PlaceCharacterParts(CharacterParts& out, PlayerState const& player, float lift);
void MakeCharacterParts(CharacterParts& out, PlayerState const& player);
// From a towards b by t in [0, 1] (clamped); lists of different shape give b.
void LerpCharacterParts(CharacterParts& out, CharacterParts const& a, CharacterParts const& b, float t);
// The input with d added to every from and to.
void OffsetCharacterParts(CharacterParts& out, CharacterParts const& in, math::Vec3<float> d);

// A recorded run of posed parts: ascending key times and one list per key.
struct character_parts_track_t {
    std::vector<float> times;
    std::vector<CharacterParts> parts;
};
// The pose at time x: held before the first and after the last key, blended between keys. The track
// has at least one key.
CharacterParts SampleCharacterPartsTrack(character_parts_track_t const& track, float x);

// The parts as the ski marks read them (named segments, from = front).
std::vector<posed_part_t> ToPosedParts(CharacterParts const& parts);

}  // namespace game
