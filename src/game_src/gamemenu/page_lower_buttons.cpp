/*
 * Runs the bar at the bottom of the menu: touches, controller clicks and shoulder buttons change
 * the page or close the menu, and the page names slide along. Update works in a fixed order: find
 * the area under the pointer, settle press and release, act, then lay out the labels. A press only
 * marks an area, and the action waits for a release in the same one. When handled is already set,
 * the bar starts no press and takes no action, but its labels still move. CreateRenderData draws
 * the labels as Update laid them out.
 */
#include "game_src/gamemenu/page_lower_buttons.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/session/game_data.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/scene/scene_header.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "kestel_src/input_state.h"
#include "loc_src/languages.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game::ns_gamemenu {
namespace {

using kestel::einput_phase;

constexpr float kMenuVisible = 0.01f;
constexpr float kLabelY = 0.89f;     // the labels' top, of the screen height
constexpr float kLabelSize = 0.06f;  // of the menu's text height (MenuTextHeight)
constexpr float kEdgeGap = 0.05f;    // screen widths between a side label and the screen edge
constexpr float kNudge = 0.1f;       // screen widths the labels move while a side area is held

struct bar_config_t {
    math::Vec2<float> y_range;
    math::Vec4<float> text_color;
    math::Vec4<float> gradient_color;
    math::Vec2<float> gradient_scale;
    math::Vec4<float> shadow_color;
};

bar_config_t const& Config() {
    using namespace misc::live_file;
    static bar_config_t const c{
        .y_range = get_vec2("gamemenu.lower_buttons.y_range_", {}),
        .text_color = get_vec4("gamemenu.lower_buttons.text_color", {}),
        .gradient_color = get_vec4("gamemenu.lower_buttons.gradient_color", {}),
        .gradient_scale = get_vec2("gamemenu.lower_buttons.gradient_scale_xy", {}),
        .shadow_color = get_vec4("gamemenu.lower_buttons.shadow_color", {}),
    };
    return c;
}

// The order here is the labels' order from left to right, since the position in this list becomes
// the index j that LowerButtonTarget works with.
constexpr std::array<std::uint8_t, 12> kBarPages = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12};

// One name depends on the open page: the splash page is called "Menu" from the map and "Play" from
// elsewhere. An unlisted page gives an empty key.
std::string_view LabelKey(std::uint8_t page, std::uint8_t current) {
    switch (page) {
        case kPageNetworkInfo: return "Network info";
        case kPageSystemInfo: return "System info";
        case kPageJukebox: return "Jukebox";
        case kPagePrivacyPolicy: return "Privacy policy";
        case kPageCredits: return "Credits";
        case kPageJoypadHelp: return "Joypad";
        case kPageHelp: return "Help";
        case kPageSettings: return "Settings";
        case kPageSplash: return current == kPageMinimap ? "Menu" : "Play";
        case kPageMinimap: return "Map";
        case kPageInventory: return "Backpack";
        case kPageSkins: return "Skins";
        default: return "";
    }
}

// Edges count as inside, so x = 0.3 lies in both the left and the centre area; HitArea's order
// settles it for the left.
bool Inside(math::Rect<float> const& r, math::Vec2<float> p) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

struct bar_hit_t {
    EBarArea area;
    math::Rect<float> rect;
};

// The first area, left to right, that holds `p`.
std::optional<bar_hit_t> HitArea(bar_areas_t const& areas, math::Vec2<float> p) {
    std::array<std::pair<EBarArea, std::optional<math::Rect<float>> const*>, 3> const order = {
        {{EBarArea::Left, &areas.left}, {EBarArea::Centre, &areas.centre}, {EBarArea::Right, &areas.right}}};
    for (auto const& [area, rect] : order)
        if (*rect && Inside(**rect, p))
            return bar_hit_t{area, **rect};
    return std::nullopt;
}

// The viewed mountain of the map is the loaded one.
bool MapShowsLoadedMountain(SessionInfo const& info) {
    std::uint64_t const viewed =
        SessionInfo::CurrentMinimapScene(info.event_history_, info.minimap_scene_default_);
    std::uint64_t const loaded = info.CurrentSceneIndex();
    auto const& headers = info.GetAllSceneHeaders();
    // Equal hashes count as the same mountain even at different indices. The indices themselves
    // are compared only when one lies outside the header list, where there is no hash to read.
    if (viewed < headers.size() && loaded < headers.size())
        return headers[viewed].hash_ == headers[loaded].hash_;
    return viewed == loaded;
}

