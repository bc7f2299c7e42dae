#include "game_src/render_passes/material_pass.h"

namespace game {

void DrawGroundGroup(MaterialPassInput const&) {}

}  // namespace game
