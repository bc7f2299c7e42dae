// The train renderer over small scenes: the railways it lays along the markers (samples every 2 m,
// the rail mesh, sleepers and two trains), the vehicles it sets on the nearest lane, and the rail
// ranges a frame draws.

#include "game_src/renderers/train_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "game_src/renderers/custom_renderer.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_proxy.h"
#include "math_src/polyline.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::Railway;
using game::ns_entitydata::Train_Car;
using game::ns_entitydata::Wagon;
using V3 = math::Vec3<float>;

// The parts get a name but no points, so SplitTrainMesh has nothing but the names to sort them by.
// Size checks rest on the bounds, which belong to the mesh as a whole.
gfx::SubObjVBO Box(V3 lo, V3 hi, std::vector<std::string> const& part_names = {"body"}) {
    gfx::SubObjVBO m;
    m.bounds = math::box_from_min_max(lo, hi);
    for (auto const& c : math::box_corners(m.bounds))
        m.corners.push_back(c);
    m.capsule = math::BoxToBoundingCapsule(m.bounds);
    for (std::string const& name : part_names) {
        gfx::ObjGroup part;
        part.name = name;
        m.parts.push_back(part);
    }
    return m;
}

// Wagons 14 m long, a car 4 m long with a window and lamps, a groomer without windows.
game::train_models_t Models() {
    game::train_models_t models;
    // The length runs along y, from -7 to 7, and gives the 14 m that the railway tests expect as
    // car_length.
    models.wagon = game::SplitTrainMesh(Box({-1.4f, -7.0f, 0.0f}, {1.4f, 7.0f, 3.8f}, {"body", "window", "glow"}));
    models.locomotive = game::SplitTrainMesh(Box({-1.4f, -7.0f, 0.0f}, {1.4f, 7.0f, 3.8f}));
    // A cube of 1 m, so the scale on the next line is directly the sleeper's size: 2.6 m wide,
    // 0.26 m long and 0.16 m high.
    models.footbridge = Box({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
    models.footbridge_scale = {2.6f, 0.26f, 0.16f};
    // Only these two and the groomer get a mesh. Train_Car3 has to stay out, as
    // AVehicleWhoseModelIsMissingFails relies on its absence.
    for (EGameItemSub const sub : {EGameItemSub::Train_Car0, EGameItemSub::Train_CarBuss0})
        models.cars[sub] = game::SplitTrainMesh(Box({-0.9f, -2.0f, 0.0f}, {0.9f, 2.0f, 1.5f}, {"body", "window"}));
    models.cars[EGameItemSub::Train_CarSnowGroomer0] =
        game::SplitTrainMesh(Box({-1.5f, -2.5f, 0.0f}, {1.5f, 2.5f, 2.6f}));
    return models;
}

game::GameItem Item(EGameItemSub sub, V3 at, float scale = 1.0f) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = at;
    item.scale_ = {scale, scale, scale};
    return item;
}

// The tree reaches 2000 m to every side of the origin, because railways run 100 m past their end
// markers and so into negative coordinates.
struct scene_t {
    game::SceneProxy terrain;  // no terrain: flat at height 0
    game::EntityTree tree{-2000.0f, -2000.0f, 2000.0f, 2000.0f};
};

// Returns a copy, so the list stays as it was even if the tree is changed afterwards.
std::vector<std::uint32_t> OfSubType(game::EntityTree const& tree, EGameItemSub sub) {
    return tree.subtype_list(sub);
}

// The whole mesh keeps all five parts, and the split ones add up to the same number, 2 + 2 + 1, so
// no part is lost or doubled. "roof" is no special name and stays in the body, in its original
// order.
TEST(TrainSplit, WindowAndGlowPartsGoToTheirOwnMeshes) {
    game::train_mesh_set_t const set =
        game::SplitTrainMesh(Box({0, 0, 0}, {1, 1, 1}, {"body", "window", "glow", "roof", "window"}));
    EXPECT_EQ(set.whole.parts.size(), 5u);
    ASSERT_EQ(set.body.parts.size(), 2u);
    EXPECT_EQ(set.body.parts[1].name, "roof");
    EXPECT_EQ(set.windows.parts.size(), 2u);
    EXPECT_EQ(set.glow.parts.size(), 1u);
}

// Three markers on a 56 m straight line: with its two 100 m runs beyond the ends, the chain is 256 m.
TEST(Railways, A256MetreRailwayGets129SamplesAsManySleepersAndTwoTrainsAtAQuarterAndAHalf) {
    // With 128 steps of 2 m over 256 m there are 129 samples, one more than steps because both
    // ends count.
    scene_t s;
    std::vector<game::GameItem> const items{Item(EGameItemSub::Train_RailwayPoint0, {0, 0, 0}),
                                            Item(EGameItemSub::Train_RailwayPoint0, {28, 0, 0}),
                                            Item(EGameItemSub::Train_RailwayPoint0, {56, 0, 0})};
    game::railways_built_t const built = game::AddRailways(items, s.terrain, Models(), s.tree);
    ASSERT_EQ(built.railways.size(), 1u);
    auto const& railway = dynamic_cast<Railway const&>(*s.tree.entity(built.railways[0]).data_);
    ASSERT_EQ(railway.points.size(), 129u);
    // The first marker is at 0 and the last at 56, so the 100 m runs put the ends at -100 and 156.
    EXPECT_NEAR(railway.points.front().x, -100.0f, 1e-3f);
    EXPECT_NEAR(railway.points.back().x, 156.0f, 1e-3f);
    EXPECT_NEAR(railway.length, 256.0f, 1e-2f);
    EXPECT_EQ(OfSubType(s.tree, EGameItemSub::Train_Proxy_Footbridge).size(), 129u);
    // 128 sample pairs, two rails of four triangles each.
    EXPECT_EQ(railway.vertex_range[0], 0u);
    // Two rails of four triangles with three vertices each make 24 vertices per pair of samples,
    // 3072 in all. As this is the only railway, its range covers the whole vertex list.
    EXPECT_EQ(railway.vertex_range[1], 128u * 24u);
    EXPECT_EQ(built.rail_vertices.size(), 128u * 24u);

    ASSERT_EQ(railway.trains.size(), 2u);
    // The distance is counted from the start of the chain, not from the first marker: a quarter of
    // 256 is 64 and half is 128.
    EXPECT_NEAR(railway.trains[0].distance, 64.0f, 1e-2f);
    EXPECT_NEAR(railway.trains[1].distance, 128.0f, 1e-2f);
    for (auto const& train : railway.trains) {
        EXPECT_FLOAT_EQ(train.car_length, 14.0f);
        ASSERT_EQ(train.car_ids.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            auto const& wagon = dynamic_cast<Wagon const&>(*s.tree.entity(train.car_ids[i]).data_);
            // The front of car i lies i car lengths behind the front of the train. For the first
            // train the locomotive's front is at -100 + 64 = -36 and its back at -50, where the
            // next wagon's front begins. The last wagon ends at -92, still on the chain.
            float const front = -100.0f + train.distance - 14.0f * static_cast<float>(i);
            EXPECT_NEAR(wagon.front.x, front, 1e-2f) << i;
            EXPECT_NEAR(wagon.back.x, front - 14.0f, 1e-2f) << i;
            EXPECT_EQ(wagon.model, i == 0 ? "train_locomotive0" : "train_wagon0");
            // The car's box spans its 14 m between back and front.
            math::BoundingBox const& box = s.tree.entity(train.car_ids[i]).box_;
            EXPECT_NEAR(box.min.x, front - 14.0f, 1e-2f);
            EXPECT_NEAR(box.max.x, front, 1e-2f);
        }
    }
}

TEST(Railways, EachRailIsARidgeOnAFifthOfTheTrackAtEitherEdge) {
    scene_t s;
    std::vector<game::GameItem> const items{Item(EGameItemSub::Train_RailwayPoint1, {0, 0, 0}),
                                            Item(EGameItemSub::Train_RailwayPoint1, {10, 0, 0}),
                                            Item(EGameItemSub::Train_RailwayPoint1, {20, 0, 0})};
    game::railways_built_t const built = game::AddRailways(items, s.terrain, Models(), s.tree);
    // Without this check a scene with no railway would leave no vertices, and the loop below would
    // pass without testing anything.
    ASSERT_EQ(built.railways.size(), 1u);
    // Running along +x the left edge (c + s) is at y = +1.4: the first rail covers 1.4..0.84, the
    // second -0.84..-1.4; outer and inner points 0.2 above the ground, the middle 0.4.
    for (std::size_t v = 0; v < built.rail_vertices.size(); ++v) {
        V3 const p = built.rail_vertices[v];
        // Dropping the sign folds the right rail onto the left, so one set of limits serves both.
        float const y = std::abs(p.y);
        ASSERT_GE(y, 0.84f - 1e-4f) << v;
        ASSERT_LE(y, 1.4f + 1e-4f) << v;
        // 1.12 is halfway between 0.84 and 1.4, the line of the ridge. A vertex there must be at
        // the upper height and one anywhere else at the lower.
        if (std::abs(y - 1.12f) < 1e-3f)
            EXPECT_NEAR(p.z, 0.4f, 1e-5f) << v;
        else
            EXPECT_NEAR(p.z, 0.2f, 1e-5f) << v;
    }
}

TEST(Railways, MarkerGroupsOfTwoOrFewerMakeNoRailway) {
    struct case_t {
        char const* name;
        std::vector<V3> markers;
        std::size_t railways;
    };
    // In the third case the last marker is 201 m from the one before it, just over the limit,
    // which leaves a group of two. In the fourth a gap of 500 m parts the groups, and both are
    // large enough.
    std::vector<case_t> const cases{
        {"three together", {{0, 0, 0}, {100, 0, 0}, {190, 0, 0}}, 1},
        {"two", {{0, 0, 0}, {100, 0, 0}}, 0},
        {"third farther than 200 m", {{0, 0, 0}, {100, 0, 0}, {301, 0, 0}}, 0},
        {"two groups of three", {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {600, 0, 0}, {650, 0, 0}, {700, 0, 0}}, 2},
    };
    for (case_t const& c : cases) {
        scene_t s;
        std::vector<game::GameItem> items;
        for (V3 const& p : c.markers)
            items.push_back(Item(EGameItemSub::Train_RailwayPoint0, p));
        game::railways_built_t const built = game::AddRailways(items, s.terrain, Models(), s.tree);
        EXPECT_EQ(built.railways.size(), c.railways) << c.name;
        // Two trains of four cars make 8 vehicles per railway. Where no railway is made there must
        // be no stray cars either.
        EXPECT_EQ(OfSubType(s.tree, EGameItemSub::Train_Proxy_LocomotiveOrWagon).size(), 8u * c.railways) << c.name;
    }
}

TEST(Railways, WithoutASleeperSizeTheSleepersHaveZeroSize) {
    scene_t s;
    game::train_models_t models = Models();
    // Stands for a model set in which no sleeper size was given; the sleepers must still be added,
    // only with no extent.
    models.footbridge_scale = {};
    std::vector<game::GameItem> const items{Item(EGameItemSub::Train_RailwayPoint0, {0, 0, 0}),
                                            Item(EGameItemSub::Train_RailwayPoint0, {10, 0, 0}),
                                            Item(EGameItemSub::Train_RailwayPoint0, {20, 0, 0})};
    game::AddRailways(items, s.terrain, models, s.tree);
    std::vector<std::uint32_t> const sleepers = OfSubType(s.tree, EGameItemSub::Train_Proxy_Footbridge);
    ASSERT_FALSE(sleepers.empty());
    game::Entity const& e = s.tree.entity(sleepers[3]);
    EXPECT_FLOAT_EQ(e.box_.max.x - e.box_.min.x, 0.0f);
    ASSERT_TRUE(e.transform_.has_value());
    // Two different points of the model are sent through the transform. With a zero scale both
    // land on the sleeper's position, so their distance is 0 wherever the sleeper lies.
    V3 const tip = math::transform_point(*e.transform_, {1, 1, 1});
    V3 const origin = math::transform_point(*e.transform_, {0, 0, 0});
    EXPECT_FLOAT_EQ(math::length(tip - origin), 0.0f);
}

// A square lane of four points, 100 m a side, driven anticlockwise.
std::vector<std::vector<V3>> SquareLane() { return {{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}}; }

TEST(RoadVehicles, EachVehicleStandsOnTheClosestPointOfItsNearestSegmentIncludingTheClosingOne) {
    struct case_t {
        V3 placed;
        std::uint64_t segment;
        V3 on_lane;
        V3 forward;
    };
    // The segment number is the index of the point it starts from. The last case is 3 m from the
    // line between (0, 100) and (0, 0), which exists only if the lane is closed; it is driven
    // towards -y.
    std::vector<case_t> const cases{
        {{30, -5, 0}, 0, {30, 0, 0}, {1, 0, 0}},
        {{104, 60, 0}, 1, {100, 60, 0}, {0, 1, 0}},
        {{-3, 40, 0}, 3, {0, 40, 0}, {0, -1, 0}},  // from the last point back to the first
    };
    for (case_t const& c : cases) {
        // A new scene for each case keeps the vehicles of the earlier cases out of the tree.
        scene_t s;
        std::vector<std::uint32_t> const ids = game::AddRoadVehicles(
            std::vector<game::GameItem>{Item(EGameItemSub::Train_Car0, c.placed)}, SquareLane(), s.terrain, Models(),
            s.tree);
        ASSERT_EQ(ids.size(), 1u);
        auto const& car = dynamic_cast<Train_Car const&>(*s.tree.entity(ids[0]).data_);
        EXPECT_EQ(car.segment, c.segment);
        EXPECT_NEAR(math::length(car.position - c.on_lane), 0.0f, 1e-4f);
        EXPECT_NEAR(math::length(car.forward - c.forward), 0.0f, 1e-5f);
    }
}

TEST(RoadVehicles, GroomersDriveAt20KmhOtherVehiclesAt12AndAHalfMetresASecondAllSharingOnePositionList) {
    scene_t s;
    std::vector<game::GameItem> const items{Item(EGameItemSub::Train_Car0, {10, 0, 0}),
                                            Item(EGameItemSub::Train_CarSnowGroomer0, {50, 0, 0}, 2.0f),
                                            Item(EGameItemSub::Train_CarBuss0, {90, 0, 0})};
    std::vector<std::uint32_t> const ids = game::AddRoadVehicles(items, SquareLane(), s.terrain, Models(), s.tree);
    ASSERT_EQ(ids.size(), 3u);
    auto const& car = dynamic_cast<Train_Car const&>(*s.tree.entity(ids[0]).data_);
    auto const& groomer = dynamic_cast<Train_Car const&>(*s.tree.entity(ids[1]).data_);
    auto const& bus = dynamic_cast<Train_Car const&>(*s.tree.entity(ids[2]).data_);
    EXPECT_FLOAT_EQ(car.speed, 12.5f);
    EXPECT_FLOAT_EQ(bus.speed, 12.5f);
    // 20 km/h divided by 3.6 is 5.5556 m/s.
    EXPECT_NEAR(groomer.speed, 5.555556f, 1e-5f);
    // The groomer is placed as a train sub-type but names the standing groomer as its mesh.
    EXPECT_EQ(groomer.mesh_subtype, EGameItemSub::Standing_SnowGroomer0);
    EXPECT_FLOAT_EQ(groomer.scale, 2.0f);
    EXPECT_EQ(car.state, 1);
    // This compares the pointers, not the contents: both vehicles must hold the very same list, or
    // a change made through one would not be seen by the other.
    ASSERT_EQ(car.positions, groomer.positions);
    ASSERT_EQ(car.positions->size(), 3u);
    // The entries follow the order of the returned ids, so the index into one also fits the other.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ((*car.positions)[k].entity, ids[k]);
    // The groomer's box is its 5 m model at twice the size.
    math::BoundingBox const& box = s.tree.entity(ids[1]).box_;
    // The model's length lies along y, but the vehicle at x = 50 drives along +x, so its 5 m times
    // 2 appear in the x extent of the box.
    EXPECT_NEAR(box.max.x - box.min.x, 10.0f, 1e-3f);
}

// A vehicle without a model stops the set-up with an exception and is not skipped silently.
TEST(RoadVehicles, AVehicleWhoseModelIsMissingFails) {
    scene_t s;
    std::vector<game::GameItem> const items{Item(EGameItemSub::Train_Car3, {10, 0, 0})};
    EXPECT_THROW(game::AddRoadVehicles(items, SquareLane(), s.terrain, Models(), s.tree), std::out_of_range);
}

TEST(RoadVehicles, WithoutLanesAVehicleStaysWhereItWasPlaced) {
    scene_t s;
    std::vector<std::uint32_t> const ids = game::AddRoadVehicles(
        std::vector<game::GameItem>{Item(EGameItemSub::Train_Car0, {7, 8, 0})}, {}, s.terrain, Models(), s.tree);
    auto const& car = dynamic_cast<Train_Car const&>(*s.tree.entity(ids[0]).data_);
    // The comparison is exact because without lanes there is no nearest point to compute, and the
    // ground lies at height 0 like the item.
    EXPECT_EQ(car.position, (V3{7, 8, 0}));
}

// A range is a start and a count. {48, 24} and {0, 48} sort so that the second ends at 48, where
// the first begins, and become {0, 72}. {0, 24} ends at 24 and leaves a gap before 48, so that
// pair stays apart.
TEST(RailRanges, SortedAdjacentRangesMergeAndEmptyOnesGo) {
    using ranges_t = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    struct case_t {
        ranges_t in, out;
    };
    std::vector<case_t> const cases{
        {{{48, 24}, {0, 48}}, {{0, 72}}},
        {{{0, 24}, {48, 24}}, {{0, 24}, {48, 24}}},
        {{{0, 24}, {24, 0}, {24, 24}}, {{0, 48}}},
        {{{100, 0}}, {}},
        {{}, {}},
    };
    for (case_t const& c : cases) {
        // The merge works in place, so it gets a copy and the case itself stays unchanged.
        ranges_t r = c.in;
        game::MergeRailRanges(r);
        EXPECT_EQ(r, c.out);
    }
}

TEST(CustomRenderData, CopyingSharesTheMeshesAndKeepsTheMatrices) {
    game::ns_framedata::CustomRenderData data;
    auto const mesh = std::make_shared<int>(1);
    data.first_items.push_back({mesh, mesh, math::mat4_translation({1, 2, 3})});
    game::ns_framedata::CustomRenderData const copy = data;
    // One owner is the local pointer, two are in the item and two in its copy, which makes five.
    // Had the meshes been cloned, the count would have stayed at three.
    EXPECT_EQ(mesh.use_count(), 5);
    // The x of the translation is found at index 3, the end of the first row, so the matrix is
    // stored row by row.
    EXPECT_EQ(copy.first_items[0].world.m[3], 1.0f);
    // The matrix must lie on a 64-byte boundary in the copied vector too, so the new storage has
    // to respect the type's alignment.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&copy.first_items[0].world) % 64, 0u);
    EXPECT_TRUE(copy.second_items.empty());
}

}  // namespace