bool Released(kestel::input_state const& input, std::uint8_t key) {
    return input.key_phase[key] == einput_phase::ended;
}

void LayOutLabels(SessionInfo const& info, LowerButtonsModernState& s, std::uint8_t cur, std::size_t sel,
                  float nudge, float menu_alpha) {
    bar_config_t const& c = Config();
    math::Vec2<float> const screen = MenuScreenSize(info);
    auto const sw = static_cast<std::int32_t>(screen.x);
    auto const sh = static_cast<std::int32_t>(screen.y);
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    std::string_view const font = ns_loc::font_for_language(language, "contrailone");
    // The share of the remaining way a label moves in this update: a step of 1/60 s gives 1/6, so
    // a label 0.6 away moves 0.1. The clamp keeps steps above 0.1 s from carrying it past its
    // target.
    float const k = std::clamp(10.0f * info.step_, 0.0f, 1.0f);
    for (std::size_t j = 0; j < s.buttons_.size(); ++j) {
        LowerButton& b = s.buttons_[j];
        // Labels of pages inside the cycle and outside it are not shown together. Emptying the
        // label makes CreateRenderData skip it, while x_ stays, so the label later moves on from
        // where it was.
        if (InPageCycle(b.page_id_) != InPageCycle(cur)) {
            b.label_ = gfx::TextDrawItem{};
            continue;
        }
        std::u32string text;
        if (!(b.page_id_ == kPageMinimap && cur == kPageMinimap)) {
            std::u32string const name = ns_game_texts::Translate(LabelKey(b.page_id_, cur));
            if (j < sel)
                text = U"< " + name + U"  ";
            else if (j == sel)
                text = U"  " + name + U"  ";
            else
                text = U"  " + name + U" >";
        }
        // A trial layout at the origin, made just to learn the width that the target position
        // depends on; the layout below sets the real place. Bounds are in pixels, hence the
        // division by the screen width.
        gfx::TextDrawItem probe;
        gfx::LayoutText(probe, text.data(), text.size(), font, {0, 0}, sw, sh, {1, 1, 1}, kLabelSize * MenuTextHeight(screen), 1.0f, 0);
        float const width = text.empty() ? 0.0f : (probe.bounds.z - probe.bounds.x) / screen.x;
        float const target = LowerButtonTarget(j, sel, width, nudge);
        b.x_ += (target - b.x_) * k;
        b.label_ = gfx::TextDrawItem{};
        if (!text.empty())
            gfx::LayoutText(b.label_, text.data(), text.size(), font, {b.x_ * screen.x, kLabelY * screen.y}, sw, sh,
                            {c.text_color.x, c.text_color.y, c.text_color.z}, kLabelSize * MenuTextHeight(screen),
                            menu_alpha * c.text_color.w, 0);
    }
}

}  // namespace

template class MenuPage<LowerButtonsModernState, dummy_t>;

// A page without a previous one gets no left area, and one without a next gets no right area. The
// map offers just the left area, and none once its highlight blend passes 0.5. Areas not named in
// the result stay empty, and HitArea skips them.
bar_areas_t BarAreas(std::uint8_t current, float highlight_blend, float y0, float y1) {
    math::Rect<float> const left{0.0f, y0, 0.3f, y1};
    math::Rect<float> const centre{0.3f, y0, 0.7f, y1};
    math::Rect<float> const right{0.7f, y0, 1.0f, y1};
    if (current == kPageMinimap)
        return highlight_blend > 0.5f ? bar_areas_t{} : bar_areas_t{.left = left};
    if (!GetPreviousPage(current))
        return {.centre = centre, .right = right};
    if (!GetNextPage(current))
        return {.left = left, .centre = centre};
    return {.left = left, .centre = centre, .right = right};
}

