/*
 * Sets up a loaded menu handler with fonts and screen sizes, then drives it one update or draw at
 * a time. The menu and page helpers only push events, which the handler meets at the next Update.
 * Update records its time, and RunUntil carries on from there.
 */
#include "game_src/gamemenu/gamemenu_fixture.h"

#include <algorithm>

#include "game_src/frame/frame_layers.h"
#include "game_src/loading/load_game.h"

namespace test {
namespace {

// Fonts in which every printable ASCII letter is a 10 x 14 box advancing 12 (the space only advances
// 5): enough to measure and place texts.
std::vector<gfx::Font> MenuFonts() {
    std::vector<gfx::font_glyph_t> glyphs{{.id = 32, .xadvance = 5}};
    // Starts at 33 because the space, 32, has its own narrower glyph above.
    for (gfx::font_glyph_t const& g : AsciiGlyphs(
             {.x = 100, .y = 50, .width = 10, .height = 14, .xoffset = 1, .yoffset = 2, .xadvance = 12}, 33))
        glyphs.push_back(g);
    std::vector<gfx::Font> fonts;
    for (char const* name : {"contrailone", "staatliches", "mplus"})
        fonts.push_back(MakeFont(name, glyphs));
    return fonts;
}

}  // namespace

MenuFixture::MenuFixture(math::Vec2<std::int32_t> screen) : fonts_(MenuFonts()) {
    data().screen_size_ = screen;
    data().drawable_size_ = {static_cast<float>(screen.x), static_cast<float>(screen.y)};
    frame_.target_sizes_.screen = screen;
    frame_.target_sizes_.drawable = screen;
    // Runs after the initialiser list, so the fonts already exist when the handler loads. The
    // render data made next is what Draw hands back to the handler.
    game::LoadGeneralHandlerGL(session().globals(), handler());
    renderdata_ = handler().impl_construct_renderdata();
}

void MenuFixture::CloseMenu(float t) {
    game::GameEvent e;
    game::MakeEventMenuClosed(e, history(), t);
    history().PushEvent(std::move(e));
}

void MenuFixture::ShowPage(float t, std::uint8_t page) {
    game::GameEvent e;
    game::FillEvent<game::EEvent::MenuPage>(e, t, game::kNoEventPosition, game::ns_events::menu_page_t{.page = page});
    history().PushEvent(std::move(e));
}

std::vector<game::GameEvent> MenuFixture::Update(float t, kestel::input_state const& input, float step) {
    state().sound_requests_.clear();
    last_time_ = t;
    return HandlerFixture::Update(t, input, step);
}

void MenuFixture::RunUntil(float t) {
    // The small slack absorbs rounding from repeated addition, which could otherwise drop the
    // final update. It is far below one step, so it adds none.
    for (float now = last_time_ + kStep; now <= t + 1e-4f; now += kStep)
        Update(now);
}

game::FrameInfo const& MenuFixture::Draw(float t) {
    // The frame is reused, so the returned reference shows only the latest Draw.
    for (game::Layer2D& layer : frame_.layers_)
        layer.Clear();
    HandlerFixture::Draw(t, frame_, renderdata_);
    return frame_;
}

kestel::input_state MenuFixture::TouchAt(math::Vec2<float> pos, kestel::einput_phase phase,
                                         std::optional<math::Vec2<float>> start) {
    kestel::input_state input;
    kestel::touch_t t;
    t.pos = pos;
    // Equal positions mean no movement since the last update; a different start makes the touch a
    // drag.
    t.prev_pos = pos;
    t.start_pos = start.value_or(pos);
    t.phase = phase;
    t.uid = 1;
    input.touches_rel.push_back(t);
    input.primary_phase = phase;
    input.primary_touch_rel = t;
    input.peak_touch_count = 1;
    return input;
}

kestel::input_state MenuFixture::Key(std::uint8_t key, kestel::einput_phase phase) {
    kestel::input_state input;
    input.key_phase[key] = phase;
    return input;
}

std::optional<std::uint8_t> MenuFixture::ShownPage(std::vector<game::GameEvent> const& events) {
    std::optional<std::uint8_t> page;
    for (game::GameEvent const& e : events)
        if (auto const* p = e.PayloadIf<game::EEvent::MenuPage>())
            page = p->page;
    return page;
}

}  // namespace test
