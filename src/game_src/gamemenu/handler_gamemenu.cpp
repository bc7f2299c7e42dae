/*
 * Drives the menu pages through load, update, render-data building and render, with one state slot
 * and one render-data slot per page, both keyed by the page's address. An update first steps the
 * shared controller cursor, page fades and screen cover in game_data_t, then runs the pages in
 * creation order. Loading must come before the first visible frame, because it creates the state
 * slots that render-data building only looks up. The alpha stored with each frame's render data
 * later decides whether that frame renders the menu.
 */
#include "game_src/gamemenu/handler_gamemenu.h"

#include <algorithm>

#include <boost/any.hpp>
#include <boost/container/flat_map.hpp>

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/session/game_data.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/gamemenu/menu_pages.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "gl_src/gl_global_state.h"
#include "kestel_src/input_state.h"
#include "util_src/exception.h"

namespace game {

namespace ns_gamemenu {

struct GamemenuRenderdatas {
    // Each page's render data, made by the page the first time its render data is built.
    boost::container::flat_map<IGameMenuRenderer const*, boost::any> ptr_to_renderdata_;
    // Written on every build, even when the pages are skipped, so impl_wants_render can turn down
    // a frame built with the menu closed.
    float menu_alpha_ = 0.0f;
};

}  // namespace ns_gamemenu

// Stands after the definition of GamemenuRenderdatas because the header only forward-declares that
// type.
template class GeneralHandler<ns_gamemenu::GamemenuRenderdatas>;

namespace {

using ns_gamemenu::GamemenuRenderdatas;
using ns_gamemenu::GameMenuState;
using ns_gamemenu::IGameMenuRenderer;

// Below this menu alpha the menu neither updates nor draws.
constexpr float kMenuVisible = 0.01f;
constexpr float kStickDeadZone = 0.2f;
constexpr float kCursorShownStick = 0.1f;
constexpr float kCursorSize = 0.09f;  // of the screen height

// The first call for a page inserts an empty slot. An insertion into a flat_map can move the other
// slots, so don't hold a returned reference across a call for a new page.
boost::any& StateOf(GameMenuState& state, IGameMenuRenderer const* page) {
    return state.states_[page];
}

void UpdateJoypadCursor(SessionInfo const& info, game_data_t& data, kestel::input_state const& input) {
    math::Vec2<float> const stick =
        kestel::apply_stick_dead_zone(kStickDeadZone, {input.axes[kestel::axis::left_x], input.axes[kestel::axis::left_y]});
    data.menu_cursor_ = ns_gamemenu::StepJoypadCursor(data.menu_cursor_, stick, info.step_, data.drawable_size_);
    std::uint8_t const click = ns_gamemenu::JoypadClickKind(input);
    data.menu_cursor_click_ = click;
    // Only kind 1 stores the click position; it then stays put while the cursor moves on under the
    // other kinds.
    if (click == 1)
        data.menu_click_pos_ = data.menu_cursor_;
    // Either a click or a clear stick movement reveals the cursor. Nothing here hides it again.
    if (click != 0 || std::abs(stick.x) > kCursorShownStick || std::abs(stick.y) > kCursorShownStick)
        data.menu_cursor_shown_ = 1;
}

void DrawJoypadCursor(SessionInfo const& info, FrameInfoMutator& frame, float menu_alpha) {
    game_data_t const& data = info.game_data_;
    math::Vec2<float> const screen = ns_gamemenu::MenuScreenSize(info);
    // The width is scaled by the aspect ratio to keep the sprite square: on a 2000 by 1000 screen
    // s is 0.045, so both sides come to 90.
    float const s = kCursorSize * screen.y / screen.x;
    math::Vec2<float> const c = data.menu_cursor_;
    math::Rect<float> const r{c.x - s / 2, c.y - kCursorSize / 2, c.x + s / 2, c.y + kCursorSize / 2};
    // Halving blue tints the cursor yellow for as long as a click is reported.
    float const blue = data.menu_cursor_click_ == 0 ? 1.0f : 0.5f;
    AddTextureSpriteToLayer(frame.frame, "joypad_icon_r", r, {1.0f, 1.0f, blue, menu_alpha}, 4, 0.0f, {0, 0, 1, 1});
}

}  // namespace

Handler_GameMenu::Handler_GameMenu() : GeneralHandler("gamemenu"), state_(std::make_unique<GameMenuState>()) {
    state_->renderers_ = ns_gamemenu::MakeMenuPages();
}

Handler_GameMenu::~Handler_GameMenu() = default;

void Handler_GameMenu::impl_load_gl(IGeneralHandler_LoadParams& params) {
    for (auto const& page : state_->renderers_) {
        page->doLoadGL(params, StateOf(*state_, page.get()));
        page->loaded_ = true;
    }
}

void Handler_GameMenu::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                                   inputhandled_t& handled) {
    EventHistory const& history = info.event_history_;
    game_data_t& data = mutator.context_.game_data_;
    float const menu_alpha = SessionInfo::MenuFade(history, info.time_);
    // The cover is cleared before leaving, since a value kept from the last visible frame would go
    // on hiding the 3D scene after the menu has closed.
    if (menu_alpha <= kMenuVisible) {
        data.menu_cover_ = 0.0f;
        return;
    }
    // Filled once, on the first visible update, with every page fully faded out; StepPageFades
    // moves the values from there.
    if (data.menu_page_fades_.empty())
        for (std::uint8_t const id : ns_gamemenu::kPageIds)
            data.menu_page_fades_.push_back({.page_id = id, .alpha = 0.0f});
    if (kestel::is_controller_active(input)) {
        state_->joypad_used_ = true;
        UpdateJoypadCursor(info, data, input);
    } else {
        // A click lasts only the frames its button reports a phase in. Kept from the last active
        // frame, a release would read as a new press in every later frame.
        data.menu_cursor_click_ = 0;
    }
    // The order matters: the cover is computed from the fades just stepped, and the pages then
    // update with both values already current.
    ns_gamemenu::StepPageFades(data.menu_page_fades_, SessionInfo::CurrentMenuPage(history),
                               SessionInfo::IsMenuOpen(history), info.step_);
    data.menu_cover_ = ns_gamemenu::MenuCover(data.menu_page_fades_, menu_alpha);
    // All pages share the one `handled` record, so what an earlier page consumes is visible to the
    // later ones.
    for (auto const& page : state_->renderers_)
        page->doUpdate(info, mutator, input, StateOf(*state_, page.get()), handled);
}

