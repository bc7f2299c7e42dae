#include "game_src/load_textures.h"

namespace game::ns_loaders {

// Adds no step to the queue and leaves the pool untouched.
void LoadTextures(util::aawait::asyncawait&, gfx::TexturePool&) {}

}  // namespace game::ns_loaders
