// The sliders and rollers of the world update: a slider lies still until something moving kicks it,
// bounces off what stands still and stops below walking pace; a roller starts at the first touch, a
// triggered one by itself when the rider comes near, and leaves the game once it is far off the
// mountain.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_state.h"
#include "game_src/world/loose_object_motion.h"
#include "game_src/world/slider_roller_data.h"
#include "game_src/world/world_families.h"
#include "math_src/angle.h"
#include "math_src/capsule.h"
#include "../session_fixture.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::RollerData;
using game::ns_entitydata::SliderData;
using V3 = math::Vec3<float>;

constexpr float kPi = 3.14159265358979f;
constexpr float kStep = 1.0f / 60.0f;

// A 0.6 m box around the origin, standing on z = 0: the outline of a small slider or roller.
game::ns_entitydata::loose_model_t SmallModel() {
    game::ns_entitydata::loose_model_t m;
    for (std::size_t i = 0; i < 8; ++i)
        m.corners[i] = {(i & 1) ? 0.3f : -0.3f, (i & 2) ? 0.3f : -0.3f, (i & 4) ? 0.6f : 0.0f};
    m.capsule = math::BoxToBoundingCapsule(math::box_from_min_max({-0.3f, -0.3f, 0.0f}, {0.3f, 0.3f, 0.6f}));
    return m;
}

// A 200 m square rising `grade` metres per metre eastwards (a cell per metre); the rider far away
// at (20, 20) unless a test moves it.
struct world_t {
    test::SessionFixture s;
    float grade;

    explicit world_t(float g = 0.0f) : grade(g) {
        auto& d = s.immortal();
        auto scene = std::make_unique<game::EditorScene>();
        math::marray_size_t const size{201, 201};
        scene->world_min_ = {0, 0};
        scene->world_max_ = {200, 200};
        scene->grids_.material_idx_ = math::marray<unsigned char>(size, std::vector<unsigned char>(201 * 201, 0));
        scene->grids_.heights_ = math::marray<float>(size, std::vector<float>(201 * 201, 0.0f));
        for (std::int32_t x = 0; x <= 200; ++x)
            for (std::int32_t y = 0; y <= 200; ++y)
                scene->grids_.heights_(x, y) = grade * static_cast<float>(x);
        d.editor_scene_ = std::move(scene);
        d.scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
        d.players_[0].center_ = {20, 20, Ground(20)};
    }
    float Ground(float x) const { return grade * x; }
    V3 OnGround(float x, float y) const { return {x, y, Ground(x)}; }
    game::EntityTree& tree() { return *s.immortal().entity_tree_; }

    std::uint32_t AddSlider(EGameItemSub sub, SliderData record) {
        record.model_ = SmallModel();
        std::uint32_t const id =
            tree().AddBodyFromPoints(sub, game::SliderPose(record), {record.model_.corners, record.model_.capsule});
        tree().entity(id).data_ = std::make_unique<SliderData>(record);
        return id;
    }
    std::uint32_t AddRoller(EGameItemSub sub, RollerData record) {
        record.model_ = SmallModel();
        std::uint32_t const id =
            tree().AddBodyFromPoints(sub, game::RollerPose(record), {record.model_.corners, record.model_.capsule});
        tree().entity(id).data_ = std::make_unique<RollerData>(record);
        return id;
    }
    // A 1 m cube at `at` with one capsule moving along `direction` at `speed` (0: standing still).
    std::uint32_t AddObstacle(EGameItemSub sub, V3 at, V3 direction, float speed) {
        std::uint32_t const id = tree().AddBody(sub, math::box_from_centre_size(at, {1, 1, 1}));
        game::Entity& e = tree().MoveBody(id, tree().entity(id).box_, 2);
        e.shapes_[0].direction = direction;
        e.shapes_[0].speed = speed;
        return id;
    }
    template <typename Record>
    Record& data(std::uint32_t id) {
        return dynamic_cast<Record&>(*tree().entity(id).data_);
    }
    void UpdateSlider(std::uint32_t id, float time) {
        auto frame = s.Frame(time, kStep);
        game::UpdateSlider(tree().entity(id), frame->info, frame->mutator);
    }
    void UpdateRoller(std::uint32_t id, float time) {
        auto frame = s.Frame(time, kStep);
        game::UpdateRoller(tree().entity(id), frame->info, frame->mutator);
    }
};

SliderData Resting(V3 at, float facing) {
    SliderData s;
    s.position_ = at;
    s.heading_ = s.smoothed_heading_ = facing;
    return s;
}

SliderData Sliding(V3 at, float heading, float speed) {
    SliderData s = Resting(at, heading);
    s.speed_ = s.smoothed_speed_ = speed;
    return s;
}

