// The world update of lifts: cabins run round the loop at the lift's speed while the lift runs (six
// times faster while the player rides), wrap at the loop's end, raise one event when they pass a
// station, swing after it, and carry their motion in their collision shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/lift_geometry.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session_fixture.h"
#include "game_src/world/lift_data.h"
#include "game_src/world/world_families.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::LiftCabinData;
using game::ns_entitydata::LiftData;
using V3 = math::Vec3<float>;

constexpr float kStep = 0.1f;

// A session with a scene whose lifts the tests add.
struct lift_world_t {
    lift_world_t() {
        game::immortal_data_t& d = s_.immortal();
        d.scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
        d.current_scene_ = std::make_unique<game::SceneHeader>("Test Alp");
    }

    game::EntityTree& tree() { return *s_.immortal().entity_tree_; }

    // A two-pole lift up the y axis from (0, y0, 0) to (0, y0 + 50, 0) on flat ground, with a cabin at
    // each loop distance, as the lift renderer puts it in the index. Returns the lift's entity id.
    std::uint32_t AddLift(EGameItemSub sub, float y0, std::vector<float> const& distances, int required = 0) {
        game::ns_sceneinfo_types::LiftInfo info;
        info.subtype_ = static_cast<std::int32_t>(sub);
        info.linear_curve_ = {{0, y0, 0}, {0, y0 + 50, 0}};
        info.required_skipasses_ = required;
        auto& lifts = s_.immortal().scene_info_->lifts_;
        lifts.push_back(info);
        game::ns_liftutil::cable_vertex_buffer_t strips;
        auto lift = std::make_unique<LiftData>();
        lift->lift = game::ns_liftutil::MakeLiftEntityData(
            info, [](math::Vec2<float> p) { return std::pair{V3{p.x, p.y, 0}, V3{0, 0, 1}}; }, strips);
        lift->lift.lift_index = lifts.size() - 1;
        for (float distance : distances) {
            auto cabin = std::make_unique<LiftCabinData>();
            cabin->cabin.subtype = lift->lift.subtype;
            cabin->cabin.loop_distance = distance;
            cabin->cabin = game::ns_liftutil::PlaceCabinOnCable(lift->lift.moving_cable, cabin->cabin);
            cabin->outline = {{-0.5f, -0.5f, -2.5f}, {0.5f, 0.5f, 0.0f}};
            cabin->capsule = {{0, 0, -2}, {0, 0, -0.5f}, 0.5f};
            V3 const at = cabin->cabin.position;
            math::BoundingBox const box = math::box_from_min_max(at - V3{1, 1, 3}, at + V3{1, 1, 0});
            std::uint32_t const id = tree().AddBody(EGameItemSub::Lift_Proxy_Cabin, box);
            tree().entity(id).data_ = std::move(cabin);
            lift->lift.cabin_entity_indices.push_back(id);
        }
        std::uint32_t const id = tree().AddPointBody(EGameItemSub::Lift_Proxy_Lift);
        tree().entity(id).data_ = std::move(lift);
        return id;
    }

    game::ns_liftutil::LiftEntityData const& Lift(std::uint32_t id) {
        return dynamic_cast<LiftData&>(*tree().entity(id).data_).lift;
    }
    game::ns_liftutil::LiftCabin& Cabin(std::uint32_t lift, std::size_t k = 0) {
        return dynamic_cast<LiftCabinData&>(*tree().entity(Lift(lift).cabin_entity_indices[k]).data_).cabin;
    }
    game::Entity& CabinEntity(std::uint32_t lift, std::size_t k = 0) {
        return tree().entity(Lift(lift).cabin_entity_indices[k]);
    }

    void CatchSkiPasses(int n) {
        game::SessionMutator mutator = game::BuildSessionMutator(s_.context());
        for (int i = 0; i < n; ++i)
            game::MutableCurrentSceneAchievements(mutator)->stars_catched_.insert("pass " + std::to_string(i));
    }

    void RideALift() {
        game::GameEvent e;
        game::MakeEventLiftRide(e, 0, 0, 0.5f, {});
        s_.history().PushEvent(std::move(e));
    }

    // One update of the lift at `time`: the events it raised.
    std::vector<game::GameEvent> Update(std::uint32_t lift, float time) {
        auto frame = s_.Frame(time, kStep);
        return s_.Raised([&] { game::UpdateLiftCabins(tree().entity(lift), frame->info, frame->mutator); });
    }

    test::SessionFixture s_;
};

class LiftCabins : public ::testing::Test, protected lift_world_t {};

