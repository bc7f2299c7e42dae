/*
 * Poses a player as a flat list of named segments, then blends, shifts and samples such lists; it
 * also builds the outfit catalogue. PlaceCharacterParts chooses the sport rows, sends them and the
 * body rows through AppendPart, and moves the finished list in one pass. Lists carry no identity
 * beyond position and kind, and LerpCharacterParts relies on both to decide whether two of them
 * can be blended. SampleCharacterPartsTrack finds the two keys around a time and leaves the blend
 * to it. cmodelinfos stays empty until InitCharacterModelInfos has run.
 */
#include "game_src/character/character_models.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "game_src/player/player_state.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/exception.h"

namespace game {

std::vector<CharacterModelInfo> cmodelinfos;

namespace {

// One posed segment: the part name, the posture segment giving its roll, and its two joints.
struct part_row_t {
    // Empty in the rows whose name depends on the sport; PlaceCharacterParts fills it in.
    std::string_view name;
    int segment;
    int from_joint;
    int to_joint;
};

// Skis and poles run from the segment's end joint to its start joint.
constexpr std::array<part_row_t, 4> kSkiRows = {{
    {"", 0, 0, 2},
    {"", 1, 1, 3},
    {"pole", 2, 15, 14},
    {"pole", 3, 17, 16},
}};

// Blending pairs parts by position and checks only the kind, so rows sharing a kind, such as the
// two "hand" rows, must keep their order: a list built the other way round would still match and
// blend one hand towards the other.
constexpr std::array<part_row_t, 12> kBodyRows = {{
    {"torso", 21, 30, 29},
    {"head", 6, 18, 19},
    {"leglower", 9, 4, 26},
    {"leglower", 10, 5, 27},
    {"legupper", 11, 26, 6},
    {"legupper", 12, 27, 7},
    {"armlower", 13, 24, 10},
    {"armlower", 14, 25, 11},
    {"armupper", 15, 8, 24},
    {"armupper", 16, 9, 25},
    {"hand", 4, 10, 12},
    {"hand", 5, 11, 13},
}};

// Shorter than this (squared) an up vector gives no roll.
constexpr double kShortUpSq = 1.0 / 2097152.0;  // 2^-21

// Read on the first call and kept for the rest of the run, so a later change of the setting does
// not move the parts.
math::Vec3<float> RenderOffset() {
    static math::Vec3<float> const offset = misc::live_file::get_vec3("character.render_offset", {0.0f, 0.0f, 0.0f});
    return offset;
}

// The name comes separately because row.name may be empty; the row supplies only the segment and
// joints.
void AppendPart(CharacterParts& out, PostureState const& posture, bool tumbling, std::string_view name,
                part_row_t const& row) {
    math::Vec3<double> const axis = posture.segments_[static_cast<std::size_t>(row.segment)].axis_;
    math::Vec3<float> up{static_cast<float>(axis.x), static_cast<float>(axis.y), static_cast<float>(axis.z)};
    // 2^-21 is about 4.8e-7, a length of roughly 0.0007. The substitute's squared length, 1e-6,
    // lies just above that limit.
    if (math::dot(axis, axis) <= kShortUpSq)
        up = {0.0f, 0.001f, 0.0f};
    out.push_back(CharacterPart{.from = GetCharacterJointPosition(posture, row.from_joint, tumbling),
                                .to = GetCharacterJointPosition(posture, row.to_joint, tumbling),
                                .up = up,
                                .kind = CharacterPartKind(name)});
}

math::Vec3<float> Lerp(math::Vec3<float> a, math::Vec3<float> b, float u) { return a + (b - a) * u; }

}  // namespace

std::vector<CharacterModelInfo> MakeCharacterModelInfos() {
    std::vector<CharacterModelInfo> infos;
    infos.reserve(20);
    // Each entry goes through AddCharacterModelInfo, so a repeated index throws while the
    // catalogue is being built. An index should stay with its outfit, since preferences and the
    // network carry it.
    for (CharacterModelInfo const& info : std::initializer_list<CharacterModelInfo>{
             {0, "cmodel_standard", U"Original"},
             {21, "cmodel_modern_dark", U"Modern Dark"},
             {20, "cmodel_finland", U"Puffer Jacket"},
             {22, "cmodel_modern_light", U"Modern Light"},
             {23, "cmodel_eighties", U"80's suit"},
             {40, "cmodel_tuxedo", U"Slick Tuxedo Suit"},
             {41, "cmodel_pingvin", U"Penguin Suit"},
             {42, "cmodel_speedskier", U"Speed Skier"},
             {43, "cmodel_stickboy", U"Stick-Man"},
             {44, "cmodel_skipatrol", U"Ski Patrol"},
         })
        AddCharacterModelInfo(infos, info);
    return infos;
}

void AddCharacterModelInfo(std::vector<CharacterModelInfo>& infos, CharacterModelInfo const& info) {
    bool const unique = std::none_of(infos.begin(), infos.end(), [&](CharacterModelInfo const& existing) {
        return existing.cmodel_idx_ == info.cmodel_idx_;
    });
    // Checked before the append, so a throw leaves the list as it was.
    if (!unique)
        throw util::exception(
            "Assertion failed: util::none_of(cmodelinfos, [cminfo](auto&& cmodelinfo) { return "
            "cmodelinfo.cmodel_idx_ == cminfo.cmodel_idx_; }) (character model index " +
            std::to_string(info.cmodel_idx_) + " twice)");
    infos.push_back(info);
}

void InitCharacterModelInfos() {
    static std::once_flag once;
    // Concurrent callers wait here until the list is assigned. If building throws, the flag stays
    // unset and the next call tries again.
    std::call_once(once, [] { cmodelinfos = MakeCharacterModelInfos(); });
}

std::vector<std::uint8_t> MakeCharacterModelIndexList(std::span<CharacterModelInfo const> infos) {
    std::vector<std::uint8_t> list;
    list.reserve(infos.size());
    for (CharacterModelInfo const& info : infos)
        list.push_back(info.cmodel_idx_);
    return list;
}

// The match is exact, including case. "torso" gives 5, and CharacterPartName(5) gives "torso"
// back; 255 lies well outside the twelve names.
std::uint8_t CharacterPartKind(std::string_view name) {
    auto const it = std::find(kCharacterPartNames.begin(), kCharacterPartNames.end(), name);
    return it == kCharacterPartNames.end() ? kUnknownPartKind
                                           : static_cast<std::uint8_t>(it - kCharacterPartNames.begin());
}

std::string_view CharacterPartName(std::uint8_t kind) {
    return kind < kCharacterPartNames.size() ? kCharacterPartNames[kind] : std::string_view{};
}

void PlaceCharacterParts(CharacterParts& out, PlayerState const& player, float lift) {
    out.clear();
    PostureState const& posture = player.posture_;
    bool const tumbling = player.motion_.tumbling_ != 0;
    // Sports 1 and 2 give 4 + 12 = 16 parts, 3 and 4 give 1 + 12 = 13, and any other value leaves
    // the 12 body parts alone.
    switch (posture.sport_) {
    case 1:
    case 2: {
        std::string_view const ski = posture.sport_ == 1 ? "skidir" : "skitwin";
        for (part_row_t const& row : kSkiRows)
            AppendPart(out, posture, tumbling, row.name.empty() ? ski : row.name, row);
        break;
    }
    case 3:
    case 4:
        // The board borrows the first ski row: roll from segment 0, running from joint 0 to joint
        // 2.
        AppendPart(out, posture, tumbling, posture.sport_ == 3 ? "boarddir" : "boardtwin", kSkiRows[0]);
        break;
    default:
        break;
    }
    for (part_row_t const& row : kBodyRows)
        AppendPart(out, posture, tumbling, row.name, row);
    // Both ends move by the same offset, so lengths and directions stay; up is a direction and is
    // left alone.
    math::Vec3<float> const offset = RenderOffset() + math::Vec3<float>{0.0f, 0.0f, lift};
    for (CharacterPart& part : out) {
        part.from += offset;
        part.to += offset;
    }
}

void MakeCharacterParts(CharacterParts& out, PlayerState const& player) { PlaceCharacterParts(out, player, 0.0f); }

// Pass an out distinct from a and b: it is cleared before their parts are read.
void LerpCharacterParts(CharacterParts& out, CharacterParts const& a, CharacterParts const& b, float t) {
    // Sizes are compared first, because std::equal takes b's length on trust.
    bool const same_shape = a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto const& x, auto const& y) {
                                return x.kind == y.kind;
                            });
    if (!same_shape) {
        out = b;
        return;
    }
    float const u = std::clamp(t, 0.0f, 1.0f);
    out.clear();
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The blended roll is brought to unit length: (0, 0, 1) and (0, 1, 0) at u = 0.5 give (0,
        // 0.5, 0.5), then about (0, 0.71, 0.71). Even u = 0 normalises, so up can differ in length
        // from a's.
        math::Vec3<float> up = Lerp(a[i].up, b[i].up, u);
        float const len = math::length(up);
        // Opposite rolls cancel halfway; the first one stands in.
        up = len > 0.0f ? up / len : a[i].up;
        out.push_back(CharacterPart{.from = Lerp(a[i].from, b[i].from, u),
                                    .to = Lerp(a[i].to, b[i].to, u),
                                    .up = up,
                                    .kind = a[i].kind});
    }
}

