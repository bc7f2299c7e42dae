#pragma once
// The ground meshes of a terrain: the surface of every block of a height grid, one vertex buffer per
// drawn ground kind, cut into the blocks the ground renderer culls and draws (ground_block.h gives
// the vertex layout and what a block's values mean). The content tools bake them into a scene's
// block handler file; the developer's loader makes them at load for a dropped height map.
//
//   ns_ground::ground_terrain_t const terrain{.world_min = lo, .world_max = hi, .heights = heights,
//                                             .kinds = kinds};
//   auto handlers = ns_ground::MakeGroundHandlers(terrain, ns_ground::GroundMeshStep(heights.size()));
//   ns_ground::InstallGroundBlocks(scene_data, std::move(handlers));  // loading thread, before the upload
//
// Pure functions of their arguments; any thread. The vertex data waits in the handlers' holders for
// the upload on the GL thread.

#include <cstdint>
#include <map>

#include "game_src/scene/ground_block.h"
#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {
class SceneData;
}

namespace game::ns_ground {

// Grid points a mesh may span before a coarser step is taken (GroundMeshStep): about 2^21 vertices,
// some 50 MB of vertex data.
inline constexpr std::int64_t kMaxGroundMeshPoints = std::int64_t{1} << 20;

// The ground kind a material's cells are drawn with. The ground draws one program per kind for
// snow (100), grass, ice, asphalt and the two stones only: every other snow kind (101..199: powder,
// groomed piste, ...) looks like snow and joins the snow mesh; the lake bed of open water
// (`water_material`, 0 for none) would show as bare stone where no water is drawn over it, so it is
// drawn as ice. The material grid, which the riding reads, keeps the real materials.
unsigned char GroundMeshKind(unsigned char material, unsigned char water_material);

// A terrain to cover: heights (metres) at grid points spread evenly over the world rectangle, both
// ends included, and the ground kind (GroundMeshKind) of every grid point on a grid of the same size.
struct ground_terrain_t {
    math::Vec2<float> world_min;
    math::Vec2<float> world_max;
    math::marray<float> const& heights;
    math::marray<unsigned char> const& kinds;
};

// The smallest step (1, 2, ...) at which every `step`-th grid point of a grid of `size` points makes
// at most `max_points` points of mesh.
std::int32_t GroundMeshStep(math::marray_size_t size, std::int64_t max_points = kMaxGroundMeshPoints);

// One handler per ground kind present: the terrain surface of every block of about 64 m over every
// `step`-th grid point (the last row and column always included). A cell between grid points takes
// the kind of its lower left point. Throws util::exception, before anything is allocated, for a grid
// of fewer than 2 points a side, kinds of another size, a world rectangle without a finite positive
// extent, a height that is not a finite number, or more than 4 x kMaxGroundMeshPoints points at
// this step.
std::map<EGroundMaterial, BlockHandler> MakeGroundHandlers(ground_terrain_t const& terrain,
                                                           std::int32_t step);

// Gives `scene` these ground meshes: each handler gains its coarser versions (AddGroundLods) and
// the indexed forms of both buffers (BlockHandler::indexed_, lod_indexed_), the
// block tree is cut back to the blocks' extent (5 m more each way) and takes every block. Loading
// thread, before the scene data is handed over.
void InstallGroundBlocks(SceneData& scene, std::map<EGroundMaterial, BlockHandler> handlers);

}  // namespace game::ns_ground
