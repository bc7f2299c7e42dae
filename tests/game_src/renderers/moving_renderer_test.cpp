// The moving renderer's birds: what the placed items and the mountain's cables and area give, where
// the ground birds sit, and the frame's bird instances with their wing phases and tints.

#include "game_src/renderers/moving_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game_src/renderers/loaded_models.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::BirdFollowingPlayer;
using game::ns_entitydata::BirdGround;
using game::ns_entitydata::BirdSwarm;
using game::ns_framedata::MovingRenderData;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using S = EGameItemSub;

// A square of `side` metres, one cell per metre, whose ground rises 0.1 m per metre northwards.
struct terrain_t {
    game::EditorScene editor;
    game::ns_scene::SceneInfo info;

    explicit terrain_t(float side = 200.0f) {
        auto const n = static_cast<std::int32_t>(side) + 1;
        math::marray_size_t const size{n, n};
        editor.world_min_ = {0, 0};
        editor.world_max_ = {side, side};
        editor.grids_.material_idx_ = math::marray<unsigned char>(size, std::vector<unsigned char>(n * n, 0));
        editor.grids_.heights_ = math::marray<float>(size, std::vector<float>(n * n, 0.0f));
        for (std::int32_t x = 0; x < n; ++x)
            for (std::int32_t y = 0; y < n; ++y)
                editor.grids_.heights_(x, y) = 0.1f * static_cast<float>(y);
    }
    game::SceneProxy proxy() const { return game::MakeSceneProxy(editor, &info); }
    // A cable entered in the grid the way the scene info builder does: under the cells of its points.
    void AddCable(std::vector<V3> const& line) {
        for (V3 const& p : line) {
            auto& list = info.cable_grid_[{static_cast<std::int32_t>(std::lround(p.x)),
                                           static_cast<std::int32_t>(std::lround(p.y))}];
            if (std::find(list.begin(), list.end(), line) == list.end())
                list.push_back(line);
        }
    }
};

game::GameItem Item(EGameItemSub sub, V3 at, float scale = 1.0f) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = at;
    item.scale_ = {scale, scale, scale};
    return item;
}

// The distance from p to the segment a..b.
float DistanceToSegment(V3 p, V3 a, V3 b) {
    V3 const ab = b - a;
    float const t = std::clamp(math::dot(p - a, ab) / math::length_sq(ab), 0.0f, 1.0f);
    return math::length(p - (a + ab * t));
}

// The baked sliders and rollers load side by side into the shared buffer, the same on every load.
TEST(MovingRenderer, ModelsLoadIntoTheSameBufferEveryTime) {
    game::MovingRenderer first;
    game::MovingRenderer second;
    test::LoadedModels a(first);
    test::LoadedModels b(second);
    test::ExpectSameBuffer(a.vnf(), b.vnf());
}

TEST(MovingRenderer, ASwarmHasTenBirdsPerUnitOfItsMeanScaleAndNeverFewerThanTen) {
    struct row_t {
        V3 scale;
        std::uint32_t birds;
    };
    row_t const rows[] = {
        {{0.5f, 0.5f, 0.5f}, 10}, {{1, 1, 1}, 10}, {{2.4f, 2.4f, 2.4f}, 24}, {{1.2f, 3.6f, 2.4f}, 24}, {{1.5f, 1.5f, 1.6f}, 15},
    };
    terrain_t t;
    for (row_t const& r : rows) {
        game::GameItem item = Item(S::Moving_BirdSwarm, {50, 60, 0});
        item.scale_ = r.scale;
        BirdSwarm const swarm = game::MakeBirdSwarm(item, t.proxy());
        EXPECT_EQ(swarm.bird_count_, r.birds) << r.scale.x << " " << r.scale.y << " " << r.scale.z;
        // 20 to 30 m above the ground at the item, heading level.
        EXPECT_GE(swarm.height_above_ground_, 20.0f);
        EXPECT_LT(swarm.height_above_ground_, 30.0f);
        EXPECT_NEAR(swarm.position_.z, 6.0f + swarm.height_above_ground_, 1e-4f);
        EXPECT_NEAR(math::length(swarm.heading_), 1.0f, 1e-5f);

        // Drawn: one instance of the bird mesh per bird, within 10 m across and 2 m up or down.
        game::Entity entity;
        entity.id_ = 77;
        entity.subtype_ = S::Moving_BirdSwarm;
        entity.data_ = std::make_unique<BirdSwarm>(swarm);
        MovingRenderData data;
        game::AppendBirdInstances(entity, 12.5f, data);
        ASSERT_EQ(data.birds.size(), r.birds);
        ASSERT_EQ(data.wing_phase.size(), r.birds);
        ASSERT_EQ(data.tints.size(), r.birds);
        for (std::size_t k = 0; k < r.birds; ++k) {
            math::Mat4 const& m = data.birds.models[k];  // transposed: the translation in the last row
            V3 const at{m.m[12], m.m[13], m.m[14]};
            float const across = math::length(V2{at.x - swarm.position_.x, at.y - swarm.position_.y});
            EXPECT_GE(across, 2.0f - 1e-4f);
            EXPECT_LE(across, 10.0f + 1e-4f);
            EXPECT_LE(std::abs(at.z - swarm.position_.z), 2.0f + 1e-4f);
            EXPECT_GE(data.wing_phase[k], 0.0f);
            EXPECT_LE(data.wing_phase[k], 2.0f);
            for (float c : {data.tints[k].x, data.tints[k].y, data.tints[k].z}) {
                EXPECT_GE(c, 0.0f);
                EXPECT_LE(c, 0.01f);
            }
        }
    }
}

