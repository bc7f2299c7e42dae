/*
 * Builds button records, finds the button a touch belongs to, and supplies the positions and
 * aspect ratio for the layout. A touch is resolved in two stages: the nearest rectangle centre
 * picks one candidate, then the distance to that candidate's rectangle decides whether it counts.
 */
#include "game_src/general_handlers/playbuttons/screen_button.h"

#include <algorithm>
#include <cmath>

#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "misc_src/live_file.h"

namespace game {

ScreenButton MakeScreenButton(math::Rect<float> rect, std::string_view texture, math::Vec4<float> colour,
                              button_action_fn action, button_action_fn hold_action) {
    // The texture name is copied into the record, so the caller's view need not outlive this call.
    return ScreenButton{.rect = rect,
                        .label = {},
                        .action = std::move(action),
                        .hold_action = std::move(hold_action),
                        .colour = colour,
                        .texture_name = std::string(texture),
                        .id = {}};
}

std::optional<button_hit_t> HitTestButtons(std::span<ScreenButton const> buttons, math::Vec2<float> point) {
    std::optional<button_hit_t> best;
    float best_centre = 0.0f;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        math::Rect<float> const& r = buttons[i].rect;
        float const cx = 0.5f * (r.x0 + r.x1) - point.x;
        float const cy = 0.5f * (r.y0 + r.y1) - point.y;
        float const centre = cx * cx + cy * cy;
        // The test also skips equal distances, so the earlier button in the list keeps a tie.
        if (best && centre >= best_centre)
            continue;
        // Gap to the rectangle along each axis, 0 between its edges: with x0 = 0.94 and x1 = 0.98,
        // a point at 0.90 gives max(0.04, 0, -0.08) = 0.04.
        float const dx = std::max({r.x0 - point.x, 0.0f, point.x - r.x1});
        float const dy = std::max({r.y0 - point.y, 0.0f, point.y - r.y1});
        best = button_hit_t{.index = i, .distance = std::sqrt(dx * dx + dy * dy)};
        best_centre = centre;
    }
    return best;
}

std::optional<std::size_t> ButtonHitAt(std::span<ScreenButton const> buttons, math::Vec2<float> point) {
    auto const hit = HitTestButtons(buttons, point);
    if (!hit || hit->distance >= kButtonHitDistance)
        return std::nullopt;
    return hit->index;
}

// The pointer refers into the caller's storage, so it is good only until that list is rebuilt.
ScreenButton const* FindButtonByTexture(std::span<ScreenButton const> buttons, std::string_view texture) {
    for (ScreenButton const& b : buttons)
        if (b.texture_name == texture)
            return &b;
    return nullptr;
}

play_button_positions_t GetPlayButtonsPositions(float aspect, bool weapons) {
    // All four positions are read on the first call, whatever its aspect, so a later call with the
    // other layout finds its values ready.
    static math::Vec2<float> const pole_tablet =
        misc::live_file::get_vec2("playbuttons.skipoles.pos_left.tablet", {0.0f, 0.0f});
    static math::Vec2<float> const pole_phone =
        misc::live_file::get_vec2("playbuttons.skipoles.pos_left.phone", {0.0f, 0.0f});
    static math::Vec2<float> const weapon_tablet =
        misc::live_file::get_vec2("playbuttons.weapons.pos_left.tablet", {0.0f, 0.0f});
    static math::Vec2<float> const weapon_phone =
        misc::live_file::get_vec2("playbuttons.weapons.pos_left.phone", {0.0f, 0.0f});
    bool const tablet = aspect < kTabletAspect;
    math::Vec2<float> const pole = tablet ? pole_tablet : pole_phone;
    math::Vec2<float> const weapon = tablet ? weapon_tablet : weapon_phone;
    play_button_positions_t p;
    p.pole_left = pole;
    // Only the left side is configured; the right mirrors it, so x = 0.1 becomes 0.9.
    p.pole_right = {1.0f - pole.x, pole.y};
    p.pole_size = tablet ? 0.13f : 0.14f;
    p.weapon_left = weapon;
    p.weapon_right = {1.0f - weapon.x, weapon.y};
    p.weapon_size = tablet ? 0.1f : 0.11f;
    // With weapons off this equals the default zone_y0, which leaves the touch zones no height.
    // With poles at 0.8 and weapons at 0.6 they end at 0.7.
    p.zone_y1 = weapons ? 0.5f * (pole.y + weapon.y) : 0.2f;
    return p;
}

float ScreenAspect(SessionInfo const& info) {
    math::Vec2<std::int32_t> const s = info.game_data_.screen_size_;
    if (s.x <= 0 || s.y <= 0)
        return 1.0f;
    return static_cast<float>(s.x) / static_cast<float>(s.y);
}

namespace ns_gamemenu {

math::Rect<float> ExpandRect(math::Rect<float> rect, math::Vec2<float> point) {
    // Growing kEmptyRect by min and max alone would go wrong off screen: x = 1.2 would give 1.0 to
    // 1.2 instead of the point.
    if (rect.x1 < rect.x0)
        return {point.x, point.y, point.x, point.y};
    return {std::min(rect.x0, point.x), std::min(rect.y0, point.y), std::max(rect.x1, point.x),
            std::max(rect.y1, point.y)};
}

}  // namespace ns_gamemenu
}  // namespace game
