// The net builders over a small flat scene: what bodies each fence, railing, wall and fabric net adds
// to the entity index (a census per sub-type: bodies, capsules, capsule radii), and the shapes the
// rider meets (post heights, rail capsules, wall stones, plank spacing).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_src/renderers/net_builders.h"
#include "game_src/renderers/net_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/npc/npc_terrain_fixture.h"

namespace {

using game::EGameItemSub;
using S = game::EGameItemSub;
using V3 = math::Vec3<float>;
namespace nru = game::net_renderer_util;

struct census_entry_t {
    int bodies = 0;
    int capsules = 0;
    std::set<int> radii_mm;  // capsule radii, millimetres
    friend bool operator==(census_entry_t const&, census_entry_t const&) = default;
};
using census_t = std::map<EGameItemSub, census_entry_t>;

std::ostream& operator<<(std::ostream& os, census_t const& c) {
    for (auto const& [sub, e] : c) {
        os << "\n  " << static_cast<int>(sub) << ": " << e.bodies << " bodies, " << e.capsules << " capsules, radii";
        for (int r : e.radii_mm)
            os << " " << r;
    }
    return os;
}

census_t Census(game::EntityTree const& tree) {
    census_t out;
    for (game::Entity const& e : tree.entities()) {
        if (e.subtype_ == S::None)
            continue;
        census_entry_t& c = out[e.subtype_];
        ++c.bodies;
        for (game::collision_shape_t const& s : e.shapes_)
            if (auto const* cap = std::get_if<math::Capsule>(&s.geometry)) {
                ++c.capsules;
                c.radii_mm.insert(static_cast<int>(std::lround(cap->radius * 1000.0f)));
            }
    }
    return out;
}

std::vector<std::uint32_t> Ids(game::EntityTree const& tree, EGameItemSub sub) {
    std::vector<std::uint32_t> ids;
    for (game::Entity const& e : tree.entities())
        if (e.subtype_ == sub)
            ids.push_back(e.id_);
    return ids;
}

game::ns_entitydata::NetPole const& PoleOf(game::EntityTree const& tree, std::uint32_t id) {
    return dynamic_cast<game::ns_entitydata::NetPole const&>(*tree.entity(id).data_);
}

math::Capsule const& CapsuleOf(game::EntityTree const& tree, std::uint32_t id, std::size_t k = 0) {
    return std::get<math::Capsule>(tree.entity(id).shapes_.at(k).geometry);
}

// Items in a row along +x from (50, 50) on the flat terrain (height 0), `gap` metres apart.
std::vector<game::GameItem> Row(EGameItemSub sub, int count, float gap, float scale, std::string const& text = {}) {
    std::vector<game::GameItem> items;
    for (int i = 0; i < count; ++i) {
        game::GameItem item;
        item.subtype_ = sub;
        item.pos_ = {50.0f + gap * static_cast<float>(i), 50.0f, 0.0f};
        item.scale_ = {scale, scale, scale};
        item.text_ = text;
        items.push_back(item);
    }
    return items;
}

struct NetBuild : ::testing::Test {
    test::slope_terrain terrain{0.0f};
    game::EntityTree tree{0.0f, 0.0f, 200.0f, 200.0f};

