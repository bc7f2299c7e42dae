// The ground meshes of a demo mountain: the game's ground mesh builder (game_src/scene/ground_mesh.h)
// over the model's terrain, its materials mapped to the kinds they are drawn with.

#include <utility>
#include <vector>

#include "game_src/scene/ground_mesh.h"
#include "mountain/mountain.h"

namespace mountain {

unsigned char GroundMeshKind(model_t const& model, unsigned char material) {
    return game::ns_ground::GroundMeshKind(material, model.water_material);
}

game::ns_serialization::blockhandlers_t MakeGroundHandlers(model_t const& m, std::int32_t step) {
    std::vector<unsigned char> kinds;
    kinds.reserve(m.materials.data().size());
    for (unsigned char const material : m.materials.data())
        kinds.push_back(GroundMeshKind(m, material));
    math::marray<unsigned char> const kind_grid(m.materials.size(), std::move(kinds));
    return game::ns_ground::MakeGroundHandlers(
        {.world_min = m.world_min, .world_max = m.world_max, .heights = m.heights, .kinds = kind_grid}, step);
}

}  // namespace mountain