void OffsetCharacterParts(CharacterParts& out, CharacterParts const& in, math::Vec3<float> d) {
    out = in;
    for (CharacterPart& part : out) {
        part.from += d;
        part.to += d;
    }
}

CharacterParts SampleCharacterPartsTrack(character_parts_track_t const& track, float x) {
    // Surplus entries in the longer of the two vectors are ignored.
    std::size_t const n = std::min(track.times.size(), track.parts.size());
    KESTEL_ASSERT(n > 0);
    if (n == 1)
        return track.parts[0];
    auto const first = track.times.begin();
    // Finds the first key not before x, which needs ascending times; the end means x is past the
    // last key.
    auto const it = std::lower_bound(first, first + static_cast<std::ptrdiff_t>(n), x);
    if (it == first + static_cast<std::ptrdiff_t>(n))
        return track.parts[n - 1];
    auto const i = static_cast<std::size_t>(it - first);
    if (*it == x || i == 0)
        return track.parts[i];
    // Here times[i - 1] < x < times[i], so the interval is never zero. With keys 0, 1, 3 and x =
    // 2, i is 2 and u is 0.5. If the two lists differ in shape, the later one holds for the whole
    // interval.
    float const u = math::remap_clamped(x, track.times[i - 1], track.times[i], 0.0f, 1.0f);
    CharacterParts out;
    LerpCharacterParts(out, track.parts[i - 1], track.parts[i], u);
    return out;
}

// Keeps order and count; a part of unknown kind stays in the list with an empty name.
std::vector<posed_part_t> ToPosedParts(CharacterParts const& parts) {
    std::vector<posed_part_t> out;
    out.reserve(parts.size());
    for (CharacterPart const& p : parts)
        out.push_back(posed_part_t{.name = CharacterPartName(p.kind), .front = p.from, .rear = p.to});
    return out;
}

}  // namespace game
