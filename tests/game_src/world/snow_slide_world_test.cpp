// The world's snow-slide triggers and avalanches: what the scene makes of them, a trigger reporting
// the slide once, and an armed avalanche set off by the rider.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/snow_slide_handler.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_state.h"
#include "game_src/session/snow_slide_state.h"
#include "game_src/session_fixture.h"
#include "game_src/world/snow_slide_data.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"

namespace {

using game::EEvent;
using game::ns_entitydata::AvalancheData;
using game::ns_entitydata::SnowSlideData;
using V3 = math::Vec3<float>;

// One update at `t` (the history advanced first): the events it raised.
std::vector<game::GameEvent> Raised(test::SessionFixture& s, float t, auto&& update) {
    // The frame holds the info and mutator that the callback works with, so it stays a local until
    // s.Raised has returned; the lambda only captures it by reference.
    auto frame = s.Frame(t);
    return s.Raised([&] { update(frame->info, frame->mutator); });
}

// Filters by type, so a step may raise other events without upsetting a test that counts one kind.
std::size_t Count(std::vector<game::GameEvent> const& events, EEvent type) {
    std::size_t n = 0;
    for (game::GameEvent const& e : events)
        n += e.type == type ? 1 : 0;
    return n;
}

// The scale is equal on all axes and becomes the trigger's radius, the text carries the speed in
// km/h, and a rot_z of 0 leaves the slide running along +y.
game::GameItem SlideItem(V3 pos, float scale, std::string text, float rot_z = 0.0f) {
    game::GameItem item;
    item.subtype_ = game::EGameItemSub::Particles_SnowSlideTrigger0;
    item.pos_ = pos;
    item.scale_ = {scale, scale, scale};
    item.text_ = std::move(text);
    item.rot_z_ = rot_z;
    return item;
}

TEST(SnowSlideSpeed, KilometresPerHourOfTheItemText) {
    struct Case {
        char const* text;
        float kmh;
    };
    // Text that gives no usable number falls back to 50 km/h, and numbers are held to 10..200: 5
    // becomes 10 and 500 becomes 200. The nan row matters because a NaN compares false with both
    // limits, so limiting alone would not replace it.
    for (Case c : {Case{"", 50.0f}, Case{"fast", 50.0f}, Case{"nan", 50.0f}, Case{"5", 10.0f},
                   Case{"36", 36.0f}, Case{"500", 200.0f}})
        EXPECT_FLOAT_EQ(game::SnowSlideSpeedOfText(c.text), c.kmh / 3.6f) << c.text;
}

TEST(SnowSlideEntities, TriggersAndAvalanchesOfTheScene) {
    // The second item has scale 0, so there is no sphere to enter, and the blow item added below
    // is of another subtype; neither may become an entity.
    std::vector<game::GameItem> items = {SlideItem({10, 20, 5}, 6.0f, "36"), SlideItem({0, 0, 0}, 0.0f, "36")};
    game::GameItem blow;
    blow.subtype_ = game::EGameItemSub::Particles_Blow0;
    items.push_back(blow);
    game::ns_scene::SceneInfo info;
    info.avalanches_.push_back({.path_ = {{0, 0, 10}, {3, 0, 10}}, .triggers_ = {{1, 1, 1, 4}}});
    info.avalanches_.push_back({.path_ = {}, .triggers_ = {{1, 1, 1, 4}}});       // no start line
    info.avalanches_.push_back({.path_ = {{0, 0, 10}}, .triggers_ = {}});        // nothing sets it off
    info.avalanches_.push_back({.path_ = {{0, 0, 10}}, .triggers_ = {{1, 1, 1, 0}}});  // a trigger of no size

    // Three items and four avalanches go in, two entities come out, the avalanche ahead of the
    // trigger; the indices below rely on that order.
    std::vector<game::pending_entity_t> const made = game::MakeSnowSlideEntities(items, &info);
    ASSERT_EQ(made.size(), 2u);  // the degenerate ones are left out

    ASSERT_EQ(made[0].subtype_, game::EGameItemSub::Particles_AvalancheProxy0);
    auto const* a = dynamic_cast<AvalancheData const*>(made[0].data_.get());
    // The pointer cast yields null for another record type, so this has to stop the test before
    // the fields are read.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->state, AvalancheData::kArmed);
    EXPECT_EQ(a->sources.size(), 2u);
    ASSERT_EQ(a->triggers.size(), 1u);
    // The radius is the fourth number of the scene's trigger; the first three are its centre.
    EXPECT_EQ(a->triggers[0].radius, 4.0f);

    ASSERT_EQ(made[1].subtype_, game::EGameItemSub::Particles_SnowSlideTrigger0);
    auto const* t = dynamic_cast<SnowSlideData const*>(made[1].data_.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->position, (V3{10, 20, 5}));
    EXPECT_EQ(t->radius, 6.0f);
    // Unrotated, the slide runs along +y at 36 km/h.
    EXPECT_NEAR(t->slide.x, 0.0f, 1e-5f);
    // The slide is a velocity in m/s, so its length is the speed: 36 / 3.6 = 10.
    EXPECT_FLOAT_EQ(t->slide.y, 10.0f);
    EXPECT_EQ(t->slide_kind, 10);
    // The box reaches 5 to each side of the position, less than the radius of 6, so it must not be
    // taken for the bounds of the trigger sphere.
    EXPECT_EQ(made[1].box_.min, (V3{5, 15, 0}));
    EXPECT_EQ(made[1].box_.max, (V3{15, 25, 10}));
}

struct SnowSlideTrigger : ::testing::Test {
    test::SessionFixture s;
    // This entity is not in the session's tree, so SetUp gives it an id by hand; the reports carry
    // that id. The handler beside it lives through all steps of a test and can act on what an
    // earlier step left.
    game::Entity trigger;
    game::Handler_SnowSlide handler;

