/*
 * Checks the map view's helpers through plain values, with no rendering: icon names, triangle and
 * line batches, the camera, picking and framing. Most tests walk a table of cases and stream the
 * row into the failure message. The camera tests build on one another's terms: a record becomes a
 * camera, a pick turns a screen point into a position, and projecting that position must lead back
 * to the same screen point. Screen points are fractions from 0 to 1, and world positions pass
 * through a to_map function before they meet the camera.
 */
#include "game_src/gamemenu/minimap_render_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game_src/scene/scene_info.h"
#include "util_src/exception.h"

namespace {

using game::EGameItemSub;
using math::Vec2;
using math::Vec3;
namespace mm = game::ns_minimap;
namespace gm = game::ns_gamemenu;

constexpr Vec2<int> kScreen{1280, 720};

// Sets the clip range only and leaves the other fields at their defaults. The tests below depend
// on those defaults: an eye height of 1200, a position of (0, 0) and a view that slopes downward.
gm::minimap_camera_t DefaultRecord() {
    gm::minimap_camera_t record;
    record.near_far_ = {10.0f, 20000.0f};
    return record;
}

TEST(MinimapIcons, EveryLiftKindHasItsIcon) {
    struct case_t {
        EGameItemSub sub;
        char const* icon;
    };
    // Several kinds share a picture: the Luftballong and Transport rows expect the cablecar icon,
    // the ElLedning and Proxy_Cabin rows the ankar one.
    case_t const cases[] = {
        {EGameItemSub::Lift_CableCar0, "minimap_icon_lift_cablecar"},
        {EGameItemSub::Lift_CableCar4, "minimap_icon_lift_cablecar"},
        {EGameItemSub::Lift_Luftballong1, "minimap_icon_lift_cablecar"},
        {EGameItemSub::Lift_Transport0, "minimap_icon_lift_cablecar"},
        {EGameItemSub::Lift_Egg0, "minimap_icon_lift_egg"},
        {EGameItemSub::Lift_Egg2, "minimap_icon_lift_egg"},
        {EGameItemSub::Lift_Knapp1, "minimap_icon_lift_knapp"},
        {EGameItemSub::Lift_Sitt0, "minimap_icon_lift_sitt"},
        {EGameItemSub::Lift_Sitt3, "minimap_icon_lift_sitt"},
        {EGameItemSub::Lift_Ankar0, "minimap_icon_lift_ankar"},
        {EGameItemSub::Lift_ElLedning0, "minimap_icon_lift_ankar"},
        {EGameItemSub::Lift_ElLedning1, "minimap_icon_lift_ankar"},
        {EGameItemSub::Lift_Proxy_Cabin, "minimap_icon_lift_ankar"},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(mm::GetLiftIconName(c.sub), c.icon) << static_cast<int>(c.sub);
}

TEST(MinimapIcons, AChallengesIconFollowsItsTrialFlagIdAndKind) {
    struct case_t {
        bool trial;
        std::int32_t id;
        std::uint8_t kind;
        char const* icon;
    };
    // For trials the id is decided before the kind: 351 with kind 4 gives the top-to-bottom icon,
    // while 350 with the same kind falls through to gatetime. Ids 350 and 355 pin the range from
    // just outside, 351 and 354 from its ends. Without the trial flag, kinds 1 and 5 both end at
    // gatetime.
    case_t const cases[] = {
        {true, 351, 4, "challenge_toptobottom_trial"},
        {true, 354, 1, "challenge_toptobottom_trial"},
        {true, 355, 1, "challenge_trial"},
        {true, 0, 2, "challenge_trial"},
        {true, 0, 3, "challenge_trial"},
        {true, 0, 5, "challenge_trial"},
        {true, 350, 4, "challenge_gatetime"},  // a trial of kind 4 off the top-to-bottom ids
        {true, 0, 0, "challenge_gatetime"},
        {true, 0, 6, "challenge_gatetime"},
        {false, 351, 1, "challenge_gatetime"},  // the top-to-bottom ids count for trials only
        {false, 0, 2, "challenge_timetrick"},
        {false, 0, 3, "challenge_gatetrick"},
        {false, 0, 4, "challenge_distance"},
        {false, 0, 6, "challenge_drop"},
        {false, 0, 5, "challenge_gatetime"},
    };
    for (case_t const& c : cases) {
        game::ChallengeInfo challenge;
        challenge.is_trial_ = c.trial ? 1 : 0;
        challenge.subtype_ = c.id;
        challenge.kind_ = c.kind;
        // The kind is an 8-bit integer, which a stream would print as a character, so it is
        // converted to int for the message.
        EXPECT_EQ(mm::GetChallengeIconName(challenge), c.icon) << c.trial << " " << c.id << " " << int(c.kind);
    }
}

TEST(MinimapShapes, AClosedOutlineIsAFanAroundItsCentroid) {
    std::vector<Vec3<float>> const square = {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}};
    auto const verts = mm::strip_to_triangle_verts(square);
    ASSERT_EQ(verts.size(), 12u);
    // Triangle i joins edge i to the centre. The modulo closes the outline: for i = 3 the edge
    // runs from corner 3 back to corner 0.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(verts[3 * i], square[i]);
        EXPECT_EQ(verts[3 * i + 1], square[(i + 1) % 4]);
        // The centre is the mean of the corners: (0 + 4 + 4 + 0) / 4 = 2 in x and in y, with z
        // staying at 1.
        EXPECT_EQ(verts[3 * i + 2], (Vec3<float>{2, 2, 1}));
    }
    // Two points are the smallest outline accepted. They give the edges 0 to 1 and 1 to 0, so two
    // flat triangles and six vertices; a single point throws.
    EXPECT_EQ(mm::strip_to_triangle_verts(std::vector<Vec3<float>>{{0, 0, 0}, {2, 0, 0}}).size(), 6u);
    EXPECT_THROW((void)mm::strip_to_triangle_verts(std::vector<Vec3<float>>{{0, 0, 0}}), util::exception);
}

