#pragma once
// The game menu handler over a session of its own, loaded, on a 1280 x 720 screen with small
// hand-made fonts, driven one update at a time with touches, the controller and menu events.
//
//   test::MenuFixture m;
//   m.OpenMenu(0.0f);
//   m.RunUntil(1.0f);                          // updates every 1/60 s
//   m.ShowPage(1.0f, 4);
//   auto const events = m.Update(1.1f, m.TouchAt({0.85f, 0.93f}, kestel::einput_phase::ended));

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <boost/any.hpp>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/handler_gamemenu.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/handler_fixture.h"
#include "kestel_src/input_state.h"
#include "support/test_fonts.h"

namespace test {

class MenuFixture : public HandlerFixture<game::Handler_GameMenu> {
public:
    explicit MenuFixture(math::Vec2<std::int32_t> screen = {1280, 720});

    game::game_data_t& data() { return game_data(); }

    void OpenMenu(float t) { history().PushEmpty(game::EEvent::MenuOpened, t); }
    void CloseMenu(float t);
    void ShowPage(float t, std::uint8_t page);

    // One update at `t` with this input; the events it pushed. The sounds it asked for are in
    // Sounds() until the next update.
    std::vector<game::GameEvent> Update(float t, kestel::input_state const& input = {}, float step = kStep);
    // Updates every kStep from the last update's time (exclusive) to `t` (inclusive).
    void RunUntil(float t);

    // The render data of an update at `t` into a fresh frame.
    game::FrameInfo const& Draw(float t);

    // One finger at `pos` that went down at `start` (default: the same point), in this phase.
    static kestel::input_state TouchAt(math::Vec2<float> pos, kestel::einput_phase phase,
                                       std::optional<math::Vec2<float>> start = std::nullopt);
    // A controller key in this phase.
    static kestel::input_state Key(std::uint8_t key, kestel::einput_phase phase);

    // The page of the newest MenuPage event among `events`, if any.
    static std::optional<std::uint8_t> ShownPage(std::vector<game::GameEvent> const& events);
    static bool Has(std::vector<game::GameEvent> const& events, game::EEvent type) { return test::Has(events, type); }

    float last_time() const { return last_time_; }

private:
    ScopedFonts fonts_;
    game::FrameInfo frame_;
    boost::any renderdata_;
    float last_time_ = 0.0f;
};

}  // namespace test
