#pragma once
// Drawing helpers the HUD's screens share: the screen's shape and a text in the display language's
// choice of font. Render-data job, worker thread.

#include <cstdint>
#include <string_view>

#include "math_src/vec.h"

namespace game {

struct FrameInfoMutator;
struct SessionInfo;

// Anchor codes of the texts: the box's top left at the point, or the box centred on it.
inline constexpr std::uint8_t kTopLeft = 0;
inline constexpr std::uint8_t kCentred = 1;

// The screen the 2D layers are laid out on, pixels: the frame's screen, or the drawable before the
// frame carries one; each side at least 1.
math::Vec2<float> HudScreen(SessionInfo const& info, FrameInfoMutator const& frame);
// Its width over its height.
float ScreenAspect(SessionInfo const& info, FrameInfoMutator const& frame);

// `text` at `position` (fractions of the screen) in `font` as the display language uses it
// ("staatliches", "lobster" and "contrailone" become "mplus" for scripts they lack), with the shadow
// offset in pixels. Nothing before a font is loaded. `screen_alignment` 0 places from the top left,
// 1 centres horizontally on the screen and 4 on its centre, the position being an offset.
void AddHudText(SessionInfo const& info, FrameInfoMutator& frame, std::u32string_view text,
                std::string_view font, std::uint32_t layer, std::uint8_t screen_alignment,
                std::uint8_t anchor, math::Vec2<float> position, float size, math::Vec3<float> colour,
                float alpha, math::Vec2<std::int32_t> shadow = {});
// As AddHudText in the font as named, whatever the language.
void AddHudTextInFont(SessionInfo const& info, FrameInfoMutator& frame, std::u32string_view text,
                      std::string_view font, std::uint32_t layer, std::uint8_t screen_alignment,
                      std::uint8_t anchor, math::Vec2<float> position, float size, math::Vec3<float> colour,
                      float alpha, math::Vec2<std::int32_t> shadow = {});

// The font the display language uses for `font`.
std::string_view HudFont(SessionInfo const& info, std::string_view font);

}  // namespace game
