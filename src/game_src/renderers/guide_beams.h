#pragma once
// The dashed light paths on the ground that lead the player on (towards a running challenge's
// finish, the map pin, an open challenge start, a lift not yet ridden), and the rules that choose
// them. Each path is five dashes marching from the start of its segment to the end.
//
//   math::Line3<float> const beam = AimGuideBeam(player, pin, 0.4f);
//   DrawGuideBeam(params.beam_batches, camera, t, height_at, beam, std::nullopt, colour, widths, 1.5f);
//
// Worker thread (the render-data job).

#include <array>
#include <cstdint>
#include <optional>

#include "game_src/renderers/render_batches.h"
#include "game_src/renderers/trick_rings.h"
#include "math_src/vec.h"

namespace math {
struct Camera;
}

namespace game {

struct ChallengeInfo;
struct SceneAchievements;

// The beam from the player centre P towards the target T: its length L = |T - P| clamped to 1..25 m,
// running from P + k L u to P + (1 + k) L u with u the unit direction from P to T. A target at P
// gives a beam of length 1 along +x.
math::Line3<float> AimGuideBeam(math::Vec3<float> const& player, math::Vec3<float> const& target, float k);

// The squared distance from the player centre to the challenge's start (the middle of its first
// gate); the largest float when the start is 2 m or more above the player, the unlock level is below
// the challenge's required ski passes, the player has started it before, or it has no gate.
float ChallengeStartDistanceSq(math::Vec3<float> const& player, std::int64_t unlock_level,
                               SceneAchievements const& achievements, ChallengeInfo const& challenge);

// One dash of a guide beam: its segment with both ends 2 m above the ground, and its colour.
struct guide_dash_t {
    math::Line3<float> segment;
    math::Vec4<float> colour;
};

// The five dashes at phase h (the signed fractional part of time x speed): dash k covers the segment
// from 0.2 h + k / 5 to 0.2 h + (k + 1) / 5 of its length, lengthened by 20 % about its middle; the
// first fades in with h and the last out.
std::array<guide_dash_t, 5> GuideBeamDashes(math::Line3<float> const& segment, float phase,
                                            math::Vec4<float> colour, height_at_fn const& height_at);

// The dashes as beam quads in the "lights_fade_r" batch; the end colour defaults to the colour's rgb.
void DrawGuideBeam(named_quad_batches_t& beams, math::Camera const& camera, float time,
                   height_at_fn const& height_at, math::Line3<float> const& segment,
                   std::optional<math::Vec3<float>> end_colour, math::Vec4<float> colour,
                   math::Vec2<float> widths, float speed);

// The colour of a trick place, drawn from the random table by the position's hash: each channel in
// 0.5..1.
math::Vec3<float> TrickColour(math::Vec3<float> const& trick);

}  // namespace game
