#include "game_src/general_handlers/general_handler_list.h"

#include "game_src/gamemenu/handler_gamemenu.h"
#include "game_src/general_handlers/ad_handler.h"
#include "game_src/general_handlers/background_sphere_handler.h"
#include "game_src/general_handlers/challenges/challenge_handler.h"
#include "game_src/general_handlers/env_handler.h"
#include "game_src/general_handlers/fog_handler.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/general_handlers/lift_ride_handler.h"
#include "game_src/general_handlers/playbuttons/handler_play_buttons.h"
#include "game_src/general_handlers/post_process_handler.h"
#include "game_src/general_handlers/scene_unlock_handler.h"
#include "game_src/general_handlers/tricks/trick_event_handler.h"

namespace game {

void CreateGeneralHandlers(std::vector<std::unique_ptr<IGeneralHandler>>& handlers) {
    // One line per handler, in update order; the numbers are the handlers' places in the full list,
    // so a handler that is added later goes in at its number.
    handlers.push_back(std::make_unique<AdHandler>());  // 1 "adhandler"
    // 2 "xp_handler"
    handlers.push_back(std::make_unique<Handler_PlayButtons>());  // 3 "playbuttons"
    handlers.push_back(std::make_unique<Handler_GameMenu>());  // 4 "gamemenu"
    // 5 "metrics_texts"
    handlers.push_back(std::make_unique<Handler_BackgroundSphere>());  // 6 "background_sphere"
    // 7 "arw"
    // 8 "snowslide"
    // 9 "fog_of_war"
    // 10 "audio_state"
    // 11 "audio_music"
    // 12 "audio_sfx"
    handlers.push_back(std::make_unique<EnvHandler>());  // 13 "env_handler"
    // 14 "ingame_instructions"
    handlers.push_back(std::make_unique<Handler_PostProcess>());  // 15 "post_process"
    // 16 "depth_blur"
    // 17 "snowfall"
    // 18 "csp_handler"
    // 19 "firebase_handler"
    handlers.push_back(std::make_unique<LiftRideHandler>());  // 20 "lift_ride_handler"
    handlers.push_back(std::make_unique<ChallengeHandler>());  // 21 "challenge_handler"
    handlers.push_back(std::make_unique<TrickEventHandler>());  // 22 "trick_event"
    handlers.push_back(std::make_unique<FogHandler>());  // 23 "foghandler"
    handlers.push_back(std::make_unique<SceneUnlockHandler>());  // 24 "sceneunlocker"
    // 25 "ghosthandler"
    // 26 "flowhandler"
    // 27 "weapons"
    // 28 "multiplayer"
}

}  // namespace game
