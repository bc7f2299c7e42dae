#pragma once
// Small helpers shared by the scene-info builder's stages: spheres of items, item lookup by
// position and clustering of items in the ground plane; the terrain height under a point is in
// scene_info_build_common.h. Internal to the builder (included by its .cpp files only).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/scene/game_item.h"
#include "math_src/vec.h"

namespace game {
class EditorScene;
}

namespace game::ns_scene::build::detail {

// Placed position and mean scale as radius.
math::Vec4<float> PlacedSphere(GameItem const& item);
// pos_ without the offset, mean scale as radius (markers that ignore their offset).
math::Vec4<float> RawSphere(GameItem const& item);

// The placed positions of `items`, in their order.
std::vector<math::Vec3<float>> PlacedPositions(std::span<GameItem const* const> items);

// The first item of `items` whose placed position equals `p` exactly; nullptr when none does.
GameItem const* FindItemAt(std::span<GameItem const* const> items, math::Vec3<float> const& p);

// Groups of `items` by their placed (x, y) alone, linked by ground distances below `radius`, as
// indices into `items` (seed first, then in joining order).
std::vector<std::vector<std::size_t>> ClusterItemsInGroundPlane(std::span<GameItem const* const> items,
                                                                float radius);

// The 64-bit hash that info-text ids carry (CityHash64 as the platform string hash of the ids' first
// makers computed it), for texts of at most 32 bytes (assertion).
std::uint64_t ShortTextHash(std::string_view text);

// The word an info-text id starts with: trimmed, lower case, "_linebreak_" removed, blanks to "_",
// runs of "_" to one, only "_", letters and digits kept, at most 20 characters.
std::string InfoTextBaseWord(std::string const& text);

// Removes consecutive equal elements.
template <typename T>
void MergeEqualNeighbours(std::vector<T>& points) {
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

}  // namespace game::ns_scene::build::detail
