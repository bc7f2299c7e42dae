#pragma once
// Helpers the scene-info stages share (private to the builder): the ground under a point, item
// lookups by position and by name, the oriented chain of a group of points, facing directions from a
// rotation and the text forms of a name.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "math_src/vec.h"

namespace game {
class EditorScene;
}

namespace game::ns_scene::build {

// Terrain height (metres) at (x, y): the editor scene's height grid with the material's depth
// offset, as every terrain query of the game samples it.
float TerrainHeight(EditorScene const& scene, math::Vec2<float> pos);

// (ground point, unit ground normal) at a ground position, on the editor scene's grids; the normal's
// sample spacing is the world rectangle divided by the height grid's dimensions. Holds a reference
// to the scene.
using ground_sampler_t = std::function<std::pair<math::Vec3<float>, math::Vec3<float>>(math::Vec2<float>)>;
ground_sampler_t MakeGroundSampler(EditorScene const& scene);

// A ground position (x, y) as a key; -0 and +0 are the same key, NaN finds nothing.
struct ground_key_hash_t {
    std::size_t operator()(math::Vec2<float> const& p) const noexcept;
};
using items_by_ground_t = std::unordered_map<math::Vec2<float>, GameItem const*, ground_key_hash_t>;

// Every item by its placed (x, y); the first item wins for equal keys.
items_by_ground_t ItemsByGround(std::span<GameItem const* const> items);

// The items with a non-empty text by their placed (x, y), first wins; NamedCandidate picks, among the
// items found at the points of a polyline, the one placed highest (a later point wins ties); nullptr
// when no point is a key.
items_by_ground_t NamedItemsByGround(std::span<GameItem const* const> items);
GameItem const* NamedCandidate(items_by_ground_t const& named, std::span<math::Vec3<float> const> points);

// The points chained into one polyline, starting at the top (downhill) or at the bottom (uphill):
// reversed when the first point's z is below (downhill) or above (uphill) the last point's z.
enum class EOrientation { Downhill, Uphill };
std::vector<math::Vec3<float>> ChainOriented(std::span<math::Vec3<float> const> points, EOrientation orientation);

// The facing of an item rotated by `rot_z` radians about z: its local +y axis in the ground plane,
// (l cos(a' + pi/2), l sin(a' + pi/2)) with a' = atan2(sin a, cos a) and l = |(cos a, sin a)|.
math::Vec2<float> FacingFromRotation(float rot_z);

// Each "_linebreak_" turned into a line break, then trimmed.
std::string DisplayText(std::string const& name);

}  // namespace game::ns_scene::build
