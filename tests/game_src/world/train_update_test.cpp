// The trains and road vehicles of the world update: trains run round their railway at 30 m/s and
// rumble near the rider; vehicles follow the one ahead on their lane at 95 percent of its speed and
// drive round their lane, from its last point back to the first.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game_src/renderers/train_renderer.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/session_state.h"
#include "game_src/world/train_data.h"
#include "game_src/world/world_families.h"
#include "../session_fixture.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::Railway;
using game::ns_entitydata::Train_Car;
using game::ns_entitydata::Wagon;
using V3 = math::Vec3<float>;

// 60 updates make one second, in which a train covers 30 m.
constexpr float kStep = 1.0f / 60.0f;

// Fills only the bounds, corners and capsule, with no triangles; the capsule is computed from the
// bounds, so these must be set first.
gfx::SubObjVBO Box(V3 lo, V3 hi) {
    gfx::SubObjVBO m;
    m.bounds = math::box_from_min_max(lo, hi);
    for (auto const& c : math::box_corners(m.bounds))
        m.corners.push_back(c);
    m.capsule = math::BoxToBoundingCapsule(m.bounds);
    return m;
}

game::train_models_t Models() {
    game::train_models_t models;
    // The long side lies along y: 14 m, the length the railway test expects between a wagon's
    // front and back.
    models.wagon = game::SplitTrainMesh(Box({-1.4f, -7.0f, 0.0f}, {1.4f, 7.0f, 3.8f}));
    models.locomotive = models.wagon;
    models.footbridge = Box({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
    // Only these two subtypes have a model, so a test with another kind of vehicle has to add one
    // here.
    for (EGameItemSub const sub : {EGameItemSub::Train_Car0, EGameItemSub::Train_CarSnowGroomer0})
        models.cars[sub] = game::SplitTrainMesh(Box({-0.9f, -2.0f, 0.0f}, {0.9f, 2.0f, 1.5f}));
    return models;
}

game::GameItem Item(EGameItemSub sub, V3 at) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = at;
    return item;
}

// A world without terrain (flat at 0) and a square lane of 100 m sides driven anticlockwise.
struct world_t {
    test::SessionFixture s;
    game::SceneProxy flat;
    // Carried on from one Update call to the next, so a loop of calls is continuous time.
    float time = 1.0f;

    world_t() {
        s.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
        // The lane closes on itself: four points make segments 0 to 3, the last one leading from
        // (0, 100) back to (0, 0).
        s.immortal().scene_info_->car_lanes_ = {{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}};
        // More than 1200 m from the lane, far beyond the 150 m within which trains are heard. Road
        // vehicles request their sounds even so, as the last two tests expect.
        s.immortal().players_[0].center_ = {1000, 1000, 0};
    }
    game::EntityTree& tree() { return *s.immortal().entity_tree_; }
    template <typename Record>
    Record& data(std::uint32_t id) {
        // A cast to a reference throws std::bad_cast on a wrong record type, so a mix-up fails the
        // test at once.
        return dynamic_cast<Record&>(*tree().entity(id).data_);
    }
    // One update of each entity in turn: the names of the sounds requested.
    std::vector<std::string> Update(std::vector<std::uint32_t> const& ids,
                                     void (*step)(game::Entity&, game::SessionInfo const&, game::SessionMutator&)) {
        // Cleared first, so the names returned belong to this update alone; a loop that assigns
        // them keeps those of its last frame.
        s.state().sound_requests_.clear();
        time += kStep;
        auto frame = s.Frame(time, kStep);
        // All entities share one frame and are updated in the order of the ids.
        for (std::uint32_t const id : ids)
            step(tree().entity(id), frame->info, frame->mutator);
        std::vector<std::string> names;
        for (auto const& r : s.state().sound_requests_)
            names.emplace_back(r.Name());
        return names;
    }
    // A 256 m railway along the x axis from x = -100 to 156.
    std::uint32_t AddRailway() {
        // The points span 56 m and the rail runs on for 100 m past each end: 56 + 200 = 256.
        std::vector<game::GameItem> const items{Item(EGameItemSub::Train_RailwayPoint0, {0, 0, 0}),
                                                Item(EGameItemSub::Train_RailwayPoint0, {28, 0, 0}),
                                                Item(EGameItemSub::Train_RailwayPoint0, {56, 0, 0})};
        return game::AddRailways(items, flat, Models(), tree()).railways.at(0);
    }
};

TEST(TrainDistance, RunsAt30MetresASecondAndWrapsAfterTheRailAndTheTrainsLength) {
    struct case_t {
        float distance, step, rail, car_length;
        std::uint64_t cars;
        float expected;
    };
    // The loop is the rail plus the cars' total length, here 1000 + 4 * 20 = 1080. In the third
    // row 1079 + 30 * 0.1 = 1082, which wraps to 2. With a loop of 0 the distance must come back
    // unchanged.
    std::vector<case_t> const cases{
        {0.0f, 1.0f, 1000.0f, 20.0f, 4, 30.0f},
        {1070.0f, 1.0f / 3.0f, 1000.0f, 20.0f, 4, 0.0f},  // 4 wagons 20 m apart: a 1080 m loop
        {1079.0f, 0.1f, 1000.0f, 20.0f, 4, 2.0f},
        {50.0f, 1.0f, 0.0f, 0.0f, 0, 50.0f},  // no loop at all: the train stands
    };
    for (case_t const& c : cases)
        EXPECT_NEAR(game::AdvanceTrainDistance(c.distance, c.step, c.rail, c.car_length, c.cars), c.expected, 1e-3f)
            << c.distance;
}

TEST(RailwayUpdate, TheTrainsRunAlongTheRailAndTheirShapesCarryTheirSpeed) {
    world_t w;
    std::uint32_t const id = w.AddRailway();
    Railway const& railway = w.data<Railway>(id);
    std::uint32_t const locomotive = railway.trains[0].car_ids[0];
    for (int frame = 0; frame < 120; ++frame)
        w.Update({id}, game::UpdateRailway);

    // The trains start at 64 and 128 m along the rail. 120 frames are 2 s or 60 m, so both stay
    // below 256 and no wrap enters the check.
    EXPECT_NEAR(railway.trains[0].distance, 64.0f + 60.0f, 1e-2f);
    EXPECT_NEAR(railway.trains[1].distance, 128.0f + 60.0f, 1e-2f);
    // The drawn front follows the running one a few metres behind (smoothed), on the rail.
    Wagon const& front = w.data<Wagon>(locomotive);
    // Distances count from the rail's start at x = -100, so 124 m along it is x = 24.
    float const running = -100.0f + 124.0f;
    EXPECT_LT(front.front.x, running);
    EXPECT_GT(front.front.x, running - 6.0f);
    EXPECT_NEAR(front.front.y, 0.0f, 1e-4f);
    EXPECT_NEAR(front.front.x - front.back.x, 14.0f, 0.1f);
    game::Entity const& e = w.tree().entity(locomotive);
    ASSERT_FALSE(e.shapes_.empty());
    // The collision shape carries the train's own motion, so its speed and direction have to match
    // the run along +x.
    EXPECT_NEAR(e.shapes_[0].speed, 30.0f, 0.5f);
    EXPECT_NEAR(e.shapes_[0].direction.x, 1.0f, 1e-3f);
    EXPECT_NEAR(e.box_.centre.x, (front.front.x + front.back.x) / 2.0f, 1e-2f);
}

TEST(RailwayUpdate, TheTrainRumblesOnlyWithin150MetresOfTheRider) {
    struct case_t {
        V3 rider;
        bool heard;
    };
    // The wagons stand between x = -92 and 28 at the start.
    std::vector<case_t> const cases{{{0, 20, 0}, true}, {{0, 151, 0}, false}, {{-100, 149, 0}, true},
                                    {{180, 0, 0}, false}};
    // Measured to the ends of the wagons' range, the third rider is about 149.2 m away and the
    // fourth 152 m. Each case gets a new world, so the trains are back at their starting places.
    for (case_t const& c : cases) {
        world_t w;
        std::uint32_t const id = w.AddRailway();
        w.s.immortal().players_[0].center_ = c.rider;
        std::vector<std::string> const sounds = w.Update({id}, game::UpdateRailway);
        // The whole list is compared: two trains on the rail still make just one request.
        EXPECT_EQ(sounds == std::vector<std::string>{"train_running0"}, c.heard) << c.rider.x << " " << c.rider.y;
    }
}

TEST(RoadVehicleUpdate, ACarBehindAnotherFollowsAt95PercentWhileTheLeaderKeepsItsSpeed) {
    world_t w;
    // Both cars are on the first segment and drive along +x, so ids[0] at x = 10 is the follower
    // and ids[1], 20 m ahead, the leader.
    std::vector<std::uint32_t> const ids = game::AddRoadVehicles(
        std::vector<game::GameItem>{Item(EGameItemSub::Train_Car0, {10, 0, 0}),
                                    Item(EGameItemSub::Train_Car0, {30, 0, 0})},
        w.s.immortal().scene_info_->car_lanes_, w.flat, Models(), w.tree());
    for (int frame = 0; frame < 60; ++frame)
        w.Update(ids, game::UpdateRoadVehicle);
    Train_Car const& follower = w.data<Train_Car>(ids[0]);
    Train_Car const& leader = w.data<Train_Car>(ids[1]);
    EXPECT_FLOAT_EQ(leader.speed, 12.5f);
    EXPECT_FLOAT_EQ(follower.target_speed, 0.95f * 12.5f);
    // The speed approaches its target gradually, hence the tolerance after one second; the target
    // is 0.95 * 12.5 = 11.875 m/s.
    EXPECT_NEAR(follower.speed, 0.95f * 12.5f, 0.05f);
    EXPECT_GT(follower.position.x, 10.0f + 11.0f);
    // The shared list follows the cars.
    EXPECT_EQ((*leader.positions)[1].position, leader.position);
}

TEST(RoadVehicleUpdate, PastHalfwayAlongTheLastSegmentACarHeadsOnTowardsTheLanesSecondPoint) {
    world_t w;
    // On the closing segment from (0, 100) back to the first point (0, 0), 10 m before its middle.
    std::vector<std::uint32_t> const ids =
        game::AddRoadVehicles(std::vector<game::GameItem>{Item(EGameItemSub::Train_Car0, {0, 60, 0})},
                              w.s.immortal().scene_info_->car_lanes_, w.flat, Models(), w.tree());
    Train_Car const& car = w.data<Train_Car>(ids[0]);
    ASSERT_EQ(car.segment, 3u);
    std::vector<std::string> sounds;
    // Half a second at 12.5 m/s is 6.25 m, which brings the car to about y = 53.75, still short of
    // the middle at y = 50.
    for (int frame = 0; frame < 30; ++frame)
        sounds = w.Update(ids, game::UpdateRoadVehicle);
    EXPECT_EQ(car.segment, 3u);
    EXPECT_NEAR(car.position.x, 0.0f, 1e-4f);
    for (int frame = 0; frame < 90; ++frame)
        sounds = w.Update(ids, game::UpdateRoadVehicle);
    // Now driving from the first point's segment on towards (100, 0).
    EXPECT_EQ(car.segment, 4u);
    // After 2 s the car has driven about 25 m, some 15 m of it past the middle; it cuts the corner
    // instead of first reaching (0, 0).
    EXPECT_GT(car.position.x, 5.0f);
    EXPECT_GT(car.forward.x, 0.5f);
    // The sound follows the parity of the entity id, which the tree assigns, so the expected name
    // is worked out from it.
    EXPECT_EQ(sounds, std::vector<std::string>{ids[0] % 2 == 0 ? "train_car0" : "train_car1"});
}

TEST(RoadVehicleUpdate, AGroomerDrivesAt20KmhAndBeeps) {
    world_t w;
    std::vector<std::uint32_t> const ids =
        game::AddRoadVehicles(std::vector<game::GameItem>{Item(EGameItemSub::Train_CarSnowGroomer0, {20, 0, 0})},
                              w.s.immortal().scene_info_->car_lanes_, w.flat, Models(), w.tree());
    std::vector<std::string> sounds;
    for (int frame = 0; frame < 60; ++frame)
        sounds = w.Update(ids, game::UpdateRoadVehicle);
    Train_Car const& groomer = w.data<Train_Car>(ids[0]);
    // 20 km/h is 20 / 3.6 = 5.5556 m/s, driven for one second.
    EXPECT_NEAR(groomer.position.x, 20.0f + 5.5555558f, 1e-2f);
    EXPECT_EQ(sounds, std::vector<std::string>{"snowgroomer_beep0"});
}

}  // namespace