    game::net_build_result_t Build(std::vector<game::GameItem> const& items) {
        return game::BuildNetEntities(terrain.proxy, items, tree, 1.0f);
    }
};

// ---- The census of every builder

struct census_case_t {
    char const* name;
    EGameItemSub sub;
    int points;
    float gap;
    float scale;
    census_t expected;
};

TEST_F(NetBuild, EachBuilderAddsItsBodiesCapsulesAndRadii) {
    using E = census_entry_t;
    std::vector<census_case_t> const cases = {
        // Posts without collision; per gap a railable top rail and a plain lower rail, 0.75 x 0.54 thick.
        {"picket fence", S::Net_Staket0, 3, 1.0f, 0.25f,
         {{S::Net_Proxy_HardPole0, E{5, 2, {405}}}, {S::Net_Proxy_HardPole_Railable0, E{2, 2, {405}}}}},
        // A pole per point, two capsules per gap, one net body without shape.
        {"orange net", S::Net_Orange1, 3, 4.0f, 1.0f,
         {{S::Net_Orange1, E{3, 3, {100}}},
          {S::Net_Proxy_FabricSegment, E{2, 4, {660}}},
          {S::Net_Proxy_Fabric, E{1, 0, {}}}}},
        // A gap 2 long on flat ground with scale 1: one layer of two stones.
        {"stone wall", S::Net_Stone0, 3, 2.0f, 1.0f, {{S::Net_Stone0, E{2, 4, {500}}}}},
        // A wall of the second sub-type is made of first sub-type stones.
        {"second stone wall", S::Net_Stone1, 2, 2.0f, 1.0f, {{S::Net_Stone0, E{1, 2, {500}}}}},
        // Scale 2 lifts the rail 1 above the ground: two braces per point and the rail.
        {"bridge railing A", S::Net_Bridge_RailTypeA0, 2, 3.0f, 2.0f,
         {{S::Net_Proxy_HardPole0, E{4, 4, {540}}}, {S::Net_Proxy_HardPole_Railable0, E{1, 1, {540}}}}},
        // Two posts and a cross bar per point.
        {"bridge railing B", S::Net_Bridge_RailTypeB1, 2, 3.0f, 2.0f,
         {{S::Net_Proxy_HardPole0, E{6, 6, {540}}}, {S::Net_Proxy_HardPole_Railable0, E{1, 1, {540}}}}},
        // One post per point.
        {"bridge railing C", S::Net_Bridge_RailTypeC0, 2, 3.0f, 2.0f,
         {{S::Net_Proxy_HardPole0, E{2, 2, {540}}}, {S::Net_Proxy_HardPole_Railable0, E{1, 1, {540}}}}},
        // Two crossing braces and a cross bar without collision per point; three rails and a support
        // without collision per gap.
        {"wide bridge railing", S::Net_Bridge_RailWideA0, 2, 3.0f, 2.0f,
         {{S::Net_Proxy_HardPole0, E{7, 4, {540}}}, {S::Net_Proxy_HardPole_Railable0, E{3, 3, {540}}}}},
        // Two posts per point; planks 1 apart across a gap of 3 (at 0, 1/3 and 2/3); three rails.
        {"bridge planks", S::Net_Bridge_Planks0, 2, 3.0f, 2.0f,
         {{S::Net_Proxy_HardPole0, E{7, 7, {540}}}, {S::Net_Proxy_HardPole_Railable0, E{3, 3, {540}}}}},
    };
    for (census_case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        game::EntityTree fresh(0.0f, 0.0f, 200.0f, 200.0f);
        game::BuildNetEntities(terrain.proxy, Row(c.sub, c.points, c.gap, c.scale), fresh, 1.0f);
        EXPECT_EQ(Census(fresh), c.expected);
    }
}

TEST_F(NetBuild, APolylineOfOnePointGivesFencesTheirPostAndRailingsWallsAndPlanksNothing) {
    struct case_t {
        EGameItemSub sub;
        int bodies;
    };
    for (case_t const c : {case_t{S::Net_GarsGard_Straight0, 1}, case_t{S::Net_GarsGard_Aligned1, 1},
                           case_t{S::Net_Staket1, 1}, case_t{S::Net_Bridge_RailTypeA1, 0},
                           case_t{S::Net_Bridge_RailTypeB0, 0}, case_t{S::Net_Bridge_RailTypeC1, 0},
                           case_t{S::Net_Bridge_RailWideA1, 0}, case_t{S::Net_Bridge_Planks1, 0},
                           case_t{S::Net_Stone0, 0}, case_t{S::Net_Stone1, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.sub));
        game::EntityTree fresh(0.0f, 0.0f, 200.0f, 200.0f);
        game::BuildNetEntities(terrain.proxy, Row(c.sub, 1, 1.0f, 2.0f), fresh, 1.0f);
        EXPECT_EQ(fresh.entity_count(), static_cast<std::size_t>(c.bodies));
    }
}

// Items farther apart than 20 m are separate polylines, nearer ones one; the proxy sub-types are
// not built at all.
TEST_F(NetBuild, ItemsWithin20MetresFormOnePolylineAndProxiesAreIgnored) {
    std::vector<game::GameItem> items = Row(S::Net_Stone0, 2, 19.0f, 1.0f);
    std::vector<game::GameItem> far = Row(S::Net_Stone0, 2, 21.0f, 1.0f);
    for (game::GameItem& item : far)
        item.pos_.y += 100.0f;
    items.insert(items.end(), far.begin(), far.end());
    for (S const proxy : {S::Net_Proxy_Fabric, S::Net_Proxy_FabricSegment, S::Net_Proxy_HardPole0,
                          S::Net_Proxy_HardPole_Railable0})
        items.push_back(Row(proxy, 1, 1.0f, 1.0f).front());
    Build(items);
    // The near pair is one wall of one gap; the far pair are two lone points: no wall.
    EXPECT_EQ(Ids(tree, S::Net_Stone0).size(), 1u);
    EXPECT_EQ(tree.entity_count(), 1u);
}

// ---- Rail fences

TEST_F(NetBuild, AStraightRailFenceOfTwoPointsHasTallThinPostsAndRailsUpToThePostTops) {
    Build(Row(S::Net_GarsGard_Straight0, 2, 3.0f, 1.0f));
    std::vector<std::uint32_t> posts, rails;
    for (std::uint32_t id : Ids(tree, S::Net_Proxy_HardPole0))
        (PoleOf(tree, id).axis == V3{0.0f, 0.0f, 1.0f} ? posts : rails).push_back(id);
    ASSERT_EQ(posts.size(), 2u);
    for (std::uint32_t id : posts) {
        math::Capsule const& c = CapsuleOf(tree, id);
        EXPECT_FLOAT_EQ(c.radius, 0.1f);
        EXPECT_NEAR(c.b.z - c.a.z, 4.2f - 0.1f, 1e-5f);
    }
    // Heights from -1 up to at most 4, 0.44 to 0.80 apart: between 7 and 12 rails.
    EXPECT_GE(rails.size(), 7u);
    EXPECT_LE(rails.size(), 12u);
    std::vector<float> mids;
    for (std::uint32_t id : rails) {
        game::ns_entitydata::NetPole const& pole = PoleOf(tree, id);
        V3 const end = math::transform_point(pole.model, {0.0f, 0.0f, 1.0f});
        mids.push_back((pole.position.z + end.z) / 2.0f);
    }
    std::sort(mids.begin(), mids.end());
    // Each end is jittered by at most 0.22, so a rail's middle stays within 0.22 of its height.
    EXPECT_GE(mids.front(), -1.0f - 0.22f);
    EXPECT_LE(mids.back(), 4.0f + 0.22f);
}

// In the first gap a rail's capsule is pulled in to 0.9 of the rail; the topmost rail's capsule lies
// 0.75 below the drawn rail, the others run along it.
TEST_F(NetBuild, RailFenceCapsulesArePulledInOnTheFirstGapAndLoweredUnderTheTopRail) {
    for (S const sub : {S::Net_GarsGard_Straight1, S::Net_GarsGard_Aligned0}) {
        SCOPED_TRACE(static_cast<int>(sub));
        game::EntityTree fresh(0.0f, 0.0f, 200.0f, 200.0f);
        game::BuildNetEntities(terrain.proxy, Row(sub, 3, 3.0f, 1.0f), fresh, 1.0f);
        struct rail_t {
            std::uint32_t id;
            bool first_gap;
            float drawn_mid_z;
        };
        std::vector<rail_t> rails;
        for (std::uint32_t id : Ids(fresh, S::Net_Proxy_HardPole0)) {
            game::ns_entitydata::NetPole const& pole = PoleOf(fresh, id);
            if (pole.axis == V3{0.0f, 0.0f, 1.0f})
                continue;
            V3 const end = math::transform_point(pole.model, {0.0f, 0.0f, 1.0f});
            rails.push_back({id, pole.position.x < 53.0f && end.x < 53.5f, (pole.position.z + end.z) / 2.0f});
            math::Capsule const& c = CapsuleOf(fresh, id);
            float const drawn = math::length(end - pole.position);
            float const collided = math::length(c.b - c.a);
            EXPECT_NEAR(collided, rails.back().first_gap ? 0.9f * drawn : drawn, 1e-3f);
            EXPECT_FLOAT_EQ(c.radius, 0.75f);
        }
        // Per gap exactly one rail, the topmost, has its capsule 0.75 below it; the others run along it.
        for (bool const first : {true, false}) {
            int lowered = 0, along = 0;
            for (rail_t const& r : rails) {
                if (r.first_gap != first)
                    continue;
                math::Capsule const& c = CapsuleOf(fresh, r.id);
                float const drop = r.drawn_mid_z - (c.a.z + c.b.z) / 2.0f;
                if (std::abs(drop - 0.75f) < 1e-3f)
                    ++lowered;
                else if (std::abs(drop) < 1e-3f)
                    ++along;
            }
            EXPECT_EQ(lowered, 1);
            EXPECT_GE(along, 1);
        }
    }
}

// ---- Picket fences

TEST_F(NetBuild, APicketFencesTopRailIsGrindableAndItsLowerRailIsNot) {
    Build(Row(S::Net_Staket0, 2, 1.0f, 0.25f));
    std::vector<std::uint32_t> const top = Ids(tree, S::Net_Proxy_HardPole_Railable0);
    ASSERT_EQ(top.size(), 1u);
    math::Capsule const& rail = CapsuleOf(tree, top[0]);
    // From post top to post top, 4 x 0.25 above the ground.
    EXPECT_FLOAT_EQ(rail.a.z, 1.0f);
    EXPECT_FLOAT_EQ(rail.b.z, 1.0f);
    EXPECT_FLOAT_EQ(rail.b.x - rail.a.x, 1.0f);
    int lower = 0;
    for (std::uint32_t id : Ids(tree, S::Net_Proxy_HardPole0)) {
        if (tree.entity(id).shapes_.empty())
            continue;  // a post
        ++lower;
        // Three quarters of the way from 1 below the ground to the top.
        EXPECT_FLOAT_EQ(CapsuleOf(tree, id).a.z, -1.0f + 0.75f * 2.0f);
    }
    EXPECT_EQ(lower, 1);
}

// ---- Bridge railings and planks

// A point of scale 1 or less gets no posts, but the rails to and from it are built at its rail
// height z + scale - 1.
TEST_F(NetBuild, ABridgePointOfScaleOneHasNoPostsButItsRailsAreBuilt) {
    std::vector<game::GameItem> items = Row(S::Net_Bridge_RailTypeB0, 3, 3.0f, 2.0f);
    items[1].scale_ = {0.7f, 0.7f, 0.7f};
    Build(items);
    EXPECT_EQ(Ids(tree, S::Net_Proxy_HardPole0).size(), 6u);  // three bars at each end point
    std::vector<float> rail_ends;
    for (std::uint32_t id : Ids(tree, S::Net_Proxy_HardPole_Railable0)) {
        math::Capsule const& c = CapsuleOf(tree, id);
        if (std::abs(c.a.x - 53.0f) < 1e-3f)
            rail_ends.push_back(c.a.z);
        if (std::abs(c.b.x - 53.0f) < 1e-3f)
            rail_ends.push_back(c.b.z);
    }
    ASSERT_EQ(rail_ends.size(), 2u);
    for (float z : rail_ends)
        EXPECT_NEAR(z, 0.7f - 1.0f, 1e-5f);
}

struct planks_case_t {
    float gap;      // metres between the two points
    float spacing;  // the first multiplier of the item text
    int planks;
};

TEST_F(NetBuild, PlanksLieTheirSpacingApartAndStopHalfASpacingShortOfTheNextPoint) {
    for (planks_case_t const c : {planks_case_t{0.5f, 1.0f, 0}, planks_case_t{0.51f, 1.0f, 1},
                                  planks_case_t{1.49f, 1.0f, 1}, planks_case_t{1.51f, 1.0f, 2},
                                  planks_case_t{3.0f, 0.5f, 6}, planks_case_t{10.0f, 2.0f, 5}}) {
        SCOPED_TRACE(c.gap);
        game::EntityTree fresh(0.0f, 0.0f, 200.0f, 200.0f);
        // Scale 1: no posts, so every plain bar is a plank.
        game::BuildNetEntities(terrain.proxy, Row(S::Net_Bridge_Planks1, 2, c.gap, 1.0f, std::to_string(c.spacing)),
                               fresh, 1.0f);
        EXPECT_EQ(Ids(fresh, S::Net_Proxy_HardPole0).size(), static_cast<std::size_t>(c.planks));
        EXPECT_EQ(Ids(fresh, S::Net_Proxy_HardPole_Railable0).size(), 3u);
    }
}

// A plank spacing of zero or below from an item text never reached the end of the gap: the build
// never returned. Such planks are refused; the other nets of the scene are still built.
TEST_F(NetBuild, PlanksWithAZeroOrNegativeSpacingAreRefusedAndTheBuildFinishes) {
    for (char const* text : {"0", "-1", "plank -0.5 2", "0.0000001"}) {
        SCOPED_TRACE(text);
        game::EntityTree fresh(0.0f, 0.0f, 200.0f, 200.0f);
        std::vector<game::GameItem> items = Row(S::Net_Bridge_Planks0, 2, 3.0f, 2.0f, text);
        std::vector<game::GameItem> wall = Row(S::Net_Stone0, 2, 2.0f, 1.0f);
        for (game::GameItem& item : wall)
            item.pos_.y += 60.0f;
        items.insert(items.end(), wall.begin(), wall.end());
        game::BuildNetEntities(terrain.proxy, items, fresh, 1.0f);
        EXPECT_TRUE(Ids(fresh, S::Net_Proxy_HardPole0).empty());
        EXPECT_TRUE(Ids(fresh, S::Net_Proxy_HardPole_Railable0).empty());
        EXPECT_EQ(Ids(fresh, S::Net_Stone0).size(), 1u);
    }
}

// Item scales reach the builders unchecked: a huge one made a rail fence lay rails, or a wall stack
// layers, by the million, and a scale that is not a number made a wall's layer count undefined.
TEST_F(NetBuild, HugeOrUndefinedScalesGiveBoundedFencesAndWalls) {
    struct case_t {
        EGameItemSub sub;
        float scale;
        std::size_t most_bodies;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    for (case_t const c : {case_t{S::Net_GarsGard_Straight0, 1e7f, 2 + nru::kMaxRailsPerGap},
                           case_t{S::Net_GarsGard_Aligned0, 1e7f, 2 + nru::kMaxRailsPerGap},
                           case_t{S::Net_Stone0, 1e7f, nru::kMaxWallLayers},
                           case_t{S::Net_Stone0, nan, 0}, case_t{S::Net_GarsGard_Straight1, nan, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.sub));
        SCOPED_TRACE(c.scale);
        game::EntityTree fresh(0.0f, 0.0f, 200.0f, 200.0f);
        game::BuildNetEntities(terrain.proxy, Row(c.sub, 2, 3.0f, c.scale), fresh, 1.0f);
        EXPECT_LE(fresh.entity_count(), c.most_bodies);
    }
}

// ---- Stone walls

TEST_F(NetBuild, AFlatStoneWallGapOfTwoHasOneLayerOfTwoStonesOneAndTwoFromItsStart) {
    Build(Row(S::Net_Stone0, 2, 2.0f, 1.0f));
    std::vector<std::uint32_t> const stones = Ids(tree, S::Net_Stone0);
    ASSERT_EQ(stones.size(), 1u);
    game::Entity const& e = tree.entity(stones[0]);
    ASSERT_EQ(e.shapes_.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        math::Capsule const& c = CapsuleOf(tree, stones[0], k);
        EXPECT_FLOAT_EQ(c.a.x, 50.0f + 1.0f + static_cast<float>(k));
        EXPECT_FLOAT_EQ(c.a.z, 0.0f);
        EXPECT_FLOAT_EQ(c.b.z, 1.0f);
        EXPECT_FLOAT_EQ(c.radius, 0.5f);
    }
    // The layer's model stands from the ground to the wall top: one unit of the stone model is half
    // the layer's thickness.
    game::ns_entitydata::NetPole const& layer = PoleOf(tree, stones[0]);
    EXPECT_FLOAT_EQ(layer.position.z, 0.5f);
    EXPECT_NEAR(math::transform_point(layer.model, {0.0f, 0.0f, 1.0f}).z, 1.0f, 1e-5f);
}

TEST_F(NetBuild, AStoneWallOnASlopeStacksLayersAtMostTwoHigh) {
    test::slope_terrain slope(0.5f);
    std::vector<game::GameItem> items;
    for (int i = 0; i < 2; ++i) {
        game::GameItem item;
        item.subtype_ = S::Net_Stone0;
        item.pos_ = {50.0f, 50.0f + 6.0f * static_cast<float>(i), 0.0f};
        items.push_back(item);
    }
    game::BuildNetEntities(slope.proxy, items, tree, 1.0f);
    // From the lower ground (25) to 1 above the higher (28): 4 metres, two layers.
    std::vector<std::uint32_t> const stones = Ids(tree, S::Net_Stone0);
    ASSERT_EQ(stones.size(), 2u);
    for (std::uint32_t id : stones)
        EXPECT_NEAR(CapsuleOf(tree, id).b.z - CapsuleOf(tree, id).a.z, 4.0f, 1e-3f);
}

// ---- Fabric nets

TEST_F(NetBuild, AFabricNetOfOnePointHasAPoleAndAnEmptyNet) {
    game::net_build_result_t const lists = Build(Row(S::Net_Red0, 1, 1.0f, 1.0f));
    EXPECT_EQ(Ids(tree, S::Net_Red0).size(), 1u);
    EXPECT_TRUE(Ids(tree, S::Net_Proxy_FabricSegment).empty());
    std::vector<std::uint32_t> const nets = Ids(tree, S::Net_Proxy_Fabric);
    ASSERT_EQ(nets.size(), 1u);
    auto const& net = dynamic_cast<game::ns_entitydata::NetData const&>(*tree.entity(nets[0]).data_);
    EXPECT_EQ(net.vertex_count, 0u);
    EXPECT_EQ(net.colour, (V3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(tree.entity(nets[0]).box_.max, (V3{51.0f, 51.0f, 1.0f}));
    EXPECT_TRUE(lists.upright.empty());
}

// Nets of several colours share the three lists, which stay of equal length; each net's range
// follows the one before.
TEST_F(NetBuild, FabricNetsShareTheThreeListsInBuildOrder) {
    std::vector<game::GameItem> items = Row(S::Net_Orange0, 3, 4.0f, 1.0f);
    std::vector<game::GameItem> blue = Row(S::Net_Blue2, 2, 4.0f, 2.0f);
    for (game::GameItem& item : blue)
        item.pos_.y += 50.0f;
    items.insert(items.end(), blue.begin(), blue.end());
    game::net_build_result_t const lists = Build(items);
    EXPECT_EQ(lists.upright.size(), lists.outward.size());
    EXPECT_EQ(lists.upright.size(), lists.inward.size());
    EXPECT_EQ(lists.upright.size() % 3, 0u);
    std::vector<std::uint32_t> const nets = Ids(tree, S::Net_Proxy_Fabric);
    ASSERT_EQ(nets.size(), 2u);
    std::map<float, game::ns_entitydata::NetData const*> by_blue;
    for (std::uint32_t id : nets) {
        auto const* net = dynamic_cast<game::ns_entitydata::NetData const*>(tree.entity(id).data_.get());
        by_blue[net->colour.z] = net;
    }
    // Blue nets are built before orange ones.
    EXPECT_EQ(by_blue.at(1.0f)->first_vertex, 0u);
    EXPECT_EQ(by_blue.at(0.0f)->first_vertex, by_blue.at(1.0f)->vertex_count);
    EXPECT_EQ(by_blue.at(0.0f)->first_vertex + by_blue.at(0.0f)->vertex_count, lists.upright.size());
    // Two points of scale 2: the net top stands 4 above the ground at a pole.
    float top = 0.0f;
    for (std::uint64_t v = 0; v < by_blue.at(1.0f)->vertex_count; ++v)
        top = std::max(top, lists.upright[v].z);
    EXPECT_GT(top, 4.0f - 0.06f);
    EXPECT_LT(top, 4.0f + 0.06f);
}

TEST_F(NetBuild, AFabricPoleOfScaleTwoIsFourHighAndTheEndPolesKeepTheGroundNormal) {
    Build(Row(S::Net_Blue0, 2, 4.0f, 2.0f));
    for (std::uint32_t id : Ids(tree, S::Net_Blue0)) {
        game::ns_entitydata::NetPole const& pole = PoleOf(tree, id);
        EXPECT_EQ(pole.axis, (V3{0.0f, 0.0f, 1.0f}));
        math::Capsule const& c = CapsuleOf(tree, id);
        EXPECT_NEAR(c.b.z - c.a.z, 4.0f, 1e-5f);
        // The pole model, 1 high, is drawn 4 high.
        EXPECT_NEAR(math::transform_point(pole.model, {0.0f, 0.0f, 1.0f}).z, 4.0f, 1e-4f);
    }
}

TEST_F(NetBuild, TwoFabricPolesAtOnePlaceGiveSegmentCapsulesThatDropALittle) {
    Build(Row(S::Net_Orange2, 2, 0.0f, 1.0f));
    std::vector<std::uint32_t> const segments = Ids(tree, S::Net_Proxy_FabricSegment);
    ASSERT_EQ(segments.size(), 1u);
    ASSERT_EQ(tree.entity(segments[0]).shapes_.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        math::Capsule const& c = CapsuleOf(tree, segments[0], k);
        EXPECT_FLOAT_EQ(c.a.z - c.b.z, 0.033f);
        EXPECT_EQ(c.a.x, c.b.x);
        EXPECT_FLOAT_EQ(c.radius, 0.66f);
    }
}

}  // namespace
