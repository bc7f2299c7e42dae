#pragma once
// The material pass's avalanche group: every front point of a running avalanche and every point of
// its trail drawn as an animated cloud of snow, a square lying across the view but tilted toward the
// ground, first as a shadow on the snow (shifted away from the sun), then lit above it. A trail point
// fades out over two seconds; a front point that stopped fades with its trail. Blended, depth-tested,
// writing colour only. GL thread only; the gathering rules below are pure.

#include <cstdint>
#include <span>
#include <vector>

#include "math_src/vec.h"

namespace game {

struct MaterialPassInput;
struct SceneProxy;
namespace ns_framedata {
struct AvalancheRenderRecord;
}

void DrawAvalancheGroup(MaterialPassInput const& input);

// One cloud to draw: a trail point, or a front point itself (time = now).
struct avalanche_sprite_t {
    float time = 0.0f;   // game seconds the point was left behind; now for a front point
    float start = 0.0f;  // when its front point started
    float kill = 0.0f;   // when its front point stopped, kNeverStopped when it has not
    math::Vec3<float> position;
    std::uint64_t index = 0;  // of the front point within its avalanche
    float ground_height = 0.0f;
    math::Vec3<float> ground_normal{0.0f, 0.0f, 1.0f};
};
inline constexpr float kNeverStopped = 10000000.0f;
inline constexpr float kAvalancheSpriteLife = 2.0f;  // s a trail point, or a stopped point, stays visible

// The clouds of one avalanche at `now`, replacing `out`: for each started front point not stopped
// more than 2 s ago, its trail points left 0 to 2 s ago (not this very frame), then the point
// itself; sorted by point index, then by time. Ground height and normal stay at their defaults.
void GatherAvalancheSprites(ns_framedata::AvalancheRenderRecord const& avalanche, float now,
                            std::vector<avalanche_sprite_t>& out);

// The terrain's height and normal under each sprite, from the height query: the bilinear height
// and the normal averaged from two triangles of heights 0.8 and 0.4 cells around the point
// ((0, 0, 1) for a degenerate triangle). Without terrain: height 0.5 m below, normal up.
void SampleAvalancheGround(SceneProxy const& terrain, std::span<avalanche_sprite_t> sprites);

// The two neighbouring frames of the 4 x 4 animation atlas (their offsets, cells of 0.25) and the
// blend between them, for the animation position `a`: frames floor(a) and ceil(a), modulo 16.
struct atlas_frames_t {
    math::Vec2<float> corner0;
    math::Vec2<float> corner1;
    float t = 0.0f;
};
atlas_frames_t AvalancheAtlasFrames(float a);

// Where a sprite's cloud is drawn: 1.5 m above its point; its shadow (`shadow`) 2 m away from the
// sun (`sun_dir`, unit, towards it) but never less than 0.5 m above the ground.
math::Vec3<float> AvalancheCloudCentre(avalanche_sprite_t const& s, math::Vec3<float> sun_dir, bool shadow);

// The animation position of a sprite: a front point spins through the atlas with time, a trail point
// ages from the moment it was left; each front point starts at its own frame.
float AvalancheAnimation(avalanche_sprite_t const& s, float now);

}  // namespace game
