#include "game_src/gamemenu/gamemenu_fixture.h"

#include <algorithm>

#include "game_src/die_or_ski.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/globals.h"
#include "gfx_src/render_loop_data.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/session/session_state.h"
#include "game_src/events/sound_request.h"
#include "gfx_src/fonts.h"

namespace test {
namespace {

// A font in which every printable ASCII letter is a 10 x 14 box advancing 12 (the space only
// advances 5): enough to measure and place texts.
gfx::Font TestFont(std::string name) {
    gfx::Font f;
    f.name = std::move(name);
    f.line_height = 20.0f;
    f.base = 16.0f;
    f.size = 20.0f;
    f.glyphs.push_back({.id = 32, .xadvance = 5});
    for (std::uint32_t c = 33; c < 127; ++c)
        f.glyphs.push_back(
            {.id = c, .x = 100, .y = 50, .width = 10, .height = 14, .xoffset = 1, .yoffset = 2, .xadvance = 12});
    return f;
}

}  // namespace

MenuFixture::MenuFixture(math::Vec2<std::int32_t> screen) {
    gfx::Fonts::Clear();
    for (char const* name : {"contrailone", "staatliches", "mplus"})
        gfx::Fonts::AddFont(TestFont(name));
    data().screen_size_ = screen;
    data().drawable_size_ = {static_cast<float>(screen.x), static_cast<float>(screen.y)};
    frame_.target_sizes_.screen = screen;
    frame_.target_sizes_.drawable = screen;
    game::GlobalsImpl& g = session_.globals();
    game::WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    game::IGeneralHandler_LoadParams params{.texture_pool = g.texture_pool_,
                                            .mesh_caches = g.render_loop_data_->meshes,
                                            .render_loop_data = *g.render_loop_data_,
                                            .preferences = g.Preferences(idle),
                                            .saved_game = g.SavedGame(idle),
                                            .immortal = g.Session(idle),
                                            .minimap_database = *g.minimap_database_};
    handler_.impl_load_gl(params);
    renderdata_ = handler_.impl_construct_renderdata();
}

MenuFixture::~MenuFixture() {
    gfx::Fonts::Clear();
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
    auto frame = session_.Frame(t, step);
    session_.state().sound_requests_.clear();
    handled_ = {};
    std::size_t const before = history().Incoming().size();
    handler_.impl_update(frame->info, frame->mutator, input, handled_);
    last_time_ = t;
    auto const& incoming = history().Incoming();
    return {incoming.begin() + static_cast<std::ptrdiff_t>(before), incoming.end()};
}

void MenuFixture::RunUntil(float t) {
    for (float now = last_time_ + kStep; now <= t + 1e-4f; now += kStep)
        Update(now);
}

std::vector<std::string_view> MenuFixture::Sounds() const {
    std::vector<std::string_view> names;
    for (game::sound_request_t const& r : const_cast<SessionFixture&>(session_).state().sound_requests_)
        names.push_back(r.Name());
    return names;
}

game::FrameInfo const& MenuFixture::Draw(float t) {
    for (game::Layer2D& layer : frame_.layers_)
        layer.Clear();
    auto frame = session_.Frame(t);
    game::FrameInfoMutator mutator{frame_};
    handler_.impl_create_render_data(frame->info, mutator, renderdata_);
    return frame_;
}

kestel::input_state MenuFixture::TouchAt(math::Vec2<float> pos, kestel::einput_phase phase,
                                         std::optional<math::Vec2<float>> start) {
    kestel::input_state input;
    kestel::touch_t t;
    t.pos = pos;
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

bool MenuFixture::Has(std::vector<game::GameEvent> const& events, game::EEvent type) {
    return std::any_of(events.begin(), events.end(), [type](game::GameEvent const& e) { return e.type == type; });
}

}  // namespace test
