// The character lines are drawn in chunks of the line program's uniform arrays: every point once,
// in order, no chunk larger than the arrays.

#include <gtest/gtest.h>

#include "game_src/render_passes/lift_cable_group.h"

namespace {

TEST(CharacterLineChunks, CoverEveryPointOnceInChunksOfAtMostTheArraySize) {
    struct case_t {
        std::size_t points;
        std::size_t chunk;
        std::vector<std::pair<std::size_t, std::size_t>> chunks;
    };
    std::vector<case_t> const cases = {
        {0, 120, {}},
        {2, 120, {{0, 2}}},
        {120, 120, {{0, 120}}},
        {121, 120, {{0, 120}, {120, 1}}},
        {250, 120, {{0, 120}, {120, 120}, {240, 10}}},
        {10, 0, {}},  // no index buffer: nothing to draw with
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(game::LineChunks(c.points, c.chunk), c.chunks);
    }
}

}  // namespace