void Handler_GameMenu::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                        GamemenuRenderdatas& all) {
    all.menu_alpha_ = SessionInfo::MenuFade(info.event_history_, info.time_);
    if (all.menu_alpha_ <= kMenuVisible)
        return;
    if (state_->joypad_used_ && info.game_data_.menu_cursor_shown_ == 1)
        DrawJoypadCursor(info, frame, all.menu_alpha_);
    for (auto const& page : state_->renderers_) {
        KESTEL_ASSERT(page != nullptr);
        // A plain lookup instead of StateOf, so a page that was never loaded trips the assert
        // rather than getting a new empty slot.
        auto const state = state_->states_.find(page.get());
        KESTEL_ASSERT(state != state_->states_.end());
        // The slot is constructed only when missing and reused afterwards. The insertion can
        // invalidate iterators, so `it` is taken from the result of emplace.
        auto it = all.ptr_to_renderdata_.find(page.get());
        if (it == all.ptr_to_renderdata_.end())
            it = all.ptr_to_renderdata_.emplace(page.get(), page->doConstructRenderData()).first;
        KESTEL_ASSERT(!it->second.empty());
        page->doCreateRenderData(info, frame, state->second, it->second);
    }
}

void Handler_GameMenu::impl_render(FrameInfo const& frame) {
    GamemenuRenderdatas const* all = RenderDataIn(frame);
    if (all == nullptr)
        return;
    gl::GLGlobalState& gls = gl::GLGlobalState::instance();
    gl::RequestedStateGuard const guard(gls);
    gl::RenderState& s = gls.requested();
    // Requested once ahead of the loop and not set again between pages.
    s.mask = "rgbad";
    s.blend = true;
    s.cull = false;
    s.depth_test = true;
    s.polygon_offset_fill = false;
    gls.mark_out_of_sync();
    for (auto const& page : state_->renderers_) {
        KESTEL_ASSERT(page != nullptr);
        auto const it = all->ptr_to_renderdata_.find(page.get());
        // Holds because a build above the visibility threshold gives every page a slot. A frame
        // built below it may have none, and impl_wants_render turns that frame down.
        KESTEL_ASSERT(it != all->ptr_to_renderdata_.end());
        page->doRender(frame, it->second);
    }
}

// Tests the alpha recorded in the frame, not the session's current fade, so the answer matches the
// data that impl_render will read.
bool Handler_GameMenu::impl_wants_render(FrameInfo const& frame) const {
    GamemenuRenderdatas const* all = RenderDataIn(frame);
    return all != nullptr && all->menu_alpha_ > kMenuVisible;
}

}  // namespace game
