#include "game_src/scene/scene_proxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_src/scene/editor_scene.h"

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

// A scene of w x h cells over (0, 0)..(extent.x, extent.y) whose heights come from `f` (world x, y).
template <typename F>
game::EditorScene scene_of(std::int32_t w, std::int32_t h, V2 extent, F&& f) {
    game::SceneGrids grids(w, h);
    for (std::int32_t j = 0; j < h; ++j) {
        for (std::int32_t i = 0; i < w; ++i)
            grids.heights_(i, j) = f(extent.x * i / (w - 1), extent.y * j / (h - 1));
    }
    return game::EditorScene({}, {0, 0}, extent, std::move(grids), {1, 0});
}

TEST(SceneProxy, MadeFromTheEditorScene) {
    game::EditorScene e = scene_of(11, 21, {100, 400}, [](float, float) { return 0.0f; });
    e.sun_polar_ = {1, std::numbers::pi_v<float> / 2};  // towards +y, 45 degrees up
    game::SceneProxy const p = game::MakeSceneProxy(e, nullptr);
    EXPECT_EQ(p.made_, 1);
    EXPECT_EQ(p.items_, &e.items_);
    EXPECT_EQ(p.cell_size_, (V2{100.0f / 11, 400.0f / 21}));
    EXPECT_EQ(p.outer_min_, (V2{-50, -200}));
    EXPECT_EQ(p.outer_max_, (V2{150, 600}));
    EXPECT_NEAR(p.sun_dir_.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(p.sun_dir_.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(p.shadow_dir_.y, -1.0f, 1e-6f);
    EXPECT_EQ(p.skimarks_rect_, e.skimarks_bounds_);
}

TEST(SceneProxy, ASunStraightOverheadCastsNoShadowDirection) {
    game::EditorScene e = scene_of(4, 4, {10, 10}, [](float, float) { return 0.0f; });
    e.sun_polar_ = {0, 0};
    game::SceneProxy const p = game::MakeSceneProxy(e, nullptr);
    EXPECT_EQ(p.sun_dir_, (V3{0, 0, 1}));
    EXPECT_FALSE(std::isnan(p.shadow_dir_.x) || std::isnan(p.shadow_dir_.y));
    EXPECT_EQ(p.shadow_dir_, (V3{0, 0, 0}));
}

TEST(SceneProxy, NormalAndSlopeDirection) {
    game::EditorScene const plane = scene_of(41, 41, {40, 40}, [](float x, float) { return 0.5f * x; });
    game::SceneProxy const p = game::MakeSceneProxy(plane, nullptr);
    // The three nearest cells: two of them one cell apart in x, tilting the normal against the slope.
    V3 const n = p.GetNormal(20.5f, 20);
    EXPECT_LT(n.x, -0.3f);
    EXPECT_NEAR(math::length(n), 1.0f, 1e-6f);
    // Where both lower samples fall into one cell, the x slope is not seen at all.
    EXPECT_EQ(p.GetNormal(20, 20).x, 0.0f);
    V2 const down = p.GetSlopeDirection({20, 20});
    EXPECT_NEAR(down.x, -1.0f, 1e-5f);
    EXPECT_NEAR(down.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p.GetGroundPoint({12.5f, 3}).z, 6.25f);

    game::EditorScene const flat = scene_of(41, 41, {40, 40}, [](float, float) { return 7.0f; });
    game::SceneProxy const f = game::MakeSceneProxy(flat, nullptr);
    EXPECT_EQ(f.GetSlopeDirection({20, 20}), (V2{0, 1}));
    EXPECT_EQ(f.GetNormal(20, 20), (V3{0, 0, 1}));
}

// A wall of terrain 50 m high and 20 m thick across x = `wall`, on a grid of `cell` metres.
game::EditorScene wall_scene(float cell, float wall) {
    auto const n = static_cast<std::int32_t>(400.0f / cell) + 1;
    return scene_of(n, n, {400, 400},
                    [&](float x, float) { return std::fabs(x - wall) < 10.0f ? 50.0f : 0.0f; });
}

TEST(SceneProxy, LineOcclusionMarchesInMetresWhateverTheCellSize) {
    struct case_t {
        char const* what;
        V3 from;
        V3 to;
        bool occluded;
    };
    case_t const cases[] = {
        {"a low line through the wall", {100, 200, 10}, {300, 200, 10}, true},
        {"a high line over the wall", {100, 200, 60}, {300, 200, 60}, false},
        {"a line ending before the wall", {100, 200, 10}, {180, 200, 10}, false},
        {"a line from beyond the wall back towards it", {300, 200, 10}, {150, 200, 10}, true},
    };
    // On 1 m cells the march of the grid coordinates and of metres agree; on 4 m cells a march in
    // grid units would stop at a quarter of the line, before the wall.
    for (float cell : {1.0f, 4.0f, 0.5f}) {
        game::EditorScene const e = wall_scene(cell, 200);
        game::SceneProxy const p = game::MakeSceneProxy(e, nullptr);
        for (case_t const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", cells of " << cell << " m");
            EXPECT_EQ(p.IsLineOccluded(c.to, c.from), c.occluded);
        }
    }
}

TEST(SceneProxy, LineOcclusionSkipsTheOuterRingsAndZeroLengths) {
    game::EditorScene e = scene_of(101, 101, {100, 100}, [](float, float) { return 0.0f; });
    for (std::int32_t j = 0; j < 101; ++j) {
        e.grids_.heights_(0, j) = 50;
        e.grids_.heights_(1, j) = 50;
        e.grids_.heights_(50, j) = 50;
    }
    game::SceneProxy const p = game::MakeSceneProxy(e, nullptr);
    // Starting on the two outer rings: those samples are skipped.
    EXPECT_FALSE(p.IsLineOccluded({30, 50, 10}, {0, 50, 10}));
    // A line of length 0 samples its start ten times.
    EXPECT_TRUE(p.IsLineOccluded({50, 50, 10}, {50, 50, 10}));
    EXPECT_FALSE(p.IsLineOccluded({40, 50, 10}, {40, 50, 10}));
    // Non-finite ends occlude nothing.
    EXPECT_FALSE(p.IsLineOccluded({INFINITY, 50, 10}, {40, 50, 10}));
}

// A finite line longer than a 64-bit count of metres (lengths up to about 1.8e19 m square without
// overflowing) still samples 20 times, the first at its start: from inside the raised column it is
// occluded, from beside it not.
TEST(SceneProxy, AnyFiniteLineIsSampledTwentyTimes) {
    game::EditorScene e = scene_of(101, 101, {100, 100}, [](float, float) { return 0.0f; });
    for (std::int32_t j = 0; j < 101; ++j)
        e.grids_.heights_(50, j) = 50;
    game::SceneProxy const p = game::MakeSceneProxy(e, nullptr);
    for (float const far : {1e19f, 1.8e19f}) {
        SCOPED_TRACE(far);
        EXPECT_TRUE(p.IsLineOccluded({far, 50, 10}, {50, 50, 10}));
        EXPECT_FALSE(p.IsLineOccluded({far, 50, 10}, {40, 50, 10}));
    }
}

}  // namespace
