// The avalanche clouds the material pass draws: which front points and trail points show, in which
// order, where their clouds and shadows sit over the ground, and their animation frames.

#include "game_src/render_passes/avalanche_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game_src/renderers/particle_renderer.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_proxy.h"

namespace {

using game::avalanche_sprite_t;
using game::ns_framedata::AvalancheRenderRecord;
using V3 = math::Vec3<float>;

constexpr float kNow = 20.0f;

// Three front points: the first stopped `killed_ago` seconds ago, the second still running, the third
// never started. Each has trail points left 0, 1 and 2.5 seconds ago, listed newest first.
AvalancheRenderRecord ThreePoints(float killed_ago) {
    AvalancheRenderRecord r;
    for (int i = 0; i < 3; ++i) {
        V3 const head{static_cast<float>(i) * 5.0f, 0, 0};
        r.positions.push_back(head);
        r.sources.push_back(head);
        r.velocities.push_back({});
        r.trails.push_back({{.time = kNow, .position = head + V3{0, 1, 0}},
                            {.time = kNow - 1.0f, .position = head + V3{0, 7, 0}},
                            {.time = kNow - 2.5f, .position = head + V3{0, 14, 0}}});
    }
    r.started = {10.0f, 11.0f, std::nullopt};
    r.stopped = {kNow - killed_ago, std::nullopt, std::nullopt};
    return r;
}

TEST(AvalancheGroup, ShowsStartedPointsAndTheirRecentTrailInPointThenTimeOrder) {
    std::vector<avalanche_sprite_t> sprites;
    game::GatherAvalancheSprites(ThreePoints(1.9f), kNow, sprites);
    // Per started point: the trail point a second old, then the point itself; not the one left this
    // very frame nor the one older than two seconds, and nothing of the point not started.
    ASSERT_EQ(sprites.size(), 4u);
    struct want_t {
        std::uint64_t index;
        float time;
        float kill;
    };
    want_t const want[] = {{0, kNow - 1.0f, kNow - 1.9f}, {0, kNow, kNow - 1.9f}, {1, kNow - 1.0f, 1.0e7f},
                           {1, kNow, 1.0e7f}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(sprites[k].index, want[k].index) << k;
        EXPECT_EQ(sprites[k].time, want[k].time) << k;
        EXPECT_FLOAT_EQ(sprites[k].kill, want[k].kill) << k;
        EXPECT_EQ(sprites[k].start, sprites[k].index == 0 ? 10.0f : 11.0f) << k;
    }
    EXPECT_EQ(sprites[1].position, (V3{0, 0, 0}));  // the head at its position
    EXPECT_EQ(sprites[0].position, (V3{0, 7, 0}));

    // Stopped more than two seconds ago: gone with its trail.
    game::GatherAvalancheSprites(ThreePoints(2.1f), kNow, sprites);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].index, 1u);
}

TEST(AvalancheGroup, CloudsSitOverTheGroundAndShadowsNeverSinkIntoIt) {
    // A plane rising 0.5 m per metre eastwards, a cell per metre.
    game::EditorScene scene;
    math::marray_size_t const size{101, 101};
    scene.world_min_ = {0, 0};
    scene.world_max_ = {100, 100};
    scene.grids_.material_idx_ = math::marray<unsigned char>(size, std::vector<unsigned char>(101 * 101, 0));
    scene.grids_.heights_ = math::marray<float>(size, std::vector<float>(101 * 101, 0.0f));
    for (std::int32_t x = 0; x <= 100; ++x)
        for (std::int32_t y = 0; y <= 100; ++y)
            scene.grids_.heights_(x, y) = x < 50 ? 0.0f : 0.5f * static_cast<float>(x - 50);
    game::SceneProxy const terrain = game::MakeSceneProxy(scene, nullptr);

    std::vector<avalanche_sprite_t> sprites(2);
    sprites[0].position = {20.5f, 50.25f, 1.0f};  // on the level
    sprites[1].position = {80.5f, 50.25f, 16.0f};  // on the slope
    game::SampleAvalancheGround(terrain, sprites);
    EXPECT_NEAR(sprites[0].ground_height, 0.0f, 1e-5f);
    EXPECT_NEAR(sprites[0].ground_normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(sprites[1].ground_height, 15.25f, 1e-4f);
    V3 const slope = V3{-0.5f, 0.0f, 1.0f} / std::sqrt(1.25f);
    EXPECT_NEAR(sprites[1].ground_normal.x, slope.x, 1e-4f);
    EXPECT_NEAR(sprites[1].ground_normal.y, 0.0f, 1e-4f);
    EXPECT_NEAR(sprites[1].ground_normal.z, slope.z, 1e-4f);

    // A low sun would push the shadow under the snow: it stays half a metre above it.
    V3 const high_sun{0, 0, 1};
    V3 const low_sun = V3{0, -1, 1.2f} / std::sqrt(2.44f);
    EXPECT_EQ(game::AvalancheCloudCentre(sprites[0], high_sun, false), (V3{20.5f, 50.25f, 2.5f}));
    V3 const shadow = game::AvalancheCloudCentre(sprites[0], high_sun, true);
    EXPECT_NEAR(shadow.z, 0.5f, 1e-6f);  // 1 + 1.5 - 2 is under the 0.5 floor
    V3 const away = game::AvalancheCloudCentre(sprites[0], low_sun, true);
    EXPECT_NEAR(away.y, 50.25f + 2.0f / std::sqrt(2.44f), 1e-5f);  // away from the sun
    EXPECT_GE(away.z, sprites[0].ground_height + 0.5f);
}

TEST(AvalancheGroup, AnimationFramesWrapRoundTheSixteenCellAtlas) {
    struct row_t {
        float a;
        math::Vec2<float> corner0, corner1;
        float t;
    };
    row_t const rows[] = {
        {17.4f, {0.25f, 0.0f}, {0.5f, 0.0f}, 0.4f},   // cells 1 and 2, past one turn
        {15.5f, {0.75f, 0.75f}, {0.0f, 0.0f}, 0.5f},  // the last cell blends into the first
        {6.0f, {0.5f, 0.25f}, {0.5f, 0.25f}, 0.0f},
    };
    for (row_t const& r : rows) {
        game::atlas_frames_t const f = game::AvalancheAtlasFrames(r.a);
        EXPECT_EQ(f.corner0, r.corner0) << r.a;
        EXPECT_EQ(f.corner1, r.corner1) << r.a;
        EXPECT_NEAR(f.t, r.t, 1e-5f) << r.a;
    }
    // A head runs through the atlas with the clock; a trail point by its age; each point its own offset.
    avalanche_sprite_t head{.time = kNow, .index = 1};
    EXPECT_NEAR(game::AvalancheAnimation(head, kNow), kNow * 35.0f + 41.123f, 1e-3f);
    avalanche_sprite_t trail{.time = kNow - 0.5f, .index = 0};
    EXPECT_NEAR(game::AvalancheAnimation(trail, kNow), 1.0f, 1e-5f);
}

}  // namespace