TEST(MinimapShapes, ALongLineStripIsDrawnInOverlappingBatchesThatFitTheArrays) {
    using B = mm::line_batch_t;
    struct case_t {
        std::size_t points;
        std::vector<B> batches;
    };
    // Each batch is a first index and a count. The next batch starts on the last point of the one
    // before, otherwise the segment between them would be missing: 119 points give 0 to 117, then
    // 117 to 118. At 235 points the second batch is exactly full (117 + 118), and one more point
    // opens a third at 234.
    case_t const cases[] = {
        {0, {}},
        {1, {{0, 1}}},
        {2, {{0, 2}}},
        {118, {{0, 118}}},
        {119, {{0, 118}, {117, 2}}},
        {235, {{0, 118}, {117, 118}}},
        {236, {{0, 118}, {117, 118}, {234, 2}}},
    };
    for (case_t const& c : cases) {
        auto const batches = mm::LineStripBatches(c.points);
        EXPECT_EQ(batches, c.batches) << c.points;
        for (B const& b : batches)
            EXPECT_LE(b.count, mm::kLineStripBatch);
    }
}

TEST(MinimapCamera, TheRecordsEyeLooksAlongItsAnglesWithItsUpTiltedAQuarterTurn) {
    gm::minimap_camera_t record = DefaultRecord();
    record.pos_ = {300.0f, -200.0f};
    record.radius_ = 5.0f;
    record.fov_ = 40.0f;
    math::Camera const camera = mm::MakeMinimapCamera(kScreen, record);
    Vec3<float> const d = mm::MinimapViewDirection(record.yaw_, record.polar_);
    EXPECT_EQ(camera.eye, (Vec3<float>{300.0f, -200.0f, 1200.0f}));
    // The target lies radius_ away from the eye along the view, here 5 units.
    EXPECT_NEAR(math::length(camera.target - (camera.eye + d * 5.0f)), 0.0f, 1e-3f);
    EXPECT_NEAR(math::length(camera.up), 1.0f, 1e-5f);
    EXPECT_NEAR(math::dot(camera.up, d), 0.0f, 1e-5f);
    EXPECT_GT(camera.up.z, 0.0f);
    // The cross product of the horizontal parts is zero when they are parallel. As up is
    // perpendicular to a view that slopes down and has a positive z, the two also point the same
    // way rather than opposite ways.
    EXPECT_NEAR(camera.up.x * d.y - camera.up.y * d.x, 0.0f, 1e-5f);  // same heading
    EXPECT_EQ(camera.fov, 40.0f);
    EXPECT_EQ(camera.near_far, record.near_far_);
    EXPECT_FLOAT_EQ(camera.viewport.x / camera.viewport.y, 1280.0f / 720.0f);
    Vec2<float> const centre = camera.WorldToScreen(camera.eye + d * 100.0f);
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
}

