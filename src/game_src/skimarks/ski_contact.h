#pragma once
// Where a character's skis, board and pole tips touch the snow in one frame. The ski marks compare
// the records of two consecutive frames of one character and stamp the tracks between them
// (skimarks_stamps.h). The player's record comes from its posture every frame; ghosts, the
// title-screen character and other players get theirs from their posed character model.
//
//   SkiContact const now = MakeSkiContactFromParts(parts, sport);
//   ns_skimarkshandler::AddSkiTrackMarks(marks, offset, sport, before, now, proxy, random, false);
//   before = now;

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "math_src/vec.h"

namespace game {

// World metres. A flag says whether its points hold this frame; a track is stamped only between two
// records that both have it.
struct SkiContact {
    std::uint8_t lead_ = 0;  // 0 from both builders; records with different values never make a track
    math::Vec3<float> centre_;
    // The first ski's front and rear, then the second ski's front and rear.
    std::array<math::Vec3<float>, 4> skis_{};
    bool skis_valid_ = false;
    std::array<math::Vec3<float>, 2> board_{};  // front, rear
    bool board_valid_ = false;
    std::array<math::Vec3<float>, 2> poles_{};  // the two pole tips
    bool poles_valid_ = false;
    // Two further posture nodes that touch the snow (hands and knees in a fall); posture records only.
    std::array<math::Vec3<float>, 2> extra_{};
    bool extra_valid_ = false;
};

// The posture nodes a record is built from, metres. The posture solver works in doubles; the player
// step fills this from its posture every frame.
struct posture_contact_nodes_t {
    std::uint8_t kind = 1;                       // 1 or 2: a skier; anything else: a boarder
    std::array<math::Vec3<double>, 2> centre{};  // the record's centre is their mean
    std::array<math::Vec3<double>, 4> skis{};    // first front, first rear, second front, second rear
    std::array<math::Vec3<double>, 2> pole_tips{};
    std::array<math::Vec3<double>, 2> board_front{};  // the board's front point is their mean
    std::array<math::Vec3<double>, 2> board_rear{};   // the board's rear point is their mean
    std::array<math::Vec3<double>, 2> extra{};
};

// One part of a posed character model: its kind name ("skidir", "skitwin", "boarddir", "boardtwin",
// "pole", ...) and the segment it spans in world metres, front first; a pole's tip is its `rear`.
struct posed_part_t {
    std::string_view name;
    math::Vec3<float> front;
    math::Vec3<float> rear;
};

// A posed model has at most this many parts; any beyond are not looked at.
inline constexpr std::size_t kMaxCharacterParts = 24;

// A skier gets ski lines and pole tips, a boarder the board line; every posture record has the
// extra pair.
SkiContact MakeSkiContactFromPosture(posture_contact_nodes_t const& posture);

// Sport 1 or 2 (skis): ski lines from the first two "skidir" parts (else the first two "skitwin"),
// pole tips from the first two "pole" parts. Any other sport: the board line from the first
// "boarddir" part (else "boardtwin"). The centre is the mean of the ski or board points used. Without
// matching parts every flag stays false, so no track is stamped; the extra pair is never set.
SkiContact MakeSkiContactFromParts(std::span<posed_part_t const> parts, std::uint8_t sport);

// The index of the first part named `name` among the first kMaxCharacterParts, skipping `skip`
// matches first.
std::optional<std::size_t> FindCharacterPartByName(std::span<posed_part_t const> parts, std::string_view name,
                                                   std::size_t skip = 0);

}  // namespace game