    void SetUp() override {
        auto data = std::make_unique<SnowSlideData>();
        data->position = {100, 100, 50};
        data->radius = 8.0f;
        data->slide = {0.0f, -10.0f};
        data->slide_kind = 10;
        trigger.data_ = std::move(data);
        trigger.subtype_ = game::EGameItemSub::Particles_SnowSlideTrigger0;
        trigger.id_ = 77;
    }
    // One game update's order: the world, then the handlers.
    std::vector<game::GameEvent> Step(float t) {
        return Raised(s, t, [&](game::SessionInfo const& info, game::SessionMutator& m) {
            game::UpdateSnowSlideTrigger(trigger, info, m);
            game::inputhandled_t handled;
            handler.impl_update(info, m, {}, handled);
        });
    }
};

TEST_F(SnowSlideTrigger, ReportsOnceWhileTheRiderStaysInside) {
    // 8.5 m from the centre with a radius of 8; the next position is 7 m away and inside.
    s.immortal().players_[0].center_ = {100, 108.5f, 50};  // just outside
    EXPECT_EQ(Count(Step(1.0f), EEvent::SnowSlideTriggered), 0u);

    s.immortal().players_[0].center_ = {100, 107, 50};
    std::vector<game::GameEvent> const first = Step(1.1f);
    // Must hold before first[0] is read. The trigger is updated before the handler, so its event
    // is the first one raised.
    ASSERT_EQ(Count(first, EEvent::SnowSlideTriggered), 1u);
    game::GameEvent const& e = first[0];
    // The event is placed at the rider's centre, not at the trigger's.
    EXPECT_EQ(e.position, (V3{100, 107, 50}));
    auto const* bytes = e.PayloadIf<EEvent::SnowSlideTriggered>();
    ASSERT_NE(bytes, nullptr);
    game::snow_slide_report_t const r = game::UnpackSnowSlideReport(bytes->bytes);
    EXPECT_EQ(r.speed, 1.0f);
    // The heading is the angle of the slide vector from the +x axis: atan2(-10, 0) = -pi/2.
    EXPECT_FLOAT_EQ(r.heading, -1.5707964f);
    EXPECT_EQ(r.amount, 10.0f);
    EXPECT_EQ(r.id, 77u);

    std::size_t again = 0;
    // The rider is not moved, so each further step finds him inside the sphere and would report
    // again if the slide were not remembered.
    for (float t = 1.2f; t < 3.0f; t += 0.1f)
        again += Count(Step(t), EEvent::SnowSlideTriggered);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(s.state().snow_slide_.ids, std::vector<std::uint32_t>{77u});
}

TEST_F(SnowSlideTrigger, DuringAChallengeTheSlidePushesTheRiderAlongItsHeading) {
    game::GameEvent start;
    // The challenge starts at 0.5 s, before the first step, so it is already running when the
    // trigger reports.
    game::MakeEventChallengeStarted(start, 0, 0, 0, 0, 0.5f, game::kNoEventPosition, {});
    s.history().PushEvent(std::move(start));
    s.immortal().players_[0].center_ = {100, 100, 50};
    Step(1.0f);  // reports
    Step(1.1f);  // the handler takes the report
    game::SnowSlideState const& slide = s.state().snow_slide_;
    ASSERT_EQ(slide.active, 1);
    EXPECT_FLOAT_EQ(slide.heading, -1.5707964f);
    EXPECT_GT(slide.PushSpeed(), 0.0f);
    EXPECT_GT(slide.drift_offset.y, 0.0f);  // the snow drifts back against the slide's -y
}

struct ArmedAvalanche : ::testing::Test {
    test::SessionFixture s;
    std::uint32_t id = 0;
    // Points into the record that the tree's entity owns after SetUp; it is valid only while that
    // entity keeps its data_.
    AvalancheData* data = nullptr;