// Gives the label's left edge in screen widths. With sel = 4, no nudge and a width of 0.2, label 3
// sits at 0.05, label 4 at 0.4 and label 5 at 0.75, which leaves the same 0.05 gap at the right
// edge. Labels further out lie whole screen widths away: label 2 goes to -0.95.
float LowerButtonTarget(std::size_t j, std::size_t sel, float width, float nudge) {
    float const d = static_cast<float>(j) - static_cast<float>(sel);
    if (j < sel)
        return nudge + d + 1.0f + kEdgeGap;
    if (j == sel)
        return nudge + 0.5f - width / 2;
    return nudge + d - width - kEdgeGap;
}

void GameMenuRenderer_LowerButtonsModern::LoadGL(IGeneralHandler_LoadParams&, LowerButtonsModernState& s) {
    // These are starting places only; LayOutLabels then moves each x_ towards its target.
    for (std::size_t i = 0; i < kBarPages.size(); ++i)
        s.buttons_.push_back({.x_ = kBarPages[i] == kPageSplash ? 0.5f : -6.0f + static_cast<float>(i),
                              .page_id_ = kBarPages[i]});
}

void GameMenuRenderer_LowerButtonsModern::Update(SessionInfo const& info, SessionMutator& mutator,
                                                 kestel::input_state const& input, LowerButtonsModernState& s,
                                                 inputhandled_t& handled) const {
    float const menu_alpha = SessionInfo::MenuFade(info.event_history_, info.time_);
    if (menu_alpha <= kMenuVisible)
        return;
    game_data_t const& data = info.game_data_;
    bar_config_t const& c = Config();
    std::uint8_t const cur = SessionInfo::CurrentMenuPage(info.event_history_);
    auto const sel_it = std::find_if(s.buttons_.begin(), s.buttons_.end(),
                                     [cur](LowerButton const& b) { return b.page_id_ == cur; });
    std::size_t const sel = sel_it == s.buttons_.end() ? 0 : static_cast<std::size_t>(sel_it - s.buttons_.begin());

    bar_areas_t const areas = BarAreas(cur, info.session_state_.map_highlight_blend_, c.y_range.x, c.y_range.y);
    std::uint8_t const click = data.menu_cursor_click_;
    einput_phase const pointer = input.primary_phase;
    // A controller click aims with the cursor alone: the pointer keeps the last touch's position,
    // which may lie on the bar long after the finger left.
    std::optional<bar_hit_t> const hit = HitArea(areas, click != 0 ? data.menu_cursor_ : input.primary_touch_rel.pos);

    // Must be worked out before pressed_ is cleared below, since a touch release can clear it in
    // this same update. The area must be the one pressed, so a finger that moves to another area
    // before lifting triggers nothing. Exact comparison works because BarAreas builds its
    // rectangles from the same values.
    bool const on_pressed = hit && s.pressed_ == 1 && hit->rect == s.pressed_area_;
    bool const touch_release = on_pressed && pointer == einput_phase::ended;
    bool const joypad_release = on_pressed && click == 4;
    bool const released = touch_release || joypad_release;
    // Forgets the press once neither a held pointer nor a controller click keeps it up. A new
    // press is stored further down, so this line cannot clear it in its first update.
    if (s.pressed_ == 1 && pointer != einput_phase::held && click == 0 && handled.handled == 0)
        s.pressed_ = 0;

    bool const pressing = pointer == einput_phase::began || pointer == einput_phase::began_ended || click == 1 || click == 8;
    // Marking the input as handled here claims the press for the bar, although the page changes
    // only on release.
    if (pressing && hit) {
        if (handled.handled == 0) {
            s.pressed_area_ = hit->rect;
            s.pressed_ = 1;
            handled.handled = 1;
        }
    } else if (handled.handled == 0) {
        // The shoulder buttons act on release and need no area under the pointer, but count only
        // while a controller is active. Left is tested first, so a single update requests one page
        // at most.
        bool const controller = kestel::is_controller_active(input);
        bool const go_left = (released && hit->area == EBarArea::Left) ||
                             (controller && Released(input, kestel::keys::pad_left_shoulder));
        bool const go_centre = released && hit->area == EBarArea::Centre;
        bool const go_right = (released && hit->area == EBarArea::Right) ||
                              (controller && Released(input, kestel::keys::pad_right_shoulder));
        if (go_left) {
            handled.handled = 1;
            RequestShowPage(info, mutator, GetPreviousPage(cur).value_or(cur));
        } else if (go_centre) {
            handled.handled = 1;
            if (cur != kPageMinimap || MapShowsLoadedMountain(info))
                RequestCloseMenu(info, mutator);
        } else if (go_right) {
            handled.handled = 1;
            RequestShowPage(info, mutator, GetNextPage(cur).value_or(cur));
        }
    }

    // Holding the left area pushes the labels to the right and holding the right area pushes them
    // to the left, by a tenth of the screen; the centre leaves them in place.
    float nudge = 0.0f;
    if (hit && (click != 0 || pointer == einput_phase::held))
        nudge = hit->area == EBarArea::Left ? kNudge : hit->area == EBarArea::Right ? -kNudge : 0.0f;
    LayOutLabels(info, s, cur, sel, nudge, menu_alpha);

    // A finger resting on the bar never steers the game.
    if (handled.handled == 0 && input.peak_touch_count == 1 && input.touches_rel.size() == 1) {
        kestel::touch_t const& t = input.touches_rel.front();
        // The finger must have started in the area it is in now, so a drag that reaches the bar
        // from elsewhere is not claimed here.
        auto const now_on = HitArea(areas, t.pos);
        auto const began_on = HitArea(areas, t.start_pos);
        if (now_on && began_on && now_on->area == began_on->area)
            handled.handled = 1;
    }
}

