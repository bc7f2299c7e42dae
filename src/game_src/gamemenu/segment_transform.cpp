/*
 * Computes a placement matrix for an object laid along a segment, and measures how many letters of
 * a font fit across a screen. The two functions are independent and keep no state.
 */
#include "game_src/gamemenu/segment_transform.h"

#include <cmath>
#include <string_view>

#include "gfx_src/text_layout.h"
#include "math_src/model_matrix.h"

namespace game {

math::Mat4 MakeSegmentTransform(math::Vec3<float> const& a, math::Vec3<float> const& b,
                                math::Vec3<float> const& second_axis) {
    math::Vec3<float> const e = a - b;
    float const q = math::length_sq(e);
    constexpr float kShortest = 4.76837158e-7f;  // 2^-21, squared length
    // Very short segments fall back to the y axis, which avoids dividing by a length near zero.
    // For a = (0, 2, 0) and b = (0, 0, 0), q is 4 and the direction (0, 1, 0). The length is lost
    // here, so the matrix does not stretch the object.
    math::Vec3<float> const direction = q > kShortest ? e * (1.0f / std::sqrt(q)) : math::Vec3<float>{0, 1, 0};
    math::Mat4 m = math::make_frame(direction, second_axis);
    math::Vec3<float> const middle = (a + b) * 0.5f;
    m.m[3] += middle.x;
    m.m[7] += middle.y;
    m.m[11] += middle.z;
    return m;
}

std::array<float, 4> LettersPerLine(std::string_view font_name, std::pair<std::int32_t, std::int32_t> screen,
                                    bool wide_script, float size_factor) {
    constexpr std::u32string_view kLetters = U"ABCDEFGHIJKLMNOPQ";
    constexpr float kCount = static_cast<float>(kLetters.size());
    auto const [w, h] = screen;
    gfx::TextDrawItem item;
    gfx::LayoutText(item, kLetters.data(), kLetters.size(), font_name, {0.0f, 0.0f}, w, h, {1, 1, 1},
                    size_factor * static_cast<float>(h), 1.0f,
                    gfx::TextPlacement(gfx::ETextOffsetSource::TopLeft, gfx::ETextCenterMode::None));
    // An average over 17 capitals. If they span 340 pixels, a letter is 20 wide and a 1000 pixel
    // screen holds 50, or 31.25 in a wide script.
    float const letter_width = (item.bounds.z - item.bounds.x) / kCount;
    float const k = wide_script ? 1.6f : 1.0f;
    float const width = static_cast<float>(w);
    return {width / (k * letter_width), width, letter_width, kCount};
}

}  // namespace game
