#include "game_src/renderers/item_renderer_list.h"

#include "game_src/renderers/ground_renderer.h"

namespace game {

void CreateItemRenderers(item_renderers_t& renderers) {
    // One line per renderer in dispatch order; a renderer added later goes in at its base type.
    // Custom
    // SlalomPole
    // Tree
    // Standing
    // Moving
    // House
    // NPC
    // Train
    renderers.push_back(std::make_unique<GroundRenderer>());  // Ground
    // Character
    // Lift
    // Water
    // Net
    // Particles
    // Various
    // Weapon
}

}  // namespace game