TEST(MovingRenderer, AGroundBirdPerchesOnACableWithinSevenCellsAndElseSitsOnTheTerrain) {
    struct row_t {
        char const* what;
        float cable_x;  // a north-south cable 40 m long, 6 m above the ground
        bool perched;
    };
    row_t const rows[] = {
        {"cable 5 m away", 105.0f, true},
        {"cable 7 m away, in the last cell searched", 107.0f, true},
        {"cable 8 m away", 108.0f, false},
        {"no cable", -1.0f, false},
    };
    for (row_t const& r : rows) {
        terrain_t t;
        std::vector<V3> const cable{{r.cable_x, 80, 14}, {r.cable_x, 100, 16}, {r.cable_x, 120, 18}};
        if (r.cable_x > 0.0f)
            t.AddCable(cable);
        for (std::uint64_t seed : {1ull, 999ull, 123456789ull}) {
            BirdGround const bird = game::PlaceGroundBird(seed, {100, 100}, &t.info, t.proxy());
            EXPECT_EQ(bird.on_ground_ == 0, r.perched) << r.what;
            EXPECT_EQ(bird.flying_, 0);
            EXPECT_NEAR(math::length(bird.direction_), 1.0f, 1e-5f);
            EXPECT_EQ(bird.direction_.z, 0.0f);
            if (r.perched) {
                float const off = std::min(DistanceToSegment(bird.position_, cable[0], cable[1]),
                                           DistanceToSegment(bird.position_, cable[1], cable[2]));
                EXPECT_LT(off, 1e-3f) << r.what;
            } else {
                EXPECT_EQ(bird.position_, (V3{100, 100, 10})) << r.what;
            }
        }
    }
    // Without a scene info every bird sits on the ground.
    terrain_t t;
    EXPECT_EQ(game::PlaceGroundBird(5, {30, 40}, nullptr, t.proxy()).position_, (V3{30, 40, 4}));
}

TEST(MovingRenderer, PlacedBirdItemsMakeOneBodyEachAndOtherMovingItemsNone) {
    terrain_t t;
    game::EntityTree tree(0.0f, 0.0f, 200.0f, 200.0f);
    std::vector<game::GameItem> const items = {
        Item(S::Moving_BirdGround, {20, 30, 3}),
        Item(S::Moving_SnowPebble, {40, 40, 4}),
        Item(S::Moving_BirdFollowingPlayer, {60, 50, 5}),
        Item(S::Moving_TriggerZone, {70, 70, 7}),
        Item(S::Moving_BirdSwarm, {80, 90, 9}),
    };
    std::vector<std::uint32_t> const ids = game::AddBirdItemBodies(items, &t.info, t.proxy(), tree);
    ASSERT_EQ(ids.size(), 3u);
    struct want_t {
        EGameItemSub sub;
        float half;  // of the box
    };
    want_t const want[] = {{S::Moving_BirdGround, 2.0f}, {S::Moving_BirdFollowingPlayer, 2.0f}, {S::Moving_BirdSwarm, 20.0f}};
    for (std::size_t k = 0; k < ids.size(); ++k) {
        game::Entity const& e = tree.entity(ids[k]);
        EXPECT_EQ(e.subtype_, want[k].sub);
        EXPECT_NEAR(e.box_.max.x - e.box_.min.x, 2.0f * want[k].half, 1e-4f);
        EXPECT_NEAR(e.box_.max.z - e.box_.min.z, 2.0f * want[k].half, 1e-4f);
    }
    auto const& ground = dynamic_cast<BirdGround const&>(*tree.entity(ids[0]).data_);
    EXPECT_EQ(ground.on_ground_, 1);
    EXPECT_EQ(ground.position_, (V3{20, 30, 3}));
    auto const& follower = dynamic_cast<BirdFollowingPlayer const&>(*tree.entity(ids[1]).data_);
    EXPECT_GE(follower.position_.z, 15.0f);  // 10 to 30 m above the item
    EXPECT_LT(follower.position_.z, 35.0f);
    EXPECT_GE(follower.pitch_, 3.14159265f / 3.0f);  // level give or take 30 degrees
    EXPECT_LT(follower.pitch_, 2.0f * 3.14159265f / 3.0f);
    EXPECT_EQ(follower.wanted_heading_, follower.heading_);
    auto const& swarm = dynamic_cast<BirdSwarm const&>(*tree.entity(ids[2]).data_);
    EXPECT_EQ(swarm.position_.x, 80.0f);
    EXPECT_EQ(swarm.direction_, (V3{0, 1, 0}));
}

