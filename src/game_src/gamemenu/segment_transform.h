#pragma once
// Two stateless helpers that live with the menu code but serve the world: a unit object laid along a
// segment, and how many letters of a font fit across the screen.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game {

// The frame whose y axis runs along a - b (world y for a segment shorter than 2^-10.5 m), oriented
// with `second_axis` as math::make_frame orients it, translated to the segment's midpoint.
math::Mat4 MakeSegmentTransform(math::Vec3<float> const& a, math::Vec3<float> const& b,
                                math::Vec3<float> const& second_axis);

// Lays "ABCDEFGHIJKLMNOPQ" out in `font_name` at size_factor x height pixels and returns
// (letters per line, width, average letter width, 17): the width over the average letter width,
// divided by 1.6 for wide scripts. Needs a loaded font (gfx::Fonts).
std::array<float, 4> LettersPerLine(std::string_view font_name, std::pair<std::int32_t, std::int32_t> screen,
                                    bool wide_script, float size_factor);

}  // namespace game
