// A running avalanche: its front spreads along the start line, flows down the fall line leaving a
// trail, pushes what it meets through capsules between its points while they are fast, keeps its
// box around them, and comes to rest on the level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_state.h"
#include "game_src/world/snow_slide_data.h"
#include "game_src/world/tree_data.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"
#include "../session_fixture.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::AvalancheData;
using V3 = math::Vec3<float>;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kKmh = 1.0f / 3.6f;

// A 200 m square, a cell per metre, falling `slope` metres per metre toward -x down to x = 60 and
// level below that.
struct world_t {
    test::SessionFixture s;
    float slope = 0.0f;
    std::uint32_t id = 0;

    explicit world_t(float slope_) : slope(slope_) {
        auto& d = s.immortal();
        auto scene = std::make_unique<game::EditorScene>();
        math::marray_size_t const size{201, 201};
        scene->world_min_ = {0, 0};
        scene->world_max_ = {200, 200};
        scene->grids_.material_idx_ = math::marray<unsigned char>(size, std::vector<unsigned char>(201 * 201, 0));
        scene->grids_.heights_ = math::marray<float>(size, std::vector<float>(201 * 201, 0.0f));
        for (std::int32_t x = 0; x <= 200; ++x)
            for (std::int32_t y = 0; y <= 200; ++y)
                scene->grids_.heights_(x, y) = Ground(static_cast<float>(x));
        d.editor_scene_ = std::move(scene);
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        info->bounds_ = math::box_from_min_max({0, 0, 0}, {200, 200, 200});
        d.scene_info_ = std::move(info);
        d.players_[0].center_ = {10, 10, Ground(10)};  // far from everything
    }
    float Ground(float x) const { return slope * (std::max(x, 60.0f) - 60.0f); }
    game::EntityTree& tree() { return *s.immortal().entity_tree_; }
    AvalancheData& data() { return dynamic_cast<AvalancheData&>(*tree().entity(id).data_); }
    game::Entity& entity() { return tree().entity(id); }

    // An armed avalanche whose start line runs along y at x, 1 m above the ground, `n` points 5 m
    // apart from y = 90, with one trigger sphere of 10 m around its middle.
    void AddAvalanche(float x, std::size_t n) {
        auto d = std::make_unique<AvalancheData>();
        for (std::size_t i = 0; i < n; ++i)
            d->sources.push_back({x, 90.0f + 5.0f * static_cast<float>(i), Ground(x) + 1.0f});
        d->front = d->sources;
        d->triggers = {{.centre = (d->sources.front() + d->sources.back()) * 0.5f, .radius = 10.0f}};
        id = tree().AddBody(EGameItemSub::Particles_AvalancheProxy0, math::make_bounds_sphere(d->sources));
        tree().entity(id).data_ = std::move(d);
    }
    // Running by hand: every point started at `started` with the velocity given.
    void SetRunning(std::vector<V3> const& points, std::vector<V3> const& velocities, float started) {
        AvalancheData& a = data();
        a.sources = a.front = points;
        a.velocities.clear();
        for (V3 const& v : velocities)
            a.velocities.push_back({.direction = v / math::length(v), .speed = math::length(v)});
        a.started.assign(points.size(), started);
        a.stopped.assign(points.size(), std::nullopt);
        a.trails.assign(points.size(), {});
        a.state = AvalancheData::kRunning;
    }
    void Trigger(float time, V3 rider) {
        s.immortal().players_[0].center_ = rider;
        Update(time);
        s.immortal().players_[0].center_ = {10, 10, Ground(10)};
    }
    void Update(float time) {
        auto frame = s.Frame(time, kStep);
        game::UpdateAvalanche(frame->mutator.entity_tree_.entity(id), frame->info, frame->mutator);
    }
    // Updates every step from `from` (exclusive) to `to` (inclusive), calling `each` after each one.
    void Run(float from, float to, auto&& each) {
        for (int k = 1;; ++k) {
            float const t = from + static_cast<float>(k) * kStep;
            if (t > to + 1e-4f)
                return;
            Update(t);
            each(t);
        }
    }
    void Run(float from, float to) {
        Run(from, to, [](float) {});
    }
};

