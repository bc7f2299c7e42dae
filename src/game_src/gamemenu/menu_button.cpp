/*
 * Finds which menu button a touch or the controller cursor means, runs its action, and draws
 * buttons and their labels. Hit testing goes in two steps: the button with the nearest centre is
 * chosen, then its rectangle must lie within kMenuButtonReach of the point. Presses and highlights
 * both rest on that test, so they agree on what counts as a hit. Textures and labels are drawn by
 * separate functions, each of which skips a button without its part.
 */
#include "game_src/gamemenu/menu_button.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/input_state.h"

namespace game::ns_gamemenu {
namespace {

math::Vec2<float> Centre(math::Rect<float> const& r) {
    return {0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1)};
}

// Each axis gives the overshoot past the nearer edge, or 0 between the edges. With x0 = 0.2 and x1
// = 0.4, a point at x = 0.5 gives dx = 0.1; a point inside the rectangle gives a distance of 0.
float DistanceToRect(math::Rect<float> const& r, math::Vec2<float> p) {
    float const dx = std::max({r.x0 - p.x, 0.0f, p.x - r.x1});
    float const dy = std::max({r.y0 - p.y, 0.0f, p.y - r.y1});
    return std::sqrt(dx * dx + dy * dy);
}

// Compares squared distances to the centres, which order the same way without a square root. On a
// tie the lower index wins. An empty span also yields 0, so callers must rule that out before
// indexing.
std::size_t Nearest(std::span<MenuButton const> buttons, math::Vec2<float> point) {
    std::size_t best = 0;
    float best_d = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        math::Vec2<float> const c = Centre(buttons[i].rect);
        float const d = (c.x - point.x) * (c.x - point.x) + (c.y - point.y) * (c.y - point.y);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// began_ended counts as a release, so a tap that starts and finishes within one update still
// fires.
bool IsRelease(kestel::einput_phase p) {
    return p == kestel::einput_phase::ended || p == kestel::einput_phase::began_ended;
}

bool IsHeld(kestel::einput_phase p) {
    return p == kestel::einput_phase::began || p == kestel::einput_phase::held;
}

}  // namespace

MenuButton MakeButtonRecord(math::Rect<float> rect, std::string_view texture, math::Vec4<float> colour,
                            menu_action_fn action) {
    return MenuButton{.rect = rect, .action = std::move(action), .colour = colour, .texture_name = std::string(texture)};
}

// Leaves texture_name empty, so AddButtonToLayer draws nothing for this record and only its label
// shows.
MenuButton MakeButtonRecordWithState(math::Rect<float> rect, std::u32string label, math::Vec4<float> colour,
                                     menu_action_fn action) {
    return MenuButton{.rect = rect, .label = std::move(label), .action = std::move(action), .colour = colour};
}

std::optional<std::size_t> MenuButtonInReach(std::span<MenuButton const> buttons, math::Vec2<float> point) {
    if (buttons.empty())
        return std::nullopt;
    std::size_t const i = Nearest(buttons, point);
    // Only the chosen button is measured, with no fallback to the next nearest. A point exactly at
    // the reach distance is already outside.
    if (DistanceToRect(buttons[i].rect, point) >= kMenuButtonReach)
        return std::nullopt;
    return i;
}

bool HandleButtonPresses(SessionInfo const& info, SessionMutator& mutator, kestel::touch_t const* touch,
                         math::Vec2<float> cursor, std::uint8_t click_kind, std::span<MenuButton const> buttons,
                         float time, menu_press_t out) {
    if (buttons.empty())
        return false;
    // Cleared on each call that has buttons, so `fired` marks only the call in which a press went
    // through.
    out.fired.reset();
    std::optional<std::size_t> fire;
    // The controller's release is tested before the touch, so at most one button fires per call. A
    // touch must both start and end in reach of a button, and the release point picks which one
    // fires.
    if (click_kind == 4 && MenuButtonInReach(buttons, cursor))
        fire = Nearest(buttons, cursor);
    else if (touch && IsRelease(touch->phase) && MenuButtonInReach(buttons, touch->pos) &&
             MenuButtonInReach(buttons, touch->start_pos))
        fire = Nearest(buttons, touch->pos);
    if (fire) {
        MenuButton const& b = buttons[*fire];
        // A button without an action still records the press and returns true.
        if (b.action)
            b.action(info, mutator);
        out.fire_time = time;
        out.fired = b.rect;
        return true;
    }
    // The highlight follows the point where the finger went down, so it stays on that button while
    // the finger slides. The controller cursor is considered only when no touch holds a button.
    std::optional<std::size_t> held;
    if (touch && IsHeld(touch->phase))
        held = MenuButtonInReach(buttons, touch->start_pos);
    if (!held && click_kind == 2)
        held = MenuButtonInReach(buttons, cursor);
    if (held)
        out.held = buttons[*held].rect;
    else
        out.held.reset();
    return false;
}

void AddButtonToLayer(MenuButton const& button, FrameInfoMutator& frame, std::uint32_t layer, float scale,
                      float alpha_factor, float dx, float dy) {
    if (button.texture_name.empty())
        return;
    math::Vec2<float> const c = Centre(button.rect);
    // Half extents are scaled about the centre, so the button grows in place: a width of 0.2 at
    // scale 1.5 reaches 0.15 to either side. The offsets dx and dy are not scaled.
    float const hw = 0.5f * (button.rect.x1 - button.rect.x0) * scale;
    float const hh = 0.5f * (button.rect.y1 - button.rect.y0) * scale;
    math::Rect<float> const r{c.x + dx - hw, c.y + dy - hh, c.x + dx + hw, c.y + dy + hh};
    math::Vec4<float> const colour{button.colour.x, button.colour.y, button.colour.z, button.colour.w * alpha_factor};
    // Names ending in "_r" are drawn with the button's full colour; for other textures only the
    // alpha is passed on and the red, green and blue are ignored.
    if (button.texture_name.ends_with("_r"))
        AddTextureSpriteToLayer(frame.frame, button.texture_name, r, colour, layer, 0.0f, {0, 0, 1, 1});
    else
        AddNamedQuadToLayer(frame.frame, button.texture_name, r, layer, colour.w, 0.0f, {0, 0, 1, 1});
}

void AddButtonLabelToLayer(MenuButton const& button, FrameInfoMutator& frame, std::string_view font, float size,
                           float alpha_factor, float dx, float dy) {
    if (button.label.empty())
        return;
    math::Vec2<float> const c = Centre(button.rect);
    AddTextToLayer(frame.frame, button.label.data(), button.label.size(), font, 3, 0,
                   static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), c.x + dx, c.y + dy, size, button.colour.x,
                   button.colour.y, button.colour.z, button.colour.w * alpha_factor, {0, 0});
}

float FadeInOut(float t, float start, float end, float d) {
    auto smooth = [](float x) { return x * x * (3.0f - 2.0f * x); };
    float r = 1.0f;
    if (t < start + d)
        r = smooth(std::clamp((t - start) / d, 0.0f, 1.0f));
    else if (t > end - d)
        r = 1.0f - smooth(std::clamp((t - (end - d)) / d, 0.0f, 1.0f));
    return std::clamp(r, 0.0f, 1.0f);
}

}  // namespace game::ns_gamemenu
