/*
 * Connects the play buttons' parts into one update: it takes a snapshot of the play context,
 * rebuilds the buttons from it, then lets the buttons, the telescope and the replay view look at
 * the input in that order. They share the `handled` mark, so what a button consumes is ignored by
 * the two cameras after it. The button state persists between updates and is what the render data
 * draws.
 */
#include "game_src/general_handlers/playbuttons/handler_play_buttons.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/playbuttons/play_buttons_render.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "kestel_src/input_state.h"

namespace game {

template class GeneralHandler<playbuttons_dummy_t>;

Handler_PlayButtons::Handler_PlayButtons()
    : GeneralHandler("playbuttons"), impl_(std::make_unique<PlayButtonsState>()) {}

// Defined here because the unique_ptr needs the complete PlayButtonsState to delete it.
Handler_PlayButtons::~Handler_PlayButtons() = default;

void Handler_PlayButtons::impl_update(SessionInfo const& info, SessionMutator& mutator,
                                      kestel::input_state const& input, inputhandled_t& handled) {
    PlayButtonsState& state = *impl_;
    // Set before the input step, which reads it to decide whether the controller's keys count.
    state.controller_active = kestel::is_controller_active(input);
    play_context_t const context = MakePlayContext(info);
    BuildPlayButtons(info, mutator, context, state);
    // Whoever plays with a controller cannot tap the sport buttons: the sport stays the stored one.
    if (!context.menu_open && !info.IsSportSelected() && state.controller_active) {
        mutator.preferences_local_.SetInt("player_sport", info.GetPlayerSport());
        mutator.preferences_local_.SetInt("is_sport_selected", 1);
    }
    HandlePlayButtonsInput(info, mutator, input, handled, context, state);
    UpdateTelescope(info, mutator, input, handled, context);
    UpdateReplayView(info, mutator, input, handled, context);
}

void Handler_PlayButtons::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                           playbuttons_dummy_t&) {
    DrawPlayButtons(info, frame, *impl_);
}

}  // namespace game