TEST(RunningAvalanche, FlowsDownTheFallLineLeavingATrailAndPushingWithItsCapsules) {
    world_t w(0.6f);
    w.AddAvalanche(150.0f, 5);
    w.Trigger(1.0f, {152, 100, w.Ground(152) + 1.0f});
    AvalancheData const& a = w.data();
    ASSERT_EQ(a.state, AvalancheData::kRunning);
    w.Run(1.0f, 4.0f);

    ASSERT_EQ(a.front.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(a.started[i].has_value()) << i;
        EXPECT_FALSE(a.stopped[i].has_value()) << i;
        V3 const p = a.front[i];
        EXPECT_LT(p.x, 125.0f) << i;                                   // well down the slope
        EXPECT_NEAR(p.y, 90.0f + 5.0f * static_cast<float>(i), 0.5f) << i;  // straight down the fall line
        EXPECT_NEAR(p.z, w.Ground(p.x) + 1.0f, 0.05f) << i;            // riding a metre above the snow
        EXPECT_GT(a.velocities[i].speed, 50.0f * kKmh) << i;           // faster than it started
        EXPECT_LT(a.velocities[i].direction.x, -0.8f) << i;
    }

    // The trail starts where the point started and drops a sample every 6.3 to 7.7 metres.
    std::vector<game::ns_entitydata::avalanche_trail_sample_t> const& trail = a.trails[2];
    ASSERT_GE(trail.size(), 4u);
    EXPECT_EQ(trail[0].time, 1.0f);
    EXPECT_EQ(trail[0].position, a.sources[2]);
    for (std::size_t k = 1; k < trail.size(); ++k) {
        EXPECT_GT(trail[k].time, trail[k - 1].time) << k;
        float const gap = math::length(trail[k].position - trail[k - 1].position);
        EXPECT_GT(gap, 6.3f) << k;
        EXPECT_LT(gap, 7.7f + 40.0f * kStep) << k;  // the first update past the spacing
    }

    // A capsule between each pair of neighbours, moving with them.
    game::Entity const& e = w.entity();
    ASSERT_EQ(e.shapes_.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        auto const* c = std::get_if<math::Capsule>(&e.shapes_[i].geometry);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->a, a.front[i]);
        EXPECT_EQ(c->b, a.front[i + 1]);
        EXPECT_EQ(c->radius, 1.5f);
        EXPECT_GT(e.shapes_[i].speed, 30.0f * kKmh);
        EXPECT_LT(e.shapes_[i].direction.x, -0.8f);
    }

    // The box: the points' bounds grown by a tenth about their centre.
    math::BoundingBox const tight = math::make_bounds_sphere(a.front);
    V3 const grow = (tight.max - tight.min) * 0.05f;
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR((&e.box_.min.x)[axis], (&tight.min.x)[axis] - (&grow.x)[axis], 1e-3f) << axis;
        EXPECT_NEAR((&e.box_.max.x)[axis], (&tight.max.x)[axis] + (&grow.x)[axis], 1e-3f) << axis;
    }
}

TEST(RunningAvalanche, SpreadsFromThePointNearestTheRiderOneNeighbourAtATime) {
    world_t w(0.6f);
    w.AddAvalanche(150.0f, 5);
    w.Trigger(1.0f, {151, 101, w.Ground(151) + 1.0f});  // next to the third point
    AvalancheData const& a = w.data();
    w.Run(1.0f, 1.5f);
    for (std::size_t i = 0; i < 5; ++i)
        ASSERT_TRUE(a.started[i].has_value()) << i;
    EXPECT_EQ(*a.started[2], 1.0f);
    // One update after 0.1 s have passed, then the outer ones one update after that again.
    EXPECT_EQ(*a.started[1], *a.started[3]);
    EXPECT_GT(*a.started[1] - 1.0f, 0.1f);
    EXPECT_LE(*a.started[1] - 1.0f, 0.1f + kStep + 1e-4f);
    EXPECT_EQ(*a.started[0], *a.started[4]);
    EXPECT_GT(*a.started[0] - *a.started[1], 0.1f);
    EXPECT_LE(*a.started[0] - *a.started[1], 0.1f + kStep + 1e-4f);
    // A point starts with its neighbour's motion and leaves its first trail sample at once.
    EXPECT_FALSE(a.trails[0].empty());
    EXPECT_NEAR(a.trails[0][0].time, *a.started[0] + kStep, 1e-4f);
}

TEST(RunningAvalanche, ASlowPointStopsOnlyAfterTwoAndAHalfSecondsThenCreepsOnEverSlower) {
    world_t w(0.0f);
    w.AddAvalanche(100.0f, 1);
    w.SetRunning({{100, 100, 1}}, {{6, 0, 0}}, 0.0f);  // 21.6 km/h on the level
    AvalancheData const& a = w.data();
    w.Run(0.0f, 2.0f);
    EXPECT_LT(a.velocities[0].speed, 30.0f * kKmh);
    EXPECT_FALSE(a.stopped[0].has_value());
    float stopped_at = -1.0f;
    w.Run(2.0f, 2.6f, [&](float t) {
        if (a.stopped[0] && stopped_at < 0.0f)
            stopped_at = t;
    });
    ASSERT_TRUE(a.stopped[0].has_value());
    EXPECT_EQ(*a.stopped[0], stopped_at);
    EXPECT_GT(stopped_at, 2.5f);
    EXPECT_LE(stopped_at, 2.5f + kStep + 1e-4f);

    float const speed = a.velocities[0].speed;
    V3 const before = a.front[0];
    w.Run(2.6f, 3.6f);
    EXPECT_LT(a.velocities[0].speed, speed * 0.5f);
    EXPECT_GT(a.velocities[0].speed, 0.0f);
    EXPECT_GT(a.front[0].x, before.x);
    EXPECT_EQ(*a.stopped[0], stopped_at);
}

