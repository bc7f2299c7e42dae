#pragma once
// One general handler over a session of its own (test::SessionFixture), driven one update at a time
// through its public interface: the events an update raised, whether it took the input, the sounds
// and texts it left in the session, and the render data it builds for a frame.
//
//   test::HandlerFixture<game::FogHandler> h;
//   h.handler().SetConfig(config);
//   h.history().PushEmpty(game::EEvent::MenuOpened, 0.5f);
//   auto const raised = h.Update(1.0f);                  // the events this update pushed
//   EXPECT_TRUE(test::Has(raised, game::EEvent::PopupOpened));
//
// A test fixture may derive from it: class Fog : public ::testing::Test, public HandlerFixture<...> {}.

#include <boost/any.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/sound_request.h"
#include "game_src/frame/frame_info.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"
#include "kestel_src/input_state.h"

namespace game {
class MinimapDatabase;
}

namespace test {

template <typename Handler>
class HandlerFixture {
public:
    static constexpr float kStep = SessionFixture::kStep;

    // The handler is made from `args`.
    template <typename... Args>
    explicit HandlerFixture(Args&&... args) : handler_(std::forward<Args>(args)...) {}

    SessionFixture& session() { return session_; }
    Handler& handler() { return handler_; }
    Handler const& handler() const { return handler_; }
    game::EventHistory& history() { return session_.history(); }
    game::SessionState& state() { return session_.state(); }
    game::immortal_data_t& immortal() { return session_.immortal(); }
    game::UpdateContext& context() { return session_.context(); }
    game::game_data_t& game_data() { return session_.context().game_data_; }
    game::PreferencesLocal& prefs() { return session_.context().preferences_; }

    // One update at `t` with this input, `step` after the last: the events it raised, in order.
    std::vector<game::GameEvent> Update(float t, kestel::input_state const& input = {}, float step = kStep) {
        return session_.Update(handler_, t, input, handled_, step);
    }
    // The same with a mutator that reaches `database` instead of the session's minimap database.
    std::vector<game::GameEvent> UpdateThrough(game::MinimapDatabase& database, float t,
                                               kestel::input_state const& input = {}, float step = kStep) {
        auto frame = session_.Frame(t, step, database);
        handled_ = {};
        return session_.Raised([&] { handler_.impl_update(frame->info, frame->mutator, input, handled_); });
    }
    // Whether the last update took the frame's input.
    bool Handled() const { return handled_.handled != 0; }

    // The handler's render data built at `t` into `frame`, in a slot of its own that `slot` keeps
    // from one call to the next (a fresh one when empty).
    void Draw(float t, game::FrameInfo& frame, boost::any& slot) {
        auto update = session_.Frame(t);
        if (slot.empty())
            slot = handler_.impl_construct_renderdata();
        game::FrameInfoMutator mutator{frame};
        handler_.impl_create_render_data(update->info, mutator, slot);
    }
    // The render data of a fresh slot built at `t` into a fresh frame.
    template <typename RenderData>
    RenderData Rendered(float t) {
        auto frame = std::make_unique<game::FrameInfo>();
        boost::any slot;
        Draw(t, *frame, slot);
        return boost::any_cast<RenderData>(slot);
    }

    // The names of the sounds asked for since the session state's list was last cleared.
    std::vector<std::string> Sounds() {
        std::vector<std::string> names;
        for (game::sound_request_t const& r : state().sound_requests_)
            names.emplace_back(r.Name());
        return names;
    }
    // The texts of the session's simple renderers, in order.
    std::vector<std::u32string> Texts() {
        std::vector<std::u32string> texts;
        for (auto const& r : state().simple_renderers_)
            if (r.text_)
                texts.push_back(r.text_->text);
        return texts;
    }

private:
    SessionFixture session_;
    Handler handler_;
    game::inputhandled_t handled_;
};

// Whether `events` hold one of the type.
inline bool Has(std::vector<game::GameEvent> const& events, game::EEvent type) {
    return std::any_of(events.begin(), events.end(), [type](game::GameEvent const& e) { return e.type == type; });
}

// The events of the type among `events`, in order.
inline std::vector<game::GameEvent> OfType(std::vector<game::GameEvent> const& events, game::EEvent type) {
    std::vector<game::GameEvent> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [type](game::GameEvent const& e) { return e.type == type; });
    return out;
}

}  // namespace test
