// The house renderer's work on a small fixture house: its painted parts, its light and chimney
// anchors, which windows are lit, and the walls that stop a rider.

#include "game_src/renderers/house_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "game_src/player/player_step.h"
#include "game_src/renderers/loaded_models.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session_fixture.h"
#include "math_src/camera.h"

namespace {

using game::EGameItemSub;
using game::HouseLight;
using V3 = math::Vec3<float>;

void ExpectNear(V3 a, V3 b, char const* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// A part of triangles given as corner triples.
gfx::ObjGroup Part(std::string name, std::vector<std::array<V3, 3>> const& triangles, std::uint32_t first) {
    gfx::ObjGroup part;
    part.name = std::move(name);
    for (auto const& t : triangles) {
        auto const base = static_cast<std::uint32_t>(part.positions.size());
        part.positions.insert(part.positions.end(), t.begin(), t.end());
        part.faces.push_back({base, base + 1, base + 2});
    }
    part.first_vertex = first;
    part.vertex_count = static_cast<std::uint32_t>(3 * triangles.size());
    return part;
}

// Six triangles through a box's corners: enough surface for these tests.
std::vector<std::array<V3, 3>> BoxTriangles(V3 lo, V3 hi) {
    std::vector<std::array<V3, 3>> out;
    auto const c = math::box_corners(math::box_from_min_max(lo, hi));
    for (std::size_t i = 0; i + 2 < c.size(); ++i)
        out.push_back({c[i], c[i + 1], c[i + 2]});
    return out;
}

// Walls 10 m along x, 6 m deep, 5 m high on the origin; a roof trim; one window with its light
// facing out of the front wall (-y); a chimney point at (3, 1, 8).
gfx::SubObjVBO FixtureHouse() {
    gfx::SubObjVBO m;
    m.parts.push_back(Part("wall_", BoxTriangles({-5, -3, 0}, {5, 3, 5}), 100));
    m.parts.push_back(Part("border_", BoxTriangles({-5.5f, -3.5f, 5}, {5.5f, 3.5f, 5.3f}), 136));
    m.parts.push_back(
        Part("window_", {{V3{-0.5f, -3.05f, 1.5f}, V3{0.5f, -3.05f, 1.5f}, V3{0, -3.05f, 2.5f}}}, 172));
    m.parts.push_back(
        Part("id_light0", {{V3{-0.15f, -3.1f, 2}, V3{0.15f, -3.1f, 2}, V3{0, -3.1f, 2.3f}}}, 175));
    m.parts.push_back(Part("id_chimney0", {{V3{2.9f, 0.9f, 8}, V3{3.1f, 0.9f, 8}, V3{3, 1.2f, 8}}}, 178));
    m.bounds = math::box_from_min_max({-5.5f, -3.5f, 0}, {5.5f, 3.5f, 8});
    return m;
}

game::GameItem House(V3 at, float rot_z = 0.0f, float scale = 1.0f) {
    game::GameItem item;
    item.subtype_ = EGameItemSub::House_Cottage0;
    item.pos_ = at;
    item.rot_z_ = rot_z;
    item.scale_ = {scale, scale, scale};
    return item;
}

// The baked house models load side by side into the shared buffer, the same on every load.
TEST(HouseRenderer, ModelsLoadIntoTheSameBufferEveryTime) {
    game::HouseRenderer first;
    game::HouseRenderer second;
    test::LoadedModels a(first);
    test::LoadedModels b(second);
    test::ExpectSameBuffer(a.vnf(), b.vnf());
}

TEST(HouseRenderer, PartsAreClassifiedByTheirFirstWordWhateverTheirCase) {
    struct case_t {
        char const* name;
        int kind;  // EHousePart, or -1 for a part that is not painted
    };
    case_t const cases[] = {{"wall_", 0},  {"Border_", 1},    {"roof", 2},  {"WINDOW_", 3},
                            {"lucka_", 4}, {"base_", 5},      {"wood_", 6}, {"snow_", 7},
                            {"win", -1},   {"id_light0", -1}, {"door_", -1}};
    for (case_t const& c : cases) {
        gfx::SubObjVBO m;
        m.parts.push_back(Part(c.name, BoxTriangles({0, 0, 0}, {1, 1, 1}), 40));
        game::house_part_ranges_t const ranges = game::MakeHousePartRanges(m, "House_Cottage0");
        for (int k = 0; k < 8; ++k) {
            game::vertex_range_key_t const expected =
                k == c.kind ? game::vertex_range_key_t{40, m.parts[0].vertex_count}
                            : game::vertex_range_key_t{};
            EXPECT_EQ(ranges[static_cast<std::size_t>(k)], expected) << c.name << " kind " << k;
        }
    }
    // Of two parts of one kind the later one counts.
    gfx::SubObjVBO two;
    two.parts = {Part("wall_", BoxTriangles({0, 0, 0}, {1, 1, 1}), 0), Part("walls", {}, 90)};
    EXPECT_EQ(game::MakeHousePartRanges(two, "House_Cottage0")[0], (game::vertex_range_key_t{90, 0}));
}

// Anchors follow the house's placement: moved, turned a quarter about z and doubled.
TEST(HouseRenderer, AnchorsAreTheLightAndChimneyTrianglesPlaced) {
    game::GameItem const item = House({100, 200, 50}, std::numbers::pi_v<float> / 2.0f, 2.0f);
    game::house_anchors_t const a = game::HouseAnchors(FixtureHouse(), game::MakeHouseTransform(item));
    ASSERT_EQ(a.lights.size(), 1u);
    ASSERT_EQ(a.chimneys.size(), 1u);
    // The light's centroid (0, -3.1, 2.1) doubled and turned: (6.2, 0, 4.2); its normal -y turned: +x.
    ExpectNear(a.lights[0].position, {106.2f, 200, 54.2f}, "light");
    ExpectNear(a.lights[0].normal, {1, 0, 0}, "normal");
    ExpectNear(a.chimneys[0], {98, 206, 66}, "chimney");
}

TEST(HouseRenderer, PositionHashDependsOnXAndYOnly) {
    std::uint64_t const h = game::HousePositionHash(House({12.5f, -40, 3}));
    game::GameItem moved = House({12.5f, -40, 90}, 1.0f, 3.0f);
    moved.offset_ = {5, 5, 5};
    EXPECT_EQ(game::HousePositionHash(moved), h);
    EXPECT_NE(game::HousePositionHash(House({-40, 12.5f, 3})), h);
    EXPECT_EQ(game::HousePositionHash(House({-0.0f, 7, 0})), game::HousePositionHash(House({0.0f, 7, 0})));
}

// How many windows stay lit, by their number and the house's draw D[h mod 65536].
TEST(HouseRenderer, SomeWindowsStayDark) {
    auto const hash_where = [](auto const& pred) {
        std::uint64_t h = 1;
        while (!pred(game::RandomDoubleAt(h % game::kRandomTableSize)))
            ++h;
        return h;
    };
    std::uint64_t const low = hash_where([](double d) { return d < 0.25; });
    std::uint64_t const mid = hash_where([](double d) { return d >= 0.25 && d < 0.75; });
    std::uint64_t const high = hash_where([](double d) { return d >= 0.75; });
    struct case_t {
        std::size_t lights;
        std::uint64_t hash;
        std::size_t lit;
    };
    case_t const cases[] = {{0, low, 0},  {1, low, 1},  {2, low, 1},  {2, mid, 2},
                            {2, high, 2}, {3, mid, 2},  {3, high, 3}, {4, high, 3},
                            {5, low, 4},  {6, high, 4}, {9, mid, 6},  {10, low, 7}};
    for (case_t const& c : cases) {
        std::vector<HouseLight> lights;
        for (std::size_t i = 0; i < c.lights; ++i)
            lights.push_back({{static_cast<float>(i), 0, 0}, {0, -1, 0}});
        std::vector<HouseLight> const kept = game::KeptHouseLights(lights, c.hash);
        EXPECT_EQ(kept.size(), c.lit) << c.lights << " lights, hash " << c.hash;
        for (HouseLight const& k : kept)
            EXPECT_EQ(std::count(lights.begin(), lights.end(), k), 1)
                << "each kept light is one of the house's";
        EXPECT_EQ(game::KeptHouseLights(lights, c.hash), kept) << "the same house keeps the same windows";
    }
}

TEST(HouseRenderer, WhichWindowsStayDarkVariesFromHouseToHouse) {
    std::vector<HouseLight> lights;
    for (int i = 0; i < 9; ++i)
        lights.push_back({{static_cast<float>(i), 0, 0}, {0, -1, 0}});
    std::vector<std::vector<HouseLight>> seen;
    for (std::uint64_t h = 0; h < 20; ++h) {
        std::vector<HouseLight> kept = game::KeptHouseLights(lights, h * 7919);
        std::sort(kept.begin(), kept.end(),
                  [](auto const& a, auto const& b) { return a.position.x < b.position.x; });
        if (std::find(seen.begin(), seen.end(), kept) == seen.end())
            seen.push_back(kept);
    }
    EXPECT_GT(seen.size(), 10u);
}

// A rider (a 0.4 m capsule from the feet to 1.6 m up) at points around the fixture house turned a
// quarter about z at (50, 60, 10): its walls run 10 m along y and 6 m along x.
TEST(HouseRenderer, ItsWallsStopARider) {
    game::GameItem const item = House({50, 60, 10}, std::numbers::pi_v<float> / 2.0f);
    std::vector<math::Capsule> const walls =
        game::HouseCollisionCapsules(FixtureHouse(), game::MakeHouseTransform(item));
    ASSERT_FALSE(walls.empty());
    std::vector<game::collision_shape_t> house;
    for (math::Capsule const& c : walls)
        house.push_back({.geometry = c});
    struct case_t {
        V3 feet;
        bool hits;
    };
    case_t const cases[] = {
        {{53.2f, 60, 10}, true},      // against the middle of a long wall
        {{46.7f, 63, 10}, true},      // against the other long wall, off centre
        {{50, 65.2f, 10}, true},      // against a gable end
        {{50, 55, 13}, true},         // against the other gable end, higher up
        {{54.0f, 60, 10}, false},     // 1 m beside the long wall
        {{50, 66.0f, 10}, false},     // 1 m beside the gable end
        {{53.6f, 65.6f, 10}, false},  // off the corner
        {{53.2f, 60, 16.0f}, false},  // above the walls' top
    };
    for (case_t const& c : cases) {
        std::vector<game::collision_shape_t> const rider = {
            {.geometry = math::Capsule{c.feet + V3{0, 0, 0.4f}, c.feet + V3{0, 0, 1.2f}, 0.4f}}};
        EXPECT_EQ(game::AnyShapeOverlaps(rider, house), c.hits)
            << c.feet.x << " " << c.feet.y << " " << c.feet.z;
    }
    gfx::SubObjVBO bridge = FixtureHouse();
    bridge.parts.erase(bridge.parts.begin());
    EXPECT_TRUE(game::HouseCollisionCapsules(bridge, math::mat4_identity()).empty())
        << "no walls, nothing to stop";
}

// The bodies the renderer places carry the walls, and the player's contact search finds them and
// bounces off.
TEST(HouseRenderer, HouseBodiesAreObstaclesForThePlayer) {
    game::HouseRenderer renderer;
    renderer.SetModel(EGameItemSub::House_Cottage0, FixtureHouse());
    game::EntityTree tree(-500, -500, 500, 500);
    std::vector<game::GameItem> const items = {House({20, 30, 0}), House({-100, -100, 0})};
    std::vector<std::uint32_t> const ids = renderer.AddBodies(items, tree);
    ASSERT_EQ(ids.size(), 2u);
    game::Entity const& e = tree.entity(ids[0]);
    auto const* data = dynamic_cast<game::ns_entitydata::HouseEntityData const*>(e.data_.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->hash_, game::HousePositionHash(items[0]));
    EXPECT_EQ(data->lights_.size(), 1u);
    EXPECT_FALSE(data->object_colors_);
    EXPECT_FALSE(e.shapes_.empty());

    std::vector<std::uint32_t> near;
    game::entity_sphere_t const rider{{20, 26.8f, 1}, 1.0f};  // just in front of the front wall
    tree.CollectShapedInSphere(rider, rider, std::nullopt, near);
    EXPECT_EQ(near, std::vector<std::uint32_t>{ids[0]});
    game::collision_codes_t const codes =
        game::CollisionCodesOf(static_cast<std::int32_t>(EGameItemSub::House_Cottage0), 3);
    EXPECT_NE(std::find(codes.begin(), codes.end(), game::kCodeBounce), codes.end());
}

TEST(HouseRenderer, ObjectColoursOnlyWhenTheItemAsksForThem) {
    game::HouseRenderer renderer;
    renderer.SetModel(EGameItemSub::House_Cottage0, FixtureHouse());
    game::EntityTree tree(-500, -500, 500, 500);
    struct case_t {
        char const* value;  // null: no parameter
        bool object_colors;
    };
    case_t const cases[] = {
        {"ObjectColors", true}, {"AutomaticColors", false}, {"objectcolors", false}, {nullptr, false}};
    for (case_t const& c : cases) {
        game::GameItem item = House({0, 0, 0});
        if (c.value != nullptr)
            item.properties_["colorization"] = c.value;
        std::vector<std::uint32_t> const ids = renderer.AddBodies(std::vector{item}, tree);
        ASSERT_EQ(ids.size(), 1u);
        auto const* data =
            dynamic_cast<game::ns_entitydata::HouseEntityData const*>(tree.entity(ids[0]).data_.get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->object_colors_, c.object_colors) << (c.value ? c.value : "(none)");
    }
}

// A frame with the fixture house in view: its painted parts as coloured instances in the colours of
// its combination, its glass in the glass group, a glow quad on its lit window and its occluder.
TEST(HouseRenderer, AFrameDrawsTheHousesPartsGlassAndLitWindow) {
    test::SessionFixture session;
    game::HouseRenderer renderer;
    renderer.SetModel(EGameItemSub::House_Cottage0, FixtureHouse());
    game::GameItem const item = House({40, 50, 0});
    std::vector<std::uint32_t> const visible =
        renderer.AddBodies(std::vector{item}, *session.immortal().entity_tree_);
    auto frame = session.Frame(1.0f);
    game::material_batches_t materials;
    game::coloured_batches_t coloured;
    game::occlusion_batches_t occlusion;
    game::named_quad_batches_t quads, beams;
    game::layers_t layers;
    game::meshid_batches_t meshids;
    boost::any data = renderer.doConstructRenderData();
    std::vector<std::uint32_t> const none;
    math::Camera const camera;
    game::GameItemRendererParams_CreateRenderData params{
        .visible = visible,
        .occlusion_only = none,
        .sessioninfo = frame->info,
        .occlusion_camera = camera,
        .renderdata = data,
        .material_batches = materials,
        .coloured_batches = coloured,
        .occlusion_batches = occlusion,
        .quad_batches = quads,
        .beam_batches = beams,
        .layers = layers,
        .meshid_batches = meshids,
        .entities = session.immortal().entity_tree_->entities()};
    renderer.doCreateRenderData(params);

    // No mountain of the colour list is loaded: the position hash picks the combination.
    std::vector<game::HouseColorCombination> const list = game::MakeHouseColorCombinations();
    game::HouseColorCombination const& c = list[game::HousePositionHash(item) % list.size()];
    float const k = frame->info.session_state_.light_.material_color_scale_;
    std::map<std::uint64_t, V3> painted;  // by first vertex
    for (auto const& [range, instances] : coloured) {
        ASSERT_EQ(instances.colours.size(), 1u);
        painted[range.first] = instances.colours[0];
    }
    ASSERT_EQ(painted.size(), 2u) << "the wall and the border; the fixture has no base, wood or shutters";
    ExpectNear(painted[100], c.wall * k, "wall");
    ExpectNear(painted[136], c.border * k, "border");

    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].first.opaque, 0) << "the glass group";
    auto const* glass = static_cast<gfx::SubObjVBO const*>(materials[0].first.mesh);
    ASSERT_EQ(glass->parts.size(), 1u);
    EXPECT_EQ(glass->parts[0].name, "window_");
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0].texture, "lights_fade_r");
    EXPECT_EQ(beams[0].quads.size(), 1u) << "a single light stays lit";
    EXPECT_EQ(occlusion.size(), 1u);
}

}  // namespace
