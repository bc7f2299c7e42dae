/*
 * Pins down the numbers behind the map's drawing: how heights change between world and map space,
 * how large markers are at each zoom, how they are layered, and which camera limits are accepted.
 * The two conversions are built from a height range and a factor and must undo each other. A
 * marker's size follows from the fov, MarkerRect turns the size into a rectangle that is square in
 * pixels, and AddMapMarker writes that rectangle and its shadow into the layers of a FrameInfo.
 * The limits are checked both with made-up pairs and with the values the game really loads.
 */
#include "game_src/gamemenu/minimap_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game_src/frame/frame_info.h"
#include "util_src/exception.h"

namespace {

using math::Vec2;
using math::Vec3;
namespace mm = game::ns_gamemenu;

// Map height is (world height + 10) times the factor, and x and y pass through. For the second row
// that is (30 + 10) x 2.5 = 100, and back 100 / 2.5 - 10 = 30.
TEST(MinimapProjection, WorldAndMapSpaceDifferInTheLiftedScaledHeightOnly) {
    struct case_t {
        float height_mul;
        Vec3<float> world;
        Vec3<float> map;
    };
    case_t const cases[] = {
        {1.0f, {100.0f, 200.0f, 50.0f}, {100.0f, 200.0f, 60.0f}},
        {2.5f, {0.0f, 0.0f, 30.0f}, {0.0f, 0.0f, 100.0f}},
        {0.6f, {-7.0f, 3.0f, -10.0f}, {-7.0f, 3.0f, 0.0f}},  // height -10 is map height 0 for any factor
        {2.5f, {1.0f, 2.0f, -10.0f}, {1.0f, 2.0f, 0.0f}},
        {0.6f, {0.0f, 0.0f, 490.0f}, {0.0f, 0.0f, 300.0f}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.height_mul);
        // The height range is carried along but changes nothing.
        for (std::pair<float, float> const& range : {std::pair{0.0f, 500.0f}, std::pair{-200.0f, 3000.0f}}) {
            auto const to_map = mm::make_wpos_to_mappos(range, c.height_mul);
            auto const to_world = mm::make_mappos_to_wpos(range, c.height_mul);
            Vec3<float> const m = to_map(c.world);
            EXPECT_FLOAT_EQ(m.x, c.map.x);
            EXPECT_FLOAT_EQ(m.y, c.map.y);
            EXPECT_NEAR(m.z, c.map.z, 1e-4f);
            Vec3<float> const back = to_world(c.map);
            EXPECT_NEAR(back.z, c.world.z, 1e-4f);
            // Compared exactly, because x is handed on without any arithmetic; only the height may
            // pick up rounding.
            EXPECT_EQ(back.x, c.world.x);
        }
    }
}

TEST(MinimapProjection, MarkersGrowAsTheMapZoomsIn) {
    struct case_t {
        float fov;
        float size;
    };
    // The size falls in a straight line from 0.09 at the lower fov to 0.05 at the upper one and
    // stays flat beyond. At 45 the share is (45 - 30) / 60 = 0.25, so the size is 0.09 - 0.25 x
    // 0.04 = 0.08.
    case_t const cases[] = {{60.0f, 0.07f}, {20.0f, 0.09f}, {30.0f, 0.09f}, {90.0f, 0.05f}, {120.0f, 0.05f},
                            {45.0f, 0.08f}};
    for (case_t const& c : cases)
        EXPECT_NEAR(mm::MarkerBaseSize(c.fov, {30.0f, 90.0f}), c.size, 1e-6f) << c.fov;
    // An empty range steps at its value instead of dividing by zero.
    EXPECT_FLOAT_EQ(mm::MarkerBaseSize(10.0f, {40.0f, 40.0f}), 0.09f);
    // Exactly at the single value of the range the size is the middle of 0.05 and 0.09.
    EXPECT_FLOAT_EQ(mm::MarkerBaseSize(40.0f, {40.0f, 40.0f}), 0.07f);
    EXPECT_FLOAT_EQ(mm::MarkerBaseSize(50.0f, {40.0f, 40.0f}), 0.05f);
}

TEST(MinimapProjection, AMarkerIsSquareInPixelsAboutItsCentre) {
    struct case_t {
        Vec2<int> screen;
        float height;
        float width;  // fraction of the screen width
    };
    // The height is given as a fraction of the screen height, and the width becomes height x
    // screen height / screen width: 0.09 x 1536 / 2048 = 0.0675. In portrait the same height needs
    // a width of 0.12.
    case_t const cases[] = {
        {{2048, 1536}, 0.09f, 0.0675f},
        {{1536, 2048}, 0.09f, 0.12f},
        {{0, 0}, 0.05f, 0.05f},  // no size yet: taken as 1 x 1
    };
    for (case_t const& c : cases) {
        math::Rect<float> const r = mm::MarkerRect({0.25f, 0.75f}, c.height, c.screen);
        EXPECT_NEAR(r.x1 - r.x0, c.width, 1e-6f);
        EXPECT_NEAR(r.y1 - r.y0, c.height, 1e-6f);
        EXPECT_NEAR((r.x0 + r.x1) * 0.5f, 0.25f, 1e-6f);
        EXPECT_NEAR((r.y0 + r.y1) * 0.5f, 0.75f, 1e-6f);
    }
    math::Rect<float> const r = mm::MarkerRect({0.5f, 0.5f}, 0.09f, {2048, 1536});
    // Both sides come to 0.09 x 1536 = 138.24 pixels.
    EXPECT_NEAR((r.x1 - r.x0) * 2048.0f, 138.24f, 1e-3f);
    EXPECT_NEAR((r.y1 - r.y0) * 1536.0f, 138.24f, 1e-3f);

    // A participant's marker is 0.03 of the width square whatever the zoom.
    math::Rect<float> const p = mm::ParticipantMarkerRect({0.5f, 0.5f}, {2048, 1536});
    // 0.03 x 2048 = 61.44 pixels. Here the width leads and the height follows, the reverse of
    // MarkerRect.
    EXPECT_NEAR((p.x1 - p.x0) * 2048.0f, 61.44f, 1e-3f);
    EXPECT_NEAR((p.y1 - p.y0) * 1536.0f, 61.44f, 1e-3f);
}

TEST(MinimapProjection, AMarkerIsDrawnAfterItsShadowOnLayerOne) {
    game::FrameInfo frame;
    math::Rect<float> const rect{0.4f, 0.4f, 0.6f, 0.5f};
    mm::AddMapMarker(frame, "minimap_icon_lift_sitt", rect, 3, 0.8f, 0.25f);
    auto const& shadows = frame.layers_[1].sprites_alpha;
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0].texture.view(), "minimap_icon_lift_sitt");
    // The shadow is the same texture in black at half the marker's alpha, 0.8 / 2 = 0.4, so it
    // fades along with the marker. It also takes over the rotation.
    EXPECT_EQ(shadows[0].color, (math::Vec4<float>{0.0f, 0.0f, 0.0f, 0.4f}));
    EXPECT_EQ(shadows[0].rotation, 0.25f);
    // The shadow is a tenth larger about the same centre: the width of 0.2 gains 0.01 on each side
    // and the height of 0.1 gains 0.005.
    EXPECT_NEAR(shadows[0].destination.x0, 0.39f, 1e-6f);
    EXPECT_NEAR(shadows[0].destination.x1, 0.61f, 1e-6f);
    EXPECT_NEAR(shadows[0].destination.y0, 0.395f, 1e-6f);
    EXPECT_NEAR(shadows[0].destination.y1, 0.505f, 1e-6f);
    // The marker goes to the layer passed in, 3, while its shadow stays on layer 1, so shadows lie
    // beneath markers.
    auto const& markers = frame.layers_[3].sprites_rgba;
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].destination, rect);
    EXPECT_EQ(markers[0].color, (math::Vec4<float>{1.0f, 1.0f, 1.0f, 0.8f}));
    EXPECT_EQ(markers[0].source, (math::Rect<float>{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST(MinimapLimits, ADegenerateProjectionIsRefusedNamingItsKey) {
    // Every ordered comparison with NaN is false, so the limits must be tested for being sound; a
    // test for "too small" alone would let NaN through.
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct case_t {
        char const* what;
        Vec2<float> near_far;
        Vec2<float> fov_range;
        char const* key;  // null: sound
    };
    // The near and far planes need 0 < near < far with far finite, the fov range 0 < min <= max <
    // 180. Equal planes are refused but an equal fov range is fine. With both pairs bad the
    // message names near_far, which is checked first.
    case_t const cases[] = {
        {"both keys missing", {0.0f, 0.0f}, {0.0f, 0.0f}, "minimap.near_far"},
        {"near equals far", {100.0f, 100.0f}, {15.0f, 75.0f}, "minimap.near_far"},
        {"far before near", {100.0f, 10.0f}, {15.0f, 75.0f}, "minimap.near_far"},
        {"near plane at the eye", {0.0f, 1000.0f}, {15.0f, 75.0f}, "minimap.near_far"},
        {"not a number", {nan, 1000.0f}, {15.0f, 75.0f}, "minimap.near_far"},
        {"fov range missing", {10.0f, 1000.0f}, {0.0f, 0.0f}, "minimap.fov_range"},
        {"zero minimum fov", {10.0f, 1000.0f}, {0.0f, 60.0f}, "minimap.fov_range"},
        {"range backwards", {10.0f, 1000.0f}, {60.0f, 30.0f}, "minimap.fov_range"},
        {"half a turn", {10.0f, 1000.0f}, {30.0f, 180.0f}, "minimap.fov_range"},
        {"fov not a number", {10.0f, 1000.0f}, {30.0f, nan}, "minimap.fov_range"},
        {"far plane infinite", {10.0f, std::numeric_limits<float>::infinity()}, {15.0f, 75.0f}, "minimap.near_far"},
        {"sound", {10.0f, 20000.0f}, {15.0f, 75.0f}, nullptr},
        {"one fixed fov", {0.5f, 2.0f}, {40.0f, 40.0f}, nullptr},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.key) {
            mm::minimap_limits_t const limits = mm::CheckMinimapLimits(c.near_far, c.fov_range);
            EXPECT_EQ(limits.near_far, c.near_far);
            EXPECT_EQ(limits.fov_range, c.fov_range);
            continue;
        }
        try {
            (void)mm::CheckMinimapLimits(c.near_far, c.fov_range);
            ADD_FAILURE() << "accepted";
        } catch (util::exception const& e) {
            // The message must contain the key, so that a bad table can be traced to its entry.
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
}

TEST(MinimapLimits, TheShippedTablesGiveASoundProjection) {
    mm::minimap_limits_t const& limits = mm::MinimapLimits();
    EXPECT_NO_THROW((void)mm::CheckMinimapLimits(limits.near_far, limits.fov_range));
    // The page's default camera (60 degrees) lies inside the range.
    EXPECT_LE(limits.fov_range.x, 60.0f);
    // EaseMinimapCamera clamps the target's fov to the range it is given, so a default outside
    // that range could not hold.
    EXPECT_GE(limits.fov_range.y, 60.0f);
}

}  // namespace
