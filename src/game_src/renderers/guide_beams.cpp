/*
 * Leads the player with animated light paths: a position and a target become a segment, the
 * segment becomes five dashes that follow the ground, and the dashes go as quads into one shared
 * batch. The phase comes from the time alone, so nothing is stored between frames and the same
 * time gives the same picture. The two remaining helpers rank challenge starts by distance and
 * give a trick place its colour, both computed afresh on each call.
 */
#include "game_src/renderers/guide_beams.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/random_sequences.h"
#include "math_src/vec_hash.h"

namespace game {
namespace {

using math::Vec3;

constexpr float kBeamMinLength = 1.0f;    // metres
constexpr float kBeamMaxLength = 25.0f;   // metres
constexpr float kDashRaise = 2.0f;        // metres above the ground
constexpr float kStartAboveLimit = 2.0f;  // a start this far above the player is not pointed at
constexpr char const* kBeamBatch = "lights_fade_r";
constexpr math::Vec4<float> kDashRect{0.5f, 0.5f, 1.0f, 1.0f};

}  // namespace

// The direction uses the real distance and only the length is clamped. A target 100 m away with k
// = 0.4 gives l = 25, so the beam runs from 10 m to 35 m ahead of the player.
math::Line3<float> AimGuideBeam(Vec3<float> const& player, Vec3<float> const& target, float k) {
    Vec3<float> const d = target - player;
    float const distance = math::length(d);
    Vec3<float> const u = distance > 0.0f ? d / distance : Vec3<float>{1.0f, 0.0f, 0.0f};
    float const l = std::clamp(distance, kBeamMinLength, kBeamMaxLength);
    return {player + u * (k * l), player + u * ((1.0f + k) * l)};
}

float ChallengeStartDistanceSq(Vec3<float> const& player, std::int64_t unlock_level,
                               SceneAchievements const& achievements, ChallengeInfo const& challenge) {
    // The largest float stands for "not a candidate", so any start at an ordinary distance
    // compares as nearer.
    constexpr float kNone = std::numeric_limits<float>::max();
    if (challenge.gates_.empty())
        return kNone;
    Vec3<float> const start = (challenge.gates_.front().first + challenge.gates_.front().second) * 0.5f;
    if (!(start.z < player.z + kStartAboveLimit) || unlock_level < challenge.required_skipasses_ ||
        SceneAchievements::GetUIntOrDefault(achievements.cname_to_num_starts_, challenge.name_, 0) != 0)
        return kNone;
    return math::length_sq(start - player);
}

std::array<guide_dash_t, 5> GuideBeamDashes(math::Line3<float> const& segment, float phase,
                                            math::Vec4<float> colour, height_at_fn const& height_at) {
    std::array<guide_dash_t, 5> dashes;
    Vec3<float> const d = segment.end - segment.start;
    for (std::size_t k = 0; k < dashes.size(); ++k) {
        float const u0 = 0.2f * phase + static_cast<float>(k) / 5.0f;
        float const u1 = u0 + 0.2f;
        Vec3<float> a = segment.start + d * u0, b = segment.start + d * u1;
        Vec3<float> const mid = (a + b) * 0.5f;
        // The stretch makes neighbours overlap. On a 10 m segment at phase 0.5, dash 0 runs from 1
        // m to 3 m and becomes 0.8 m to 3.2 m.
        a = mid + (a - mid) * 1.2f;
        b = mid + (b - mid) * 1.2f;
        // The ground is sampled after the stretch, at the final x and y, and replaces the
        // segment's own height.
        a.z = height_at(a.x, a.y) + kDashRaise;
        b.z = height_at(b.x, b.y) + kDashRaise;
        math::Vec4<float> c = colour;
        // At phase 1 each dash stands where the next one stands at phase 0, so these fades hide
        // the wrap: the first dash reaches full strength and the last reaches zero just as the
        // phase restarts.
        if (k == 0)
            c.w *= phase;
        else if (k + 1 == dashes.size())
            c.w *= 1.0f - phase;
        dashes[k] = {.segment = {a, b}, .colour = c};
    }
    return dashes;
}

void DrawGuideBeam(named_quad_batches_t& beams, math::Camera const& camera, float time,
                   height_at_fn const& height_at, math::Line3<float> const& segment,
                   std::optional<Vec3<float>> end_colour, math::Vec4<float> colour, math::Vec2<float> widths,
                   float speed) {
    float const phase = std::fmod(time * speed, 1.0f);
    for (guide_dash_t const& dash : GuideBeamDashes(segment, phase, colour, height_at)) {
        AddBeamToNamedBatch(beams, kBeamBatch,
                            MakeBeamQuad(dash.segment, camera, dash.colour, kDashRect, end_colour, widths));
    }
}

Vec3<float> TrickColour(Vec3<float> const& trick) {
    std::uint64_t const h = std::hash<Vec3<float>>{}(trick);
    return {RandomFloatAt(h) / 2.0f + 0.5f, RandomFloatAt(h + 1) / 2.0f + 0.5f,
            RandomFloatAt(h + 2) / 2.0f + 0.5f};
}

}  // namespace game