TEST(LiftCabinsSpeed, CabinsRunAtTheLiftsSpeedWhileItRunsAndIsNearTheView) {
    struct case_t {
        char const* what;
        EGameItemSub sub;
        float y0;        // the camera stands at the origin looking along +y
        int required;    // ski passes the lift needs
        int caught;      // ski passes the player holds
        bool riding;     // the player is on a lift ride
        float speed;     // m/s the cabins run at
        bool placed;     // the cabin's place and transforms were updated
    };
    case_t const cases[] = {
        {"chair lift", EGameItemSub::Lift_Sitt0, 100, 0, 0, false, 5, true},
        {"cable car", EGameItemSub::Lift_CableCar0, 100, 0, 0, false, 8, true},
        {"six times faster while the player rides", EGameItemSub::Lift_Sitt0, 100, 0, 0, true, 30, true},
        {"one ski pass short: placed but still", EGameItemSub::Lift_Sitt0, 100, 10, 9, false, 0, true},
        {"the tenth ski pass starts it", EGameItemSub::Lift_Sitt0, 100, 10, 10, false, 5, true},
        {"a balloon never moves", EGameItemSub::Lift_Luftballong0, 100, 0, 0, false, 0, true},
        {"60 m behind the camera: left alone", EGameItemSub::Lift_Sitt0, -110, 0, 0, false, 0, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        lift_world_t t;
        t.CatchSkiPasses(c.caught);
        if (c.riding)
            t.RideALift();
        std::uint32_t const lift = t.AddLift(c.sub, c.y0, {3.0f}, c.required);
        V3 const before = t.Cabin(lift).position;
        EXPECT_TRUE(t.Update(lift, 5.0f).empty());
        game::ns_liftutil::LiftCabin const& cabin = t.Cabin(lift);
        EXPECT_NEAR(cabin.loop_distance, 3.0f + c.speed * kStep, 1e-4f);
        EXPECT_EQ(cabin.body_model != math::mat4_identity(), c.placed);
        if (!c.placed)
            continue;
        // The shapes follow the cabin and carry its velocity (the chord of a sagging cable is a
        // little shorter than its arc).
        game::Entity const& e = t.CabinEntity(lift);
        ASSERT_EQ(e.shapes_.size(), 1u);
        auto const& capsule = std::get<math::Capsule>(e.shapes_[0].geometry);
        EXPECT_LT(math::length(capsule.a - (cabin.position + V3{0, 0, -2})), 1e-4f);
        EXPECT_NEAR(e.shapes_[0].speed, c.speed, 0.02f * c.speed + 1e-4f);
        if (c.speed > 0.0f)
            EXPECT_GT(e.shapes_[0].direction.y, 0.9f);  // up the -x side of the loop
        EXPECT_NEAR(math::length(cabin.position - before), c.speed * kStep, 0.02f * c.speed * kStep + 1e-4f);
    }
}

TEST_F(LiftCabins, CabinsWrapRoundAtTheLoopsEnd) {
    std::uint32_t const lift = AddLift(EGameItemSub::Lift_Sitt0, 100, {0.0f, 60.0f});
    float const loop = Lift(lift).loop_length;
    ASSERT_GT(loop, 100.0f);
    Cabin(lift, 0).loop_distance = loop - 0.2f;
    (void)Update(lift, 5.0f);
    EXPECT_NEAR(Cabin(lift, 0).loop_distance, 0.3f, 1e-3f);
    EXPECT_EQ(Cabin(lift, 0).part_index, 0u);
    EXPECT_NEAR(Cabin(lift, 1).loop_distance, 60.5f, 1e-4f);
}

TEST_F(LiftCabins, PassingAPoleRaisesOneEventAndStartsTheSwing) {
    std::uint32_t const lift = AddLift(EGameItemSub::Lift_Sitt0, 100, {0.0f});
    float const span = *Lift(lift).moving_cable[0].length;
    // 2.5 m before the top pole is the pass; the cabin is 0.3 m short of it and moves 0.5 m.
    Cabin(lift).loop_distance = span - 2.8f;
    Cabin(lift) = game::ns_liftutil::PlaceCabinOnCable(Lift(lift).moving_cable, Cabin(lift));
    std::vector<game::GameEvent> const raised = Update(lift, 5.0f);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].type, game::EEvent::LiftStationPassed);
    EXPECT_EQ(raised[0].Payload<game::EEvent::LiftStationPassed>().sub_type,
              static_cast<std::uint32_t>(EGameItemSub::Lift_Sitt0));
    EXPECT_EQ(raised[0].position, Cabin(lift).position);
    EXPECT_EQ(Cabin(lift).motion.last_pass_time, 5.0f);
    EXPECT_TRUE(Update(lift, 5.1f).empty());
}

TEST_F(LiftCabins, TheSwingRisesFromThreeToTwentyDegreesAndBackAfterAPass) {
    // The lift stands still (its ski passes are missing), so only the time since the pass changes.
    std::uint32_t const lift = AddLift(EGameItemSub::Lift_Sitt0, 100, {3.0f}, 1);
    std::uint32_t const id = Lift(lift).cabin_entity_indices[0];
    Cabin(lift).motion.last_pass_time = 10.0f;
    struct case_t {
        float since_pass;
        float amplitude;  // radians
    };
    case_t const cases[] = {{0.0f, 0.05235988f}, {0.75f, 0.34906584f},
                            {1.5f, 0.05235988f}, {30.0f, 0.05235988f}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.since_pass);
        float const now = 10.0f + c.since_pass;
        (void)Update(lift, now);
        math::Mat4 const& m = Cabin(lift).body_model;
        // The cabin's axis tilts about a horizontal axis; it stays on the cable.
        float const tilt = std::acos(std::clamp(m.m[10], -1.0f, 1.0f));
        float const expected = c.amplitude * std::abs(std::sin(static_cast<float>(id % 300) + 3.0f * now));
        EXPECT_NEAR(tilt, expected, 2e-3f);
        EXPECT_EQ(Cabin(lift).hanger_model, m);
        EXPECT_EQ((V3{m.m[3], m.m[7], m.m[11]}), Cabin(lift).position);
    }
}

TEST_F(LiftCabins, AnEntityWithoutItsRecordIsLeftAlone) {
    std::uint32_t const id = tree().AddPointBody(EGameItemSub::Lift_Proxy_Lift);
    EXPECT_TRUE(Update(id, 1.0f).empty());
}

}  // namespace
