#include "session_fixture.h"

#include "game_src/die_or_ski.h"

namespace test {

SessionFixture::SessionFixture() : globals_(std::make_unique<game::GlobalsImpl>()) {
    game::WorkerIdle const idle = globals_->die_or_ski_->WaitForWorker();
    context_ = &globals_->die_or_ski_->Context(idle);
    globals_->Session(idle).ResetSessionState();
}

SessionFixture::~SessionFixture() = default;

SessionFixture::frame_t::frame_t(game::UpdateContext& context, float time, float step)
    : events(context.immortal_.Data().event_history_.ThisFrame()),
      info(game::BuildSessionInfo(context, time, step, events, std::nullopt, 1)),
      mutator(game::BuildSessionMutator(context)) {}

std::unique_ptr<SessionFixture::frame_t> SessionFixture::Frame(float time, float step) {
    history().AdvanceFrame(time);
    return std::make_unique<frame_t>(*context_, time, step);
}

}  // namespace test