    void SetUp() override {
        auto d = std::make_unique<AvalancheData>();
        d->sources = {{0, 0, 10}, {5, 0, 10}, {10, 0, 10}, {15, 0, 10}, {20, 0, 10}};
        d->front = d->sources;
        // The spheres are 30 m apart with radii of 10, which leaves a gap between x = 20 and x =
        // 30.
        d->triggers = {{.centre = {10, -20, 5}, .radius = 10.0f}, {.centre = {40, -20, 5}, .radius = 10.0f}};
        // Taken before the move below, which leaves d empty.
        data = d.get();
        game::EntityTree& tree = *s.immortal().entity_tree_;
        id = tree.AddBody(game::EGameItemSub::Particles_AvalancheProxy0, math::make_bounds_sphere(d->sources));
        tree.entity(id).data_ = std::move(d);
    }
    std::vector<game::GameEvent> Step(float t) {
        return Raised(s, t, [&](game::SessionInfo const& info, game::SessionMutator& m) {
            game::UpdateAvalanche(m.entity_tree_.entity(id), info, m);
        });
    }
};

TEST_F(ArmedAvalanche, StaysArmedUntilTheRiderIsInsideATriggerSphere) {
    // The distances to the nearest centre are 10, 15 and about 20.6 m. Exactly the radius still
    // counts as outside, and standing on the start line sets nothing off by itself.
    for (V3 rider : {V3{10, -30, 5}, V3{25, -20, 5}, V3{10, 0, 10}}) {  // on a sphere's edge, between, on the line
        s.immortal().players_[0].center_ = rider;
        EXPECT_EQ(Count(Step(1.0f), EEvent::AvalancheStarted), 0u) << rider.x << " " << rider.y;
        EXPECT_EQ(data->state, AvalancheData::kArmed);
    }
}

TEST_F(ArmedAvalanche, StartsAtTheSourceNearestTheRiderOnce) {
    // About 5.4 m from the second centre. The last source is about 24 m away, the one before it
    // about 28 m.
    s.immortal().players_[0].center_ = {38, -15, 5};  // inside the second sphere, nearest the last source
    std::vector<game::GameEvent> const raised = Step(2.0f);
    EXPECT_EQ(Count(raised, EEvent::AvalancheStarted), 1u);
    EXPECT_EQ(data->state, AvalancheData::kRunning);
    // One optional start time per source, in the order of the sources; the size is asserted
    // because the entries are indexed below.
    ASSERT_EQ(data->started.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(data->started[i].has_value()) << i;
    EXPECT_EQ(data->started[4], 2.0f);
    ASSERT_EQ(data->trails[4].size(), 1u);
    EXPECT_EQ(data->trails[4][0].position, (V3{20, 0, 10}));
    EXPECT_TRUE(data->trails[0].empty());
    // The starting update only opens the trail at the source; the front has not moved yet.
    EXPECT_EQ(data->front, data->sources);
    EXPECT_EQ(Count(Step(2.1f), EEvent::AvalancheStarted), 0u);
    EXPECT_EQ(data->state, AvalancheData::kRunning);
}

TEST_F(ArmedAvalanche, WaitsForTheEndOfALiftRide) {
    game::GameEvent ride;
    game::MakeEventLiftRide(ride, 1, 0, 0.5f, {});
    s.history().PushEvent(std::move(ride));
    // The centre of the first sphere, so only the lift ride can hold the avalanche back.
    s.immortal().players_[0].center_ = {10, -20, 5};
    EXPECT_EQ(Count(Step(1.0f), EEvent::AvalancheStarted), 0u);
    EXPECT_EQ(data->state, AvalancheData::kArmed);
    // Pushed after the first step, so that step still sees the ride going on; the rider stays
    // where he is for the second.
    s.history().PushEmpty(EEvent::LiftRideEnded, 1.5f);
    EXPECT_EQ(Count(Step(2.0f), EEvent::AvalancheStarted), 1u);
}

}  // namespace
