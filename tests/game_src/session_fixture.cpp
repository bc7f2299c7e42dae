/*
 * Sets up private game globals for a test and builds, for each simulated frame, the events,
 * session info and mutator that a handler works with. Construction resets the session state; after
 * that every frame first advances the event history and then reads from it. Running a handler
 * builds such a frame and returns the events that the handler added.
 */
#include "session_fixture.h"

#include "game_src/die_or_ski.h"

namespace test {

SessionFixture::SessionFixture() : globals_(std::make_unique<game::GlobalsImpl>()) {
    // Context and Session both take this token, so the wait has to come first.
    game::WorkerIdle const idle = globals_->die_or_ski_->WaitForWorker();
    context_ = &globals_->die_or_ski_->Context(idle);
    globals_->Session(idle).ResetSessionState();
}

SessionFixture::~SessionFixture() = default;

// Members are initialised in the order they are declared, so events must stay declared ahead of
// info, which receives it.
SessionFixture::frame_t::frame_t(game::UpdateContext& context, float time, float step)
    : events(context.immortal_.Data().event_history_.ThisFrame()),
      info(game::BuildSessionInfo(context, time, step, events, std::nullopt, 1)),
      mutator(game::BuildSessionMutator(context)) {}

namespace {

// The values are matched by position, with the database tenth, so a change to the mutator's field
// order must be repeated here.
game::SessionMutator WithDatabase(game::SessionMutator const& m, game::MinimapDatabase& database) {
    return {m.event_history_, m.event_history_b_, m.skimarks_handler_, m.entity_tree_, m.preferences_local_,
            m.saved_game_,    m.immortal_,        m.session_state_,    m.immortal_value_, database,
            m.context_,       m.ad_state};
}

}  // namespace

SessionFixture::frame_t::frame_t(game::UpdateContext& context, float time, float step,
                                 game::MinimapDatabase& database)
    : events(context.immortal_.Data().event_history_.ThisFrame()),
      info(game::BuildSessionInfo(context, time, step, events, std::nullopt, 1)),
      mutator(WithDatabase(game::BuildSessionMutator(context), database)) {}

std::vector<game::GameEvent> SessionFixture::Update(game::IGeneralHandler& handler, float time,
                                                    kestel::input_state const& input, game::inputhandled_t& handled,
                                                    float step) {
    // The frame is built before Raised counts the incoming queue, so advancing the history cannot
    // disturb that count.
    auto frame = Frame(time, step);
    handled = {};
    return Raised([&] { handler.impl_update(frame->info, frame->mutator, input, handled); });
}

std::unique_ptr<SessionFixture::frame_t> SessionFixture::Frame(float time, float step) {
    // Advancing comes first because the frame's constructor reads ThisFrame().
    history().AdvanceFrame(time);
    return std::make_unique<frame_t>(*context_, time, step);
}

std::unique_ptr<SessionFixture::frame_t> SessionFixture::Frame(float time, float step,
                                                               game::MinimapDatabase& database) {
    history().AdvanceFrame(time);
    return std::make_unique<frame_t>(*context_, time, step, database);
}

}  // namespace test
