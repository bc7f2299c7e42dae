#pragma once
// The path builders of the non-player characters: each turns a decision (ride a ground path,
// zigzag down the fall line, wander, groom a line, step round an obstacle) into the points a
// character then walks one after the other. Every point lies on the terrain unless said otherwise.
//
//   game::npc_path_t const path = game::BuildZigzagPath(here, below, 8.0f, terrain);
//
// Game update thread: the builders that draw random values advance the session's random cursor.

#include <cstdint>
#include <optional>
#include <vector>

#include "game_src/npc/npc_data.h"
#include "math_src/vec.h"

namespace game {

struct SceneProxy;

using ground_paths_t = std::vector<std::vector<math::Vec4<float>>>;  // points x, y, z and width

// The terrain height under (x, y), metres.
float TerrainHeight(SceneProxy const& terrain, float x, float y);

// A point across point j of ground path t: on the line through the point square to the path there,
// reaching the path's width w on either side, at the fraction of the random float table's entry at
// (id + j + t) from its first end (the end on the right of the path's direction). Its height is
// interpolated between the terrain heights of the two ends.
math::Vec3<float> TrackPoint(ground_paths_t const& paths, std::size_t t, std::size_t j, std::uint32_t id,
                             SceneProxy const& terrain);

// From `start` to `end`: every 5 m along the way, stopping 5 m short of the end, a point swung
// `width` metres to alternating sides (the first side random), then `end` itself. A way of 10 m or
// less is the single point `end`. Advances the random cursor by one on every call.
npc_path_t BuildZigzagPath(math::Vec3<float> const& start, math::Vec3<float> const& end, float width,
                           SceneProxy const& terrain, std::uint64_t& random_cursor);

// Ten steps of 5 to 10 m from `position`, turning by up to half of `spread` (radians) either way
// before each step. Advances the random cursor by two per step.
npc_path_t BuildRandomWalk(math::Vec3<float> const& position, float heading, float spread,
                           SceneProxy const& terrain, std::uint64_t& random_cursor);
inline constexpr float kDriftSpread = 4.0f * 3.14159265f / 180.0f;    // the scooter's gentle drift
inline constexpr float kWanderSpread = 90.0f * 3.14159265f / 180.0f;  // an animal's wander

// Ten points over 150 m along the axis direction (0, 90, 180 or 270 degrees) nearest to `heading`,
// starting 2 m to the left of `position`.
npc_path_t BuildGroomerLine(math::Vec3<float> const& position, float heading, SceneProxy const& terrain);

// The lowest of 18 points 10 m away between 60 degrees either side of `heading`, when it lies at
// least 1 m below the terrain under `position` (a slope of 10 % or more).
std::optional<math::Vec3<float>> FindDownhillProbe(math::Vec3<float> const& position, float heading,
                                                   SceneProxy const& terrain);

// The ground-path point 5 m or more below `position` and less than 20 m from it that is nearest, and
// from it a zigzag over the crossing points of at most the next five points of its path; none when
// no point qualifies.
std::optional<npc_path_t> BuildTrackPath(ground_paths_t const& paths, math::Vec3<float> const& position,
                                         std::uint32_t id, float width, SceneProxy const& terrain,
                                         std::uint64_t& random_cursor);

// The midpoint between `position` and the detour point, then the detour point.
npc_path_t BuildDetourPath(math::Vec3<float> const& position, math::Vec3<float> const& detour);

}  // namespace game