TEST(SliderUpdate, AKickStartsARestingSledgeAlongThePushAndASecondKickWithinHalfASecondIsIgnored) {
    world_t w;
    std::uint32_t const sledge = w.AddSlider(EGameItemSub::Moving_Slider_Sledge0, Resting(w.OnGround(100, 100), 0));
    std::uint32_t const rider =
        w.AddObstacle(EGameItemSub::Character_PlayerProxy, w.OnGround(99.4f, 100) + V3{0, 0, 0.5f}, {1, 0, 0}, 8.0f);

    w.UpdateSlider(sledge, 1.0f);
    SliderData const& s = w.data<SliderData>(sledge);
    ASSERT_TRUE(s.last_kick_time_.has_value());
    EXPECT_FLOAT_EQ(*s.last_kick_time_, 1.0f);
    // Pushed along the way it lies: 1.5 x the push, less a frame of friction.
    EXPECT_NEAR(s.speed_, 12.0f, 0.05f);
    EXPECT_NEAR(s.heading_, 0.0f, 1e-3f);
    EXPECT_GT(s.position_.x, 100.0f);

    // A harder push sideways 0.3 s later changes nothing.
    w.tree().entity(rider).shapes_[0] = {.geometry = w.tree().entity(rider).shapes_[0].geometry,
                                          .direction = {0, 1, 0},
                                          .speed = 30.0f};
    float const speed = s.speed_;
    w.UpdateSlider(sledge, 1.3f);
    EXPECT_FLOAT_EQ(*s.last_kick_time_, 1.0f);
    EXPECT_NEAR(s.heading_, 0.0f, 1e-3f);
    EXPECT_LT(s.speed_, speed);

    // After half a second it counts: 45 % of the way towards the push's speed and heading.
    w.UpdateSlider(sledge, 1.6f);
    EXPECT_FLOAT_EQ(*s.last_kick_time_, 1.6f);
    EXPECT_GT(s.speed_, speed);
    EXPECT_NEAR(s.heading_, 0.45f * kPi / 2.0f, 0.05f);
}

TEST(SliderUpdate, ASledgeRunningIntoAHouseBouncesBackAtATenthOfItsSpeed) {
    for (int run = 0; run < 4; ++run) {  // the turn is drawn at random: several draws
        world_t w;
        w.s.immortal().random_cursor_ = static_cast<std::uint64_t>(run) * 9973u;
        std::uint32_t const sledge =
            w.AddSlider(EGameItemSub::Moving_Slider_Sledge0, Sliding(w.OnGround(100, 100), 0.0f, 20.0f));
        w.AddObstacle(EGameItemSub::House_Barnyard0, w.OnGround(100.6f, 100) + V3{0, 0, 0.5f}, {0, 1, 0}, 0.0f);
        w.UpdateSlider(sledge, 2.0f);
        SliderData const& s = w.data<SliderData>(sledge);
        EXPECT_NEAR(s.speed_, 2.0f, 0.05f) << run;
        float const turn = std::abs(math::shortest_turn(0.0f, s.heading_));
        EXPECT_GE(turn, 2.0943952f - 1e-3f) << run;  // 120 to 240 degrees: at least 120 either way
        EXPECT_LT(s.position_.x, 100.0f) << run;      // on its way back
        ASSERT_TRUE(s.last_kick_time_.has_value());
    }
}

TEST(SliderUpdate, ASnowballSlowerThanWalkingPaceStopsAndStopsPushing) {
    struct row_t {
        float speed;  // m/s on level snow
        bool stops;
    };
    for (row_t const r : {row_t{1.3f, true}, row_t{1.5f, false}, row_t{0.5f, true}}) {
        world_t w;
        std::uint32_t const ball =
            w.AddSlider(EGameItemSub::Moving_Slider_SnowBall0, Sliding(w.OnGround(100, 100), 0.0f, r.speed));
        w.UpdateSlider(ball, 1.0f);
        EXPECT_EQ(w.data<SliderData>(ball).speed_ == 0.0f, r.stops) << r.speed;
        w.UpdateSlider(ball, 1.0f + kStep);
        bool const pushes = w.tree().entity(ball).shapes_[0].speed > 0.0f;
        EXPECT_EQ(pushes, !r.stops) << r.speed;
    }
}

TEST(SliderUpdate, AKickedSnowballOnASteepSlopeSpeedsUp) {
    world_t w(0.8f);  // 39 degrees, downhill towards -x
    std::uint32_t const ball =
        w.AddSlider(EGameItemSub::Moving_Slider_SnowBall1, Resting(w.OnGround(150, 100), kPi));
    w.AddObstacle(EGameItemSub::Character_PlayerProxy, w.OnGround(150.6f, 100) + V3{0, 0, 0.5f}, {-1, 0, 0}, 3.0f);
    w.UpdateSlider(ball, 1.0f);
    float const kicked = w.data<SliderData>(ball).speed_;
    ASSERT_GT(kicked, 0.0f);
    // Pushed off level, it hops down the slope and then slides, faster and faster.
    for (int i = 1; i <= 120; ++i)
        w.UpdateSlider(ball, 1.0f + static_cast<float>(i) * kStep);
    SliderData const& s = w.data<SliderData>(ball);
    EXPECT_GT(s.speed_, kicked + 2.0f);
    EXPECT_LT(s.position_.x, 140.0f);
    EXPECT_GT(s.position_.z, w.Ground(s.position_.x) - 0.01f);  // never below the snow
}

