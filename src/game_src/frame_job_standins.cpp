/*
 * Gives the simple renderers' call an empty body, leaving the parameters untouched.
 */
#include "game_src/frame_job_standins.h"

namespace game {

void CreateSimpleRendererRenderData(SimpleRenderer const&, GameItemRendererParams_CreateRenderData&) {}

}  // namespace game
