#include "session_fixture.h"

namespace test {

SessionFixture::SessionFixture() : globals_(std::make_unique<game::GlobalsImpl>()) {
    globals_->misc_immortal_data_.ResetSessionState();
}

SessionFixture::~SessionFixture() = default;

SessionFixture::frame_t::frame_t(game::GlobalsImpl& globals, float time, float step)
    : events(globals.misc_immortal_data_.Data().event_history_.ThisFrame()),
      info(game::BuildSessionInfo(globals, time, step, events, std::nullopt, 1)),
      mutator(game::BuildSessionMutator(globals)) {}

std::unique_ptr<SessionFixture::frame_t> SessionFixture::Frame(float time, float step) {
    history().AdvanceFrame(time);
    return std::make_unique<frame_t>(*globals_, time, step);
}

}  // namespace test