TEST(MovingRenderer, BirdsOfTheirOwnPerchOnlyOnCablesAndOneFollowsPerTwentyThousandSquareMetres) {
    // A lift 120 m long, its cable in the grid: about one bird per 12 m, all on the cable.
    terrain_t t;
    game::ns_sceneinfo_types::LiftInfo lift;
    lift.linear_curve_ = {{100, 40, 10}, {100, 160, 30}};
    for (int k = 0; k <= 12; ++k)
        lift.smooth_curve_.push_back({100, 40.0f + 10.0f * static_cast<float>(k), 10.0f + 1.6667f * static_cast<float>(k)});
    t.info.lifts_.push_back(lift);
    t.AddCable(lift.smooth_curve_);
    // A power line far from every cable of the grid: its birds find no wire and are dropped.
    game::ns_sceneinfo_types::LiftInfo power;
    power.smooth_curve_ = {{20, 20, 10}, {20, 180, 10}};
    t.info.powerlines_.push_back(power);

    std::vector<game::pending_entity_t> const birds = game::MakeAmbientBirds(&t.info, t.proxy());
    std::size_t ground = 0, following = 0;
    for (game::pending_entity_t const& b : birds) {
        if (b.subtype_ == S::Moving_BirdGround) {
            ++ground;
            auto const& bird = dynamic_cast<BirdGround const&>(*b.data_);
            EXPECT_EQ(bird.on_ground_, 0);
            EXPECT_NEAR(bird.position_.x, 100.0f, 1e-4f);
            EXPECT_GE(bird.position_.y, 40.0f);
            EXPECT_LE(bird.position_.y, 160.0f);
        } else {
            ASSERT_EQ(b.subtype_, S::Moving_BirdFollowingPlayer);
            ++following;
            auto const& bird = dynamic_cast<BirdFollowingPlayer const&>(*b.data_);
            // Inside the middle 95 % of the 200 m square, 10 to 30 m above its ground.
            EXPECT_GE(bird.position_.x, 5.0f);
            EXPECT_LE(bird.position_.x, 195.0f);
            float const above = bird.position_.z - 0.1f * bird.position_.y;
            EXPECT_GE(above, 10.0f - 1e-3f);
            EXPECT_LE(above, 30.0f + 1e-3f);
        }
    }
    EXPECT_EQ(ground, 10u);
    EXPECT_EQ(following, 2u);  // 40,000 square metres

    // 90 m square: 8,100 square metres round to no following bird; no scene info, no cable birds.
    terrain_t small(90.0f);
    EXPECT_TRUE(game::MakeAmbientBirds(nullptr, small.proxy()).empty());
}

TEST(MovingRenderer, ARestingBirdBarelyMovesItsWingsAndAFlyingOneFlaps) {
    auto phases = [](std::uint8_t flying) {
        game::Entity entity;
        entity.id_ = 5;
        entity.subtype_ = S::Moving_BirdGround;
        BirdGround bird;
        bird.position_ = {10, 20, 30};
        bird.direction_ = {1, 0, 0};
        bird.flying_ = flying;
        entity.data_ = std::make_unique<BirdGround>(bird);
        std::vector<float> out;
        for (float time : {40.0f, 40.1f}) {
            MovingRenderData data;
            game::AppendBirdInstances(entity, time, data);
            EXPECT_EQ(data.birds.size(), 1u);
            // Facing its heading: the mesh's beak (-y) turned onto +x, so its y axis onto -x.
            math::Mat4 const& m = data.birds.models[0];  // transposed: row 1 is the y axis's image
            EXPECT_NEAR(m.m[12], 10.0f, 1e-4f);
            EXPECT_NEAR(m.m[14], 30.0f, 1e-4f);
            EXPECT_NEAR(m.m[4], -1.0f, 1e-5f);
            EXPECT_NEAR(m.m[5], 0.0f, 1e-5f);
            out.push_back(data.wing_phase[0]);
        }
        return out;
    };
    std::vector<float> const resting = phases(0);
    EXPECT_NEAR(resting[0], std::sin(40.0f * 0.05f) + 1.0f, 1e-5f);
    EXPECT_LT(std::abs(resting[1] - resting[0]), 0.01f);
    std::vector<float> const flying = phases(1);
    EXPECT_GT(std::abs(flying[1] - flying[0]), 0.05f);
}

}  // namespace
