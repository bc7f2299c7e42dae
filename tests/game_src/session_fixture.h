#pragma once
// Globals of their own for one test (not the process's game::Globals), with a session state, and
// the session info and mutator of an update built over their session side (the frame driver's
// update context; the fixture never starts the worker).
//
//   SessionFixture s;
//   s.history().PushEmpty(game::EEvent::MenuOpened, 1.0f);
//   auto frame = s.Frame(2.0f);          // advances the history to t = 2, as an update does
//   frame->info.IsMenuOpen(...);
//   auto raised = s.Update(handler, 3.0f);   // one update of a handler: the events it raised
//
// A handler's own tests use test::HandlerFixture (handler_fixture.h), built on this.

#include <cstddef>
#include <memory>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/globals.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "kestel_src/input_state.h"

namespace game {
class MinimapDatabase;
}

namespace test {

class SessionFixture {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    struct frame_t {
        frame_t(game::UpdateContext& context, float time, float step);
        // The mutator reaches `database` instead of the session's minimap database.
        frame_t(game::UpdateContext& context, float time, float step, game::MinimapDatabase& database);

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
    std::unique_ptr<frame_t> Frame(float time, float step = kStep);
    // The same with a mutator that reaches `database` instead of the session's minimap database.
    std::unique_ptr<frame_t> Frame(float time, float step, game::MinimapDatabase& database);

    // What `run` pushed into the history's incoming queue, in order.
    template <typename F>
    std::vector<game::GameEvent> Raised(F&& run) {
        std::size_t const before = history().Incoming().size();
        run();
        auto const& incoming = history().Incoming();
        return {incoming.begin() + static_cast<std::ptrdiff_t>(before), incoming.end()};
    }
    // One update of `handler` at `time` with `input` (`handled` reset first): the events it raised.
    std::vector<game::GameEvent> Update(game::IGeneralHandler& handler, float time, kestel::input_state const& input,
                                        game::inputhandled_t& handled, float step = kStep);

private:
    std::unique_ptr<game::GlobalsImpl> globals_;
    game::UpdateContext* context_ = nullptr;
};

}  // namespace test
