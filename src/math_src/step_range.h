#pragma once
// A two-dimensional index range walked in steps, with its end moved to the first multiple of the step
// at or past the requested end, so that stepping from `begin` lands on `end` exactly. The developer
// loader imports large grids block by block with it.
//
//   auto const r = math::make_step_range2({0, 0}, {10, 10}, {4, 1});  // r.end == {12, 10}
//   for (int y = r.begin.y; y < r.end.y; y += r.step.y)
//       for (int x = r.begin.x; x < r.end.x; x += r.step.x) { ... }

#include <cstdint>

#include "math_src/vec.h"

namespace math {

struct step_range2_t {
    math::Vec2<std::int32_t> begin;
    math::Vec2<std::int32_t> end;
    math::Vec2<std::int32_t> step;
};

// With both steps at most 1 the range is returned as given. Otherwise, per axis, end becomes
// begin + step * ceil((end - begin) / max(step, 1)), or begin when end is not past begin; an axis
// with step 0 therefore collapses to begin. An end that would not fit in 32 bits is an assertion.
step_range2_t make_step_range2(math::Vec2<std::int32_t> begin, math::Vec2<std::int32_t> end,
                               math::Vec2<std::int32_t> step);

}  // namespace math
