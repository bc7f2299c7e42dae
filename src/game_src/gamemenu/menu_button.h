#pragma once
// The menu pages' button record, the press rule they share and the two ways a button is drawn.
//
//   std::vector<MenuButton> buttons;
//   buttons.push_back(MakeButtonRecord({0.1f, 0.1f, 0.2f, 0.2f}, "logo_faq_r", colour, action));
//   if (HandleButtonPresses(info, mutator, touch, cursor, click, buttons, fire_time, info.time_, fired, held))
//       handled.handled = 1;
//
// Rectangles are fractions of the screen (x right, y down). The press rule runs inside an update
// (worker thread) and calls the fired button's action there; the drawing runs in the render-data job.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "math_src/vec.h"

namespace kestel {
struct touch_t;
}

namespace game {

struct FrameInfoMutator;
struct SessionInfo;
struct SessionMutator;

namespace ns_gamemenu {

using menu_action_fn = std::function<void(SessionInfo const&, SessionMutator&)>;

struct MenuButton {
    math::Rect<float> rect;
    std::u32string label;  // may be empty
    menu_action_fn action;
    math::Vec4<float> colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::string texture_name;  // may be empty; "_r" names are single-channel, tinted by the colour
    std::string font_name;     // empty: "staatliches"
    // The label's colour where the label sits on the button's own picture, which is in `colour`:
    // one that reads on it. None: the label is in `colour` too.
    std::optional<math::Vec3<float>> label_colour;
};

MenuButton MakeButtonRecord(math::Rect<float> rect, std::string_view texture, math::Vec4<float> colour,
                            menu_action_fn action);
MenuButton MakeButtonRecordWithState(math::Rect<float> rect, std::u32string label, math::Vec4<float> colour,
                                     menu_action_fn action);

// A point is within reach of a button closer than this to its rectangle (0 inside).
inline constexpr float kMenuButtonReach = 0.05f;

// The index of the button whose rectangle centre is nearest to `point` (the first of equals) when the
// point is within reach of its rectangle.
std::optional<std::size_t> MenuButtonInReach(std::span<MenuButton const> buttons, math::Vec2<float> point);

struct menu_press_t {
    float& fire_time;                         // game seconds of the latest fire
    std::optional<math::Rect<float>>& fired;  // the rectangle that fired in this call, else cleared
    std::optional<math::Rect<float>>& held;   // the rectangle under a held touch or cursor click
};

// The menu's press rule: a released cursor click (kind 4) within reach, or a released touch whose
// release and start points are both within reach, fires the button nearest to the release point:
// its action runs, the time and rectangle are stored and the rule returns true. Otherwise a held
// touch (judged where it began) or a held click (kind 2) within reach marks its button held. An
// empty list returns false at once, touching nothing. `touch` may be null.
bool HandleButtonPresses(SessionInfo const& info, SessionMutator& mutator, kestel::touch_t const* touch,
                         math::Vec2<float> cursor, std::uint8_t click_kind, std::span<MenuButton const> buttons,
                         float time, menu_press_t out);

// The button's picture in `layer`: its rectangle moved by (dx, dy) and scaled about its centre;
// a "_r" texture as a tinted sprite, any other as a named quad; nothing without a texture.
void AddButtonToLayer(MenuButton const& button, FrameInfoMutator& frame, std::uint32_t layer, float scale,
                      float alpha_factor, float dx, float dy);
// The button's label in layer 3, centred on its rectangle moved by (dx, dy), `size` of the screen
// height, in the button's colour; nothing for an empty label.
void AddButtonLabelToLayer(MenuButton const& button, FrameInfoMutator& frame, std::string_view font, float size,
                           float alpha_factor, float dx, float dy);

// A window that rises smoothly from 0 at `start` to 1 at start + d, holds 1, and falls smoothly to 0
// from end - d to `end`; the rise wins where the two overlap. Always in [0, 1]; d > 0.
float FadeInOut(float t, float start, float end, float d);

}  // namespace ns_gamemenu
}  // namespace game