TEST(RunningAvalanche, NeighboursMakeACapsuleOnlyFasterThan30Kmh) {
    struct row_t {
        char const* what;
        V3 second;
        float kmh;
        std::size_t capsules;
    };
    row_t const rows[] = {
        {"29 km/h", {100, 104, 1}, 29.0f, 0},
        {"31 km/h", {100, 104, 1}, 31.0f, 1},
        {"31 km/h on one spot", {100, 100, 1}, 31.0f, 1},
    };
    for (row_t const& r : rows) {
        world_t w(0.0f);
        w.AddAvalanche(100.0f, 2);
        V3 const v{r.kmh * kKmh, 0, 0};
        w.SetRunning({{100, 100, 1}, r.second}, {v, v}, 0.0f);
        w.Update(0.5f);
        AvalancheData const& a = w.data();
        game::Entity const& e = w.entity();
        ASSERT_EQ(e.shapes_.size(), r.capsules) << r.what;
        if (r.capsules == 0)
            continue;
        auto const* c = std::get_if<math::Capsule>(&e.shapes_[0].geometry);
        ASSERT_NE(c, nullptr) << r.what;
        EXPECT_EQ(c->a, a.front[0]) << r.what;
        V3 const drop = a.front[1] == a.front[0] ? V3{0, 0, 0.075f} : V3{};
        EXPECT_EQ(c->b, a.front[1] - drop) << r.what;
        EXPECT_NEAR(e.shapes_[0].speed, a.velocities[0].speed, 1e-4f) << r.what;
        EXPECT_NEAR(e.shapes_[0].direction.x, 1.0f, 1e-4f) << r.what;
    }
}

TEST(RunningAvalanche, FellsATreeInItsPathAndComesToRestOnTheLevel) {
    world_t w(0.6f);
    w.AddAvalanche(150.0f, 3);
    V3 const at{110, 95, w.Ground(110)};
    std::uint32_t const tree =
        w.tree().AddBody(EGameItemSub::Tree_Gran_Tall0, math::box_from_min_max(at - V3{2, 2, 0}, at + V3{2, 2, 10}));
    {
        auto t = std::make_unique<game::ns_entitydata::Tree>();
        t->subtype_ = EGameItemSub::Tree_Gran_Tall0;
        t->position_ = at;
        t->scale_ = 1.0f;
        t->rest_base_ = t->current_base_ = at;
        t->rest_top_ = t->current_top_ = at + V3{0, 0, 10};
        w.tree().entity(tree).data_ = std::move(t);
        w.tree().entity(tree).shapes_.push_back({.geometry = math::Capsule{at, at + V3{0, 0, 10}, 0.5f}});
    }
    auto const& fallen = dynamic_cast<game::ns_entitydata::Tree const&>(*w.tree().entity(tree).data_).fallen_;
    w.Trigger(1.0f, {150, 95, w.Ground(150) + 1.0f});
    bool pushed_at_speed = false;
    w.Run(1.0f, 40.0f, [&](float t) {
        auto frame = w.s.Frame(t, kStep);
        game::UpdateTree(frame->mutator.entity_tree_.entity(tree), frame->info, frame->mutator);
        pushed_at_speed = pushed_at_speed || (fallen != 0 && !w.entity().shapes_.empty());
    });
    EXPECT_TRUE(pushed_at_speed);

    AvalancheData const& a = w.data();
    EXPECT_EQ(a.state, AvalancheData::kRunning);  // it never arms again
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(a.stopped[i].has_value()) << i;
        EXPECT_LT(a.front[i].x, 60.0f) << i;  // out on the level
        EXPECT_LT(a.velocities[i].speed, 30.0f * kKmh) << i;
    }
    EXPECT_TRUE(w.entity().shapes_.empty());
}

TEST(RunningAvalanche, WithoutFrontPointsItDropsItsShapes) {
    world_t w(0.0f);
    w.AddAvalanche(100.0f, 1);
    w.SetRunning({}, {}, 0.0f);
    w.entity().shapes_.push_back({.geometry = math::Capsule{{0, 0, 0}, {1, 0, 0}, 1.0f}, .speed = 10.0f});
    w.Update(1.0f);
    EXPECT_TRUE(w.entity().shapes_.empty());
    EXPECT_EQ(w.data().state, AvalancheData::kRunning);
}

}  // namespace
