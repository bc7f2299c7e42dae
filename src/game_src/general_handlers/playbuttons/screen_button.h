#pragma once
// The on-screen button record of the play buttons and the geometry the rest of the game shares with
// them: the ski-pole and weapon positions, the hit test, rectangle growth and the choice of a rounded
// background texture by aspect.
//
//   game::ScreenButton b = game::MakeScreenButton({0.94f, 0.02f, 0.98f, 0.09f}, "icon_play_r", colour, action);
//   auto const hit = game::HitTestButtons(buttons, touch.pos);
//   if (hit && hit->distance < game::kButtonHitDistance) buttons[hit->index].action(info, mutator);
//
// Rectangles are fractions of the screen: x from the left edge (0) to the right (1), y from the top
// (0) to the bottom (1). Pure functions, any thread; GetPlayButtonsPositions reads the configuration
// table once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "math_src/vec.h"

namespace game {

struct SessionInfo;
struct SessionMutator;

using button_action_fn = std::function<void(SessionInfo const&, SessionMutator&)>;

struct ScreenButton {
    math::Rect<float> rect;
    std::u32string label;         // empty for the play buttons
    button_action_fn action;      // run when the button is tapped; never empty
    button_action_fn hold_action; // run every update while the button is held; may be empty
    math::Vec4<float> colour{1.0f, 1.0f, 1.0f, 1.0f};  // tint and alpha of the icon
    std::string texture_name;     // a single-channel icon ("_r"), tinted by colour
    std::string id;
};

ScreenButton MakeScreenButton(math::Rect<float> rect, std::string_view texture, math::Vec4<float> colour,
                              button_action_fn action, button_action_fn hold_action = {});

// A hit counts when the point is closer than this to the button's rectangle.
inline constexpr float kButtonHitDistance = 0.08f;

struct button_hit_t {
    std::size_t index = 0;
    float distance = 0.0f;  // from the point to the rectangle; 0 inside it
};
// The button whose rectangle centre is nearest to `point` (the first of equals) and the distance from
// the point to its rectangle; none for an empty list.
std::optional<button_hit_t> HitTestButtons(std::span<ScreenButton const> buttons, math::Vec2<float> point);
// The index of the button hit by `point` (closer than kButtonHitDistance), or none.
std::optional<std::size_t> ButtonHitAt(std::span<ScreenButton const> buttons, math::Vec2<float> point);
// The first button with exactly this texture, or null.
ScreenButton const* FindButtonByTexture(std::span<ScreenButton const> buttons, std::string_view texture);

// Where the steering markers and the weapon buttons sit, and the weapon touch zones.
struct play_button_positions_t {
    math::Vec2<float> pole_left;
    math::Vec2<float> pole_right;
    float pole_size = 0.14f;  // of the screen height
    math::Vec2<float> weapon_left;
    math::Vec2<float> weapon_right;
    float weapon_size = 0.11f;
    float zone_left_x1 = 0.3f;   // the left weapon zone lies left of this
    float zone_right_x0 = 0.7f;  // the right one right of this
    float zone_y0 = 0.2f;
    float zone_y1 = 0.2f;  // the middle height of poles and weapons with weapons on, else 0.2
};

// A screen narrower than this (width over height) is laid out as a tablet.
inline constexpr float kTabletAspect = 1.55f;

// `aspect` is the screen's width over its height; `weapons` the multiplayer weapons flag.
play_button_positions_t GetPlayButtonsPositions(float aspect, bool weapons);
// The same for this update's screen and weapons flag.
play_button_positions_t GetPlayButtonsPositions(SessionInfo const& info);

// Width over height of the screen in pixels; 1 while the size is unknown.
float ScreenAspect(SessionInfo const& info);

namespace ns_gamemenu {

// `rect` grown to contain `point`; a rectangle whose x1 is below x0 is empty and becomes the point.
math::Rect<float> ExpandRect(math::Rect<float> rect, math::Vec2<float> point);
// The rectangle that contains nothing, for growing with ExpandRect.
inline constexpr math::Rect<float> kEmptyRect{1.0f, 1.0f, 0.0f, 0.0f};

}  // namespace ns_gamemenu
}  // namespace game
