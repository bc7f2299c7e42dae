#include "game_src/world/view_volume.h"

#include <gtest/gtest.h>

#include "game_src/session/session_info.h"
#include "game_src/session_fixture.h"

namespace {

// The session's default camera stands at the origin looking along +y, 90 degrees wide and high,
// near plane 1 m, far plane 1000 m; the session info carries its view volume.
TEST(ViewVolume, MarginsAroundTheSessionCamera) {
    test::SessionFixture s;
    auto frame = s.Frame(1.0f);
    math::Frustum const& view = frame->info.view_volume_;
    struct case_t {
        math::Vec3<float> point;
        float margin;
        bool inside;
    };
    case_t const cases[] = {
        {{0, 50, 0}, 0, true},
        {{-60, 50, 0}, 0, false},  // 7.07 m beside the left plane
        {{-60, 50, 0}, 7.2f, true},
        {{-60, 50, 0}, 7.0f, false},
        {{0, 50, 57}, 5.0f, true},  // 4.95 m above the top plane
        {{0, -5, 0}, 5.0f, false},  // 6 m behind the near plane
        {{0, -5, 0}, 10.0f, true},
        {{0, 1012, 0}, 10.0f, false},  // 12 m beyond the far plane
        {{0, 1008, 0}, 10.0f, true},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::InsideViewVolume(view, c.point, c.margin), c.inside)
            << c.point.x << " " << c.point.y << " " << c.point.z << " margin " << c.margin;
}

}  // namespace