void GameMenuRenderer_LowerButtonsModern::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                           LowerButtonsModernState const& s, dummy_t&) const {
    bar_config_t const& c = Config();
    math::Vec2<float> const screen = MenuScreenSize(info);
    auto const width_of = [&](LowerButton const& b) {
        return b.label_.screen_rects.empty() ? 0.001f : (b.label_.bounds.z - b.label_.bounds.x) / screen.x;
    };
    float wmax = 0.0f;
    for (LowerButton const& b : s.buttons_)
        wmax = std::max(wmax, width_of(b));
    for (LowerButton const& b : s.buttons_) {
        if (b.label_.screen_rects.empty())
            continue;
        float const a = b.label_.alpha;
        math::Vec4<float> const box{b.label_.bounds.x / screen.x, b.label_.bounds.y / screen.y,
                                    b.label_.bounds.z / screen.x, b.label_.bounds.w / screen.y};
        float const cx = 0.5f * (box.x + box.z);
        float const cy = 0.5f * (box.y + box.w);
        // Half the mean of the widest label's width and this one's, so the backings differ less
        // than the texts do: widths 0.3 and 0.1 give 0.1 to each side, 0.2 in all, before scaling.
        float const hw = 0.25f * (wmax + (box.z - box.x)) * c.gradient_scale.x;
        float const hh = 0.5f * (box.w - box.y) * c.gradient_scale.y;
        math::Vec4<float> const tc = c.text_color;
        math::Vec4<float> const gc = c.gradient_color;
        AddTextureSpriteToLayer(frame.frame, "glyph_gradient_square_r", {cx - hw, cy - hh, cx + hw, cy + hh},
                                {tc.x + 0.4f * (gc.x - tc.x), tc.y + 0.4f * (gc.y - tc.y), tc.z + 0.4f * (gc.z - tc.z),
                                 gc.w * a},
                                2, 0.0f, {0, 0, 1, 1});
        AddTextItemCopyToLayer(frame.frame, b.label_, 3);
        // Shifts the shadow towards the middle of the screen, in pixels: a label centred at 0.3 or
        // further left gets 6, one at 0.4 gets 3, one at 0.5 none, and one at 0.7 or beyond gets
        // -6.
        float const dx = math::remap_clamped(cx, 0.3f, 0.7f, 6.0f, -6.0f);
        gfx::TextDrawItem shadow = b.label_;
        for (math::Vec4<float>& r : shadow.screen_rects)
            r.x += dx;
        shadow.bounds.x += dx;
        shadow.bounds.z += dx;
        shadow.colour = {c.shadow_color.x, c.shadow_color.y, c.shadow_color.z};
        shadow.alpha = c.shadow_color.w * a;
        AddTextItemCopyToLayer(frame.frame, shadow, 2);
    }
}

}  // namespace game::ns_gamemenu
