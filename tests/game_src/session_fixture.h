#pragma once
// Globals of their own for one test (not the process's game::Globals), with a session state, and
// the session info and mutator of an update built over their session side (the frame driver's
// update context; the fixture never starts the worker).
//
//   SessionFixture s;
//   s.history().PushEmpty(game::EEvent::MenuOpened, 1.0f);
//   auto frame = s.Frame(2.0f);          // advances the history to t = 2, as an update does
//   frame->info.IsMenuOpen(...);

#include <memory>

#include "game_src/events/event_history.h"
#include "game_src/globals.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"

namespace test {

class SessionFixture {
public:
    struct frame_t {
        frame_t(game::UpdateContext& context, float time, float step);

        game::FrameEvents events;
        game::SessionInfo info;
        game::SessionMutator mutator;
    };

    SessionFixture();
    ~SessionFixture();

    game::GlobalsImpl& globals() { return *globals_; }
    game::UpdateContext& context() { return *context_; }
    game::immortal_data_t& immortal() { return context_->immortal_.Data(); }
    game::EventHistory& history() { return immortal().event_history_; }
    game::SessionState& state() { return *immortal().sessionstate_; }

    // The history advanced to `time` and this update's info and mutator.
    std::unique_ptr<frame_t> Frame(float time, float step = 1.0f / 60.0f);

private:
    std::unique_ptr<game::GlobalsImpl> globals_;
    game::UpdateContext* context_ = nullptr;
};

}  // namespace test
