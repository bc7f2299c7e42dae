/*
 * Fills the caller's vector with one newly built object of each general handler class, and the
 * position in that vector is the order in which the handlers update, build render data and load
 * their GL resources. The concrete handler headers are all included here because make_unique needs
 * complete types, while the header manages with a forward declaration of the interface. No handler
 * is given anything at construction; they meet the session and the frame later, through the
 * virtual calls of IGeneralHandler.
 */
#include "game_src/general_handlers/general_handler_list.h"

#include "game_src/gamemenu/handler_gamemenu.h"
#include "game_src/general_handlers/ad_handler.h"
#include "game_src/general_handlers/arrows_handler.h"
#include "game_src/general_handlers/background_sphere_handler.h"
#include "game_src/general_handlers/challenges/challenge_handler.h"
#include "game_src/general_handlers/cloud_service_event_handler.h"
#include "game_src/general_handlers/depth_blur_handler.h"
#include "game_src/general_handlers/env_handler.h"
#include "game_src/general_handlers/firebase_event_handler.h"
#include "game_src/general_handlers/flow_handler.h"
#include "game_src/general_handlers/fog_handler.h"
#include "game_src/general_handlers/fog_of_war_handler.h"
#include "game_src/general_handlers/ghost_handler.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/general_handlers/ingame_instructions_handler.h"
#include "game_src/general_handlers/lift_ride_handler.h"
#include "game_src/general_handlers/metric_texts_handler.h"
#include "game_src/general_handlers/multiplayer_handler.h"
#include "game_src/general_handlers/music_handler.h"
#include "game_src/general_handlers/playbuttons/handler_play_buttons.h"
#include "game_src/general_handlers/post_process_handler.h"
#include "game_src/general_handlers/scene_audio_state_handler.h"
#include "game_src/general_handlers/scene_unlock_handler.h"
#include "game_src/general_handlers/sfx_handler.h"
#include "game_src/general_handlers/snow_fall_handler.h"
#include "game_src/general_handlers/snow_slide_handler.h"
#include "game_src/general_handlers/tricks/trick_event_handler.h"
#include "game_src/general_handlers/weapons_handler.h"
#include "game_src/general_handlers/xp_handler.h"

namespace game {

// The vector is appended to, not cleared, so a second call on the same vector would add a second
// set of handlers. A new handler goes where its update has to run relative to its neighbours,
// since nothing sorts the list afterwards.
void CreateGeneralHandlers(std::vector<std::unique_ptr<IGeneralHandler>>& handlers) {
    // Each handler is in the list before the next is made: when a constructor throws, the ones
    // before it stay.
    handlers.push_back(std::make_unique<AdHandler>());
    handlers.push_back(std::make_unique<XPHandler>());
    // The play buttons see the input before the menu and every gameplay handler.
    handlers.push_back(std::make_unique<Handler_PlayButtons>());
    handlers.push_back(std::make_unique<Handler_GameMenu>());
    handlers.push_back(std::make_unique<Handler_MetricTexts>());
    handlers.push_back(std::make_unique<Handler_BackgroundSphere>());
    handlers.push_back(std::make_unique<Handler_Arrows>());
    handlers.push_back(std::make_unique<Handler_SnowSlide>());
    handlers.push_back(std::make_unique<FogOfWarHandler>());
    // The scene audio state stands before the music and the sound effects, so both update after it
    // within a frame.
    handlers.push_back(std::make_unique<ns_audio::Handler_SceneAudioState>());
    handlers.push_back(std::make_unique<ns_audio::MusicHandler>());
    handlers.push_back(std::make_unique<ns_audio::SfxHandler>());
    handlers.push_back(std::make_unique<EnvHandler>());
    handlers.push_back(std::make_unique<IngameInstructionsHandler>());
    handlers.push_back(std::make_unique<Handler_PostProcess>());
    handlers.push_back(std::make_unique<Handler_DepthBlur>());
    handlers.push_back(std::make_unique<Handler_SnowFall>());
    handlers.push_back(std::make_unique<CloudServiceEventHandler>());
    handlers.push_back(std::make_unique<FirebaseEventHandler>());
    handlers.push_back(std::make_unique<LiftRideHandler>());
    handlers.push_back(std::make_unique<ChallengeHandler>());
    handlers.push_back(std::make_unique<TrickEventHandler>());
    handlers.push_back(std::make_unique<FogHandler>());
    handlers.push_back(std::make_unique<SceneUnlockHandler>());
    // Destroying this handler blocks until its queued ghost file writes are done, so tearing down
    // the list can take as long as that disc work. Its update may return early after reading one
    // waiting file, which delays only its own work and not the handlers after it.
    handlers.push_back(std::make_unique<GhostHandler>());
    handlers.push_back(std::make_unique<FlowHandler>());
    handlers.push_back(std::make_unique<Handler_Weapons>());
    // Last, so its update runs after every other handler of the frame.
    handlers.push_back(std::make_unique<Handler_Multiplayer>());
}

}  // namespace game