TEST(MinimapCamera, APickRayMeetsAHorizontalPlaneOnItsLengthenedSegmentOnly) {
    gm::minimap_camera_t record = DefaultRecord();
    math::Camera const down = mm::MakeMinimapCamera(kScreen, record);
    // Taken before polar_ changes below, because the expected hit points belong to the sloping
    // camera.
    Vec3<float> const d = mm::MinimapViewDirection(record.yaw_, record.polar_);
    record.polar_ = 0.5f * 3.14159265f;  // looking level
    math::Camera const level = mm::MakeMinimapCamera(kScreen, record);
    struct case_t {
        char const* what;
        math::Camera const* camera;
        float plane_z;
        bool hit;
    };
    case_t const cases[] = {
        {"the ground below", &down, 0.0f, true},
        {"a plane just below the eye", &down, 1100.0f, true},
        {"a plane behind the eye, on the lengthened segment", &down, 1500.0f, true},
        {"a plane far above the eye", &down, 1.0e6f, false},
        {"far beyond eight times the far plane", &down, -2.0e6f, false},
        {"a ray parallel to the ground", &level, 0.0f, false},
        {"a ray parallel to a plane above", &level, 2000.0f, false},
    };
    for (case_t const& c : cases) {
        // The ray goes through the middle of the screen, so it coincides with the view direction
        // and the expected point can be worked out by hand.
        auto const p = mm::PickMapPlane(*c.camera, 0.5f, 0.5f, c.plane_z);
        ASSERT_EQ(p.has_value(), c.hit) << c.what;
        if (!p)
            continue;
        // d.z is about -0.737, so the ground at 0 gives t of about 1627, and the plane at 1500
        // gives about -407, a point behind the eye. The eye stands at x = y = 0, so d times t is
        // already the position.
        float const t = (c.plane_z - 1200.0f) / d.z;  // along the view from the eye
        EXPECT_NEAR(p->x, d.x * t, 0.5f) << c.what;  // float unprojection over 1.6 km
        EXPECT_NEAR(p->y, d.y * t, 0.5f) << c.what;
        // Compared exactly, unlike x and y: the result carries the plane's own height, not one
        // rounded by the unprojection.
        EXPECT_EQ(p->z, c.plane_z);
    }
}

TEST(MinimapCamera, TheTerrainPickFindsTheGroundUnderTheScreenPoint) {
    // A slope rising to the east, seen through the default map camera over its middle.
    mm::terrain_sampler_t const terrain{
        .height_at = [](Vec2<float> p) { return 100.0f + 0.2f * p.x; },
        .world_min = {-2000.0f, -2000.0f},
        .world_max = {2000.0f, 2000.0f}};
    // The height bounds match the slope: 100 + 0.2 * -2000 = -300 at the west edge and 100 + 0.2 *
    // 2000 = 500 at the east edge.
    game::ns_scene::SceneInfo info;
    info.bounds_.min = {-2000.0f, -2000.0f, -300.0f};
    info.bounds_.max = {2000.0f, 2000.0f, 500.0f};
    auto const to_map = gm::make_wpos_to_mappos({-300.0f, 500.0f}, 0.6f);
    gm::minimap_camera_t record = DefaultRecord();
    record.pos_ = {200.0f, 700.0f};
    math::Camera const camera = mm::MakeMinimapCamera(kScreen, record);
    for (Vec2<float> const screen : {Vec2<float>{0.5f, 0.5f}, Vec2<float>{0.3f, 0.6f}, Vec2<float>{0.7f, 0.35f}}) {
        auto const p = mm::PickTerrainPoint(terrain, info, camera, to_map, screen);
        ASSERT_TRUE(p.has_value());
        EXPECT_FLOAT_EQ(p->z, terrain.height_at({p->x, p->y}));
        // The pick returns a world position, so it has to go through to_map before the camera can
        // project it.
        Vec2<float> const shown = camera.WorldToScreen(to_map(*p));
        // A tolerance of 0.004 is about 5 pixels across and 3 pixels down on this screen.
        EXPECT_NEAR(shown.x, screen.x, 0.004f) << screen.x << " " << screen.y;
        EXPECT_NEAR(shown.y, screen.y, 0.004f) << screen.x << " " << screen.y;
    }
    // Looking level over the terrain, the ray meets none of the three planes.
    record.polar_ = 0.5f * 3.14159265f;
    EXPECT_FALSE(mm::PickTerrainPoint(terrain, info, mm::MakeMinimapCamera(kScreen, record), to_map, {0.5f, 0.5f}));
}

