#include "math_src/step_range.h"

#include <algorithm>

#include "math_src/checked_cast.h"

namespace {

// The aligned end of one axis. The count is taken in unsigned 32-bit arithmetic, where the span of
// any two 32-bit ends fits; the end in 64-bit, then checked back into 32.
std::int32_t aligned_end(std::int32_t begin, std::int32_t end, std::int32_t step) {
    std::uint32_t n = 0;
    if (begin < end) {
        auto const span = static_cast<std::uint32_t>(end) - static_cast<std::uint32_t>(begin);
        auto const stride = static_cast<std::uint32_t>(std::max(step, std::int32_t{1}));
        n = (span - 1) / stride + 1;
    }
    std::int64_t const aligned = std::int64_t{begin} + std::int64_t{step} * std::int64_t{n};
    return math::checked_cast<std::int32_t>(aligned);
}

}  // namespace

namespace math {

step_range2_t make_step_range2(math::Vec2<std::int32_t> begin, math::Vec2<std::int32_t> end,
                               math::Vec2<std::int32_t> step) {
    step_range2_t r{.begin = begin, .end = end, .step = step};
    if (step.x <= 1 && step.y <= 1)
        return r;
    r.end = {aligned_end(begin.x, end.x, step.x), aligned_end(begin.y, end.y, step.y)};
    return r;
}

}  // namespace math
