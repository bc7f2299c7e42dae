/*
 * Starts and drops the background work of the loading sequence by calling each loader's own ahead
 * functions in turn.
 */
#include "game_src/loading/load_ahead.h"

#include "game_src/loading/load_fonts.h"
#include "game_src/loading/load_models.h"
#include "game_src/loading/load_textures.h"
#include "game_src/loading/start_scene_steps.h"

namespace game {

// In the order the loading sequence needs them.
void StartLoadingAhead() {
    ns_loaders::LoadFontsAhead();
    ns_loaders::LoadTexturesAhead();
    ns_loaders::LoadModelsAhead();
    ReadStartSceneAhead();
}

// Goes through the loaders in the reverse of the starting order.
void DropLoadingAhead() {
    DropReadAhead();
    ns_loaders::DropModelsAhead();
    ns_loaders::DropTexturesAhead();
    ns_loaders::DropFontsAhead();
}

}  // namespace game