TEST(MinimapCamera, FramingPointsWalksBackFromTheirCentreAndPicksTheNarrowestFittingFov) {
    auto const to_map = gm::make_wpos_to_mappos({0.0f, 500.0f}, 0.6f);
    gm::minimap_camera_t const record = DefaultRecord();
    Vec2<float> const fov_range{15.0f, 75.0f};
    // The walk: 163 steps of 7.373938 up and (-1.806856, -6.508480) across reach the height 1200.
    Vec2<float> const centre{500.0f, -300.0f};
    // Each step is 10 units long, straight back against the default view. Counted from height 0,
    // 162 steps reach about 1194.6 and 163 reach about 1202, the first past 1200. The eye thus
    // ends near (205.5, -1360.9).
    Vec2<float> const walked{centre.x + 163.0f * -1.806856f, centre.y + 163.0f * -6.508480f};
    struct case_t {
        char const* what;
        std::vector<Vec3<float>> points;
        float fov;
    };
    // Every set has its middle at (500, -300), for example (-20000 + 21000) / 2 = 500, so one
    // walked position serves all rows. The last row cannot fit at any width and gets the widest
    // view instead of an error.
    case_t const cases[] = {
        {"one point", {{500.0f, -300.0f, 50.0f}}, 15.0f},
        {"points close together", {{480.0f, -320.0f, 50.0f}, {520.0f, -280.0f, 60.0f}}, 15.0f},
        {"points wider than the widest view", {{-20000.0f, -300.0f, 0.0f}, {21000.0f, -300.0f, 0.0f}}, 75.0f},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        gm::minimap_camera_t const framed = mm::zoom_to_points_by_fov(kScreen, record, fov_range, c.points, to_map);
        EXPECT_NEAR(framed.pos_.x, walked.x, 0.05f);
        EXPECT_NEAR(framed.pos_.y, walked.y, 0.05f);
        // The walk goes slightly past 1200, yet the record keeps its own height; the position
        // takes the result.
        EXPECT_EQ(framed.height_, record.height_);
        EXPECT_EQ(framed.yaw_, record.yaw_);
        EXPECT_FLOAT_EQ(framed.fov_, c.fov);
    }
    // In between: the first of the 60 steps that shows every point inside the frame, and no narrower.
    std::vector<Vec3<float>> const spread = {{200.0f, -600.0f, 40.0f}, {800.0f, 0.0f, 90.0f}};
    gm::minimap_camera_t const framed = mm::zoom_to_points_by_fov(kScreen, record, fov_range, spread, to_map);
    // Strictly inside the range, so the result is neither the narrowest step nor the widest view
    // used when nothing fits, and one step narrower is still a valid width.
    ASSERT_GT(framed.fov_, fov_range.x);
    ASSERT_LT(framed.fov_, fov_range.y);
    // Changes only the field of view of the framed record, then asks for a margin of 5 percent of
    // the screen on each side.
    auto const fits = [&](float fov) {
        gm::minimap_camera_t r = framed;
        r.fov_ = fov;
        math::Camera const camera = mm::MakeMinimapCamera(kScreen, r);
        for (Vec3<float> const& p : spread) {
            Vec2<float> const s = camera.WorldToScreen(to_map(p));
            if (s.x < 0.05f || s.x > 0.95f || s.y < 0.05f || s.y > 0.95f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(fits(framed.fov_));
    // Sixty widths from 15 to 75 lie 60 / 59, about 1.017 degrees, apart. The next narrower one
    // must lose a point.
    EXPECT_FALSE(fits(framed.fov_ - (fov_range.y - fov_range.x) / 59.0f));
    EXPECT_THROW((void)mm::zoom_to_points_by_fov(kScreen, record, fov_range, {}, to_map), util::exception);
}

}  // namespace
