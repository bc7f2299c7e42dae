#pragma once
// The general handler "playbuttons", third in the handler list so that it sees the frame's input
// before the game menu and every gameplay handler. Each update it rebuilds the on-screen buttons from
// the session (the icon row at the top, the replay controls, the sport choice) and handles touches,
// the menu cursor and the controller against them, boards lifts from the tap box at the bottom of
// the screen and changes the camera distance when the skier is tapped. Its render data draws the
// buttons, the steering markers and the lift prompt into the frame's 2D layers.
//
// Update and render data on the worker thread; nothing on the main thread.

#include <memory>

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct PlayButtonsState;

struct playbuttons_dummy_t {};

class Handler_PlayButtons final : public GeneralHandler<playbuttons_dummy_t> {
public:
    Handler_PlayButtons();
    ~Handler_PlayButtons() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

    // The state the last update left, for the render data and tests.
    PlayButtonsState const& State() const { return *impl_; }

private:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, playbuttons_dummy_t&) override;

    std::unique_ptr<PlayButtonsState> impl_;
};

}  // namespace game