TEST(RollerUpdate, ATriggeredLogStartsAt25MetresASecondAgainstItsHeadingWhateverTheRider) {
    struct row_t {
        V3 rider_offset;  // from the log
        float rider_speed;
        bool starts;
    };
    row_t const rows[] = {
        {{5, 0, 1}, 0.0f, true},
        {{0, -8, 1}, 30.0f, true},
        {{0, 12, 1}, 0.0f, false},  // outside the 10 m trigger sphere
    };
    for (row_t const& r : rows) {
        world_t w;
        RollerData log;
        log.triggered_ = true;
        log.position_ = w.OnGround(100, 100);
        log.heading_ = 0.0f;  // it faces +x and rolls off towards -x
        log.diameter_ = 0.6f;
        log.trigger_point_ = log.position_;
        log.trigger_radius_ = 10.0f;
        std::uint32_t const id = w.AddRoller(EGameItemSub::Moving_RollingTriggered_TreeLog0, log);
        w.s.immortal().players_[0].center_ = log.position_ + r.rider_offset;
        w.s.immortal().players_[0].velocity_ = {0, r.rider_speed, 0};
        w.UpdateRoller(id, 3.0f);
        RollerData const& d = w.data<RollerData>(id);
        EXPECT_EQ(d.start_time_.has_value(), r.starts) << r.rider_offset.y;
        if (!r.starts) {
            EXPECT_EQ(d.position_, log.position_);
            continue;
        }
        EXPECT_NEAR(d.speed_, 25.0f, 0.05f);
        EXPECT_NEAR(d.direction_.x, -1.0f, 1e-3f);
        EXPECT_NEAR(d.position_.x, 100.0f - 25.0f * kStep, 0.01f);
        EXPECT_GT(w.tree().entity(id).shapes_[0].speed, 20.0f);  // it pushes what it meets
    }
}

TEST(RollerUpdate, ATouchedSnowballRollsOffWithThePushAndTurnsAboutItsAxle) {
    world_t w;
    RollerData ball;
    ball.position_ = w.OnGround(100, 100);
    ball.diameter_ = 0.6f;
    std::uint32_t const id = w.AddRoller(EGameItemSub::Moving_Rolling_SnowBall0, ball);
    w.UpdateRoller(id, 1.0f);
    EXPECT_FALSE(w.data<RollerData>(id).start_time_.has_value());  // nothing touches it yet

    w.AddObstacle(EGameItemSub::Character_PlayerProxy, w.OnGround(100, 99.4f) + V3{0, 0, 0.5f}, {0, 1, 0}, 6.0f);
    w.UpdateRoller(id, 2.0f);
    RollerData const& d = w.data<RollerData>(id);
    ASSERT_TRUE(d.start_time_.has_value());
    EXPECT_NEAR(d.speed_, 6.0f, 0.05f);
    EXPECT_NEAR(d.position_.y, 100.0f + 6.0f * kStep, 0.01f);
    // 0.1 m rolled on a 0.6 m ball: a third of a radian backwards about the axle.
    EXPECT_NEAR(d.roll_angle_, -2.0f * 6.0f * kStep / 0.6f, 2e-3f);
}

TEST(RollerUpdate, ARollingIceBallThatLeavesTheEnlargedMountainIsRemovedAtTheNextFlush) {
    struct row_t {
        float x;  // the mountain spans 0..200, enlarged 1.5 times -50..250
        bool removed;
    };
    for (row_t const r : {row_t{249.9f, true}, row_t{240.0f, false}}) {
        world_t w;
        RollerData ball;
        ball.position_ = {r.x, 100, 0};
        ball.direction_ = {1, 0, 0};
        ball.speed_ = 20.0f;
        ball.start_time_ = 0.0f;
        std::uint32_t const id = w.AddRoller(EGameItemSub::Moving_Rolling_IceBall2, ball);
        std::size_t const count = w.tree().entity_count();
        w.UpdateRoller(id, 1.0f);
        std::vector<std::uint32_t>& queue = w.s.state().entity_ids_to_remove_;
        EXPECT_EQ(queue.size(), r.removed ? 1u : 0u) << r.x;
        EXPECT_EQ(w.tree().entity_count(), count) << r.x;  // still there until the flush
        w.tree().FlushRemovedIds(queue);
        EXPECT_EQ(w.tree().entity_count(), r.removed ? count - 1 : count) << r.x;
    }
}

}  // namespace
