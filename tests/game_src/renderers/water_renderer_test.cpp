// The water renderer: which markers become lakes, the lake's triangulated surface and its strip
// mesh with the outline marked, the shore points and the flow; the lake bodies in the entity index
// and a frame's render data over them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "game_src/camera/camera_update.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_frame.h"
#include "game_src/renderers/water_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session_fixture.h"
#include "kestel_src/input_state.h"

namespace {

using S = game::EGameItemSub;
using V3 = math::Vec3<float>;

game::GameItem Marker(S sub, V3 at, float scale = 1.0f, float rotation = 0.0f) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = at;
    item.scale_ = {scale, scale, scale};
    item.rot_z_ = rotation;
    return item;
}

// `n` markers evenly round a circle of radius `r` about `centre`, from angle 0, every `step`-th of
// them of sub-type `other` (never when step is 0).
std::vector<game::GameItem> Ring(int n, float r, V3 centre, S sub = S::Water_Water0, int step = 0,
                                 S other = S::Water_Water1) {
    std::vector<game::GameItem> out;
    for (int k = 0; k < n; ++k) {
        float const a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
        bool const odd = step > 0 && k % step == step - 1;
        out.push_back(Marker(odd ? other : sub, centre + V3{r * std::cos(a), r * std::sin(a), 0.0f}));
    }
    return out;
}

float Area(std::array<V3, 3> const& t) {
    return 0.5f * ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y));
}

// The triangles a strip draws (degenerate ones skipped), each wound as drawn.
std::vector<std::array<V3, 3>> StripTriangles(std::vector<V3> const& s) {
    std::vector<std::array<V3, 3>> out;
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] == s[i + 1] || s[i + 1] == s[i + 2] || s[i] == s[i + 2])
            continue;
        out.push_back(i % 2 == 0 ? std::array<V3, 3>{s[i], s[i + 1], s[i + 2]}
                                 : std::array<V3, 3>{s[i + 1], s[i], s[i + 2]});
    }
    return out;
}

game::SceneProxy const kNoScene;  // terrain height 0 everywhere

// ---- Lakes from markers

struct lakes_case_t {
    char const* name;
    std::vector<game::GameItem> markers;
    std::vector<std::size_t> triangles;  // per lake, in building order
    std::vector<float> areas;            // m2, per lake
};

// A regular hexagon of radius 10 has an area of 259.81 m2; its outline and the copy pulled a fifth
// inwards give 12 points, 6 on the hull: 2 x 12 - 6 - 2 = 16 triangles.
TEST(WaterLakes, MarkersOfOneSubTypeWithinReachMakeOneFlatLakeOverTheirOutline) {
    std::vector<game::GameItem> two_groups = Ring(6, 10.0f, {0, 0, 5});
    for (game::GameItem const& m : Ring(4, 8.5f, {100, 0, 5}))
        two_groups.push_back(m);
    std::vector<lakes_case_t> const cases = {
        {"hexagon", Ring(6, 10.0f, {0, 0, 5}), {16}, {259.81f}},
        {"square of side 12", Ring(4, 8.485281f, {50, 50, 2}), {10}, {144.0f}},
        {"two groups 100 m apart: the last marker's group first", two_groups, {10, 16}, {144.5f, 259.81f}},
        // Alternate markers of another sub-type: two triangles, never one hexagon.
        {"two sub-types", Ring(6, 10.0f, {0, 0, 0}, S::Water_Water0, 2, S::Water_Water3), {7, 7}, {129.9f, 129.9f}},
        {"two markers", Ring(2, 5.0f, {0, 0, 0}), {}, {}},
        {"on a line", {Marker(S::Water_Water2, {0, 0, 0}), Marker(S::Water_Water2, {10, 0, 0}),
                       Marker(S::Water_Water2, {20, 0, 0})}, {}, {}},
        {"markers 25 m apart", Ring(3, 14.5f, {0, 0, 0}), {}, {}},
    };
    for (lakes_case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<game::lake_t> const lakes = game::BuildLakes(kNoScene, c.markers);
        ASSERT_EQ(lakes.size(), c.triangles.size());
        for (std::size_t k = 0; k < lakes.size(); ++k) {
            game::lake_t const& lake = lakes[k];
            EXPECT_EQ(lake.triangles.size(), c.triangles[k]);
            float area = 0.0f;
            for (auto const& t : lake.triangles) {
                EXPECT_GT(Area(t), 0.0f) << "faces up";
                area += Area(t);
            }
            EXPECT_NEAR(area, c.areas[k], 0.05f);
            // The strip draws the same surface.
            float strip_area = 0.0f;
            for (auto const& t : StripTriangles(lake.strip_positions))
                strip_area += std::abs(Area(t));
            EXPECT_NEAR(strip_area, area, 0.05f);
        }
    }
}

// Every corner lies inside the outline, at the height of the lowest marker; outline corners carry 0
// in the outline stream and the inner ones 2; the bounds reach 0.1 above and below.
TEST(WaterLakes, TheSurfaceLiesWithinItsMarkersAtTheLowestOneAndMarksItsOutline) {
    std::vector<game::GameItem> markers = Ring(8, 12.0f, {30, 40, 7});
    markers[3].pos_.z = 6.0f;
    std::vector<game::lake_t> const lakes = game::BuildLakes(kNoScene, markers);
    ASSERT_EQ(lakes.size(), 1u);
    game::lake_t const& lake = lakes[0];
    ASSERT_EQ(lake.strip_positions.size(), lake.strip_outline.size());
    std::size_t outline = 0;
    for (std::size_t i = 0; i < lake.strip_positions.size(); ++i) {
        V3 const p = lake.strip_positions[i];
        float const r = std::hypot(p.x - 30.0f, p.y - 40.0f);
        EXPECT_LE(r, 12.0f + 1e-3f);
        EXPECT_EQ(p.z, 6.0f);
        bool const on_outline = std::abs(r - 12.0f) < 1e-3f;
        EXPECT_EQ(lake.strip_outline[i], on_outline ? game::kLakeOutlineValue : game::kLakeInsideValue) << r;
        outline += on_outline ? 1 : 0;
    }
    EXPECT_GE(outline, 8u);
    EXPECT_NEAR(lake.bounds.min.x, 18.0f, 1e-3f);
    EXPECT_NEAR(lake.bounds.max.x, 42.0f, 1e-3f);
    EXPECT_FLOAT_EQ(lake.bounds.min.z, 5.9f);
    EXPECT_FLOAT_EQ(lake.bounds.max.z, 6.1f);
}

// Shore points: three per outline edge where the terrain (height 0 here) is not above the surface
// at the outline, none where it rises above the whole lake.
TEST(WaterLakes, ShorePointsLieWhereTheSurfaceMeetsTheTerrain) {
    std::vector<game::lake_t> const above = game::BuildLakes(kNoScene, Ring(6, 10.0f, {0, 0, 1}));
    ASSERT_EQ(above.size(), 1u);
    ASSERT_EQ(above[0].shore_points.size(), 18u);
    for (V3 const& p : above[0].shore_points) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 10.0f, 1.5f) << "on an outline edge";
        EXPECT_EQ(p.z, 1.0f);
    }
    std::vector<game::lake_t> const below = game::BuildLakes(kNoScene, Ring(6, 10.0f, {0, 0, -1}));
    ASSERT_EQ(below.size(), 1u);
    EXPECT_TRUE(below[0].shore_points.empty());
}

TEST(WaterLakes, FlowFollowsTheLastRotatedMarkerAndTheLargestScale) {
    struct flow_case_t {
        char const* name;
        float rotation;
        float scale;
        math::Vec2<float> flow;
    };
    std::vector<flow_case_t> const cases = {
        {"unscaled: still", 1.0f, 1.0f, {0.0f, 0.0f}},
        {"scale below 1.1: still", 0.0f, 1.09f, {0.0f, 0.0f}},
        {"no rotation: three quarters of a turn", 0.0f, 2.0f, {0.0f, -0.1f}},
        {"a quarter turn", std::numbers::pi_v<float> / 2.0f, 3.0f, {0.2f, 0.0f}},
    };
    for (flow_case_t const& c : cases) {
        math::Vec2<float> const f = game::LakeFlow(c.rotation, c.scale);
        EXPECT_NEAR(f.x, c.flow.x, 1e-5f) << c.name;
        EXPECT_NEAR(f.y, c.flow.y, 1e-5f) << c.name;
    }
    // Markers: one turned a quarter, the others not (they do not count); scales 1, 1.5 and a mean
    // of 2.
    std::vector<game::GameItem> markers = Ring(3, 6.0f, {0, 0, 0});
    markers[1].scale_ = {1.5f, 1.5f, 1.5f};
    markers[2].rot_z_ = std::numbers::pi_v<float> / 2.0f;
    markers[2].scale_ = {1.0f, 2.0f, 3.0f};
    std::vector<game::lake_t> const lakes = game::BuildLakes(kNoScene, markers);
    ASSERT_EQ(lakes.size(), 1u);
    EXPECT_NEAR(lakes[0].flow.x, 0.1f, 1e-5f);
    EXPECT_NEAR(lakes[0].flow.y, 0.0f, 1e-5f);
}

// ---- Bodies and the frame

TEST(WaterBodies, EachLakeIsABodyWhoseShapesAreItsTriangles) {
    game::EntityTree tree(-500, -500, 500, 500);
    std::vector<game::lake_t> const lakes = game::BuildLakes(kNoScene, Ring(6, 10.0f, {0, 0, 3}, S::Water_Water2));
    game::AddLakeBodies(lakes, tree);
    std::vector<std::uint32_t> const& ids = tree.subtype_list(S::Water_Water2);
    ASSERT_EQ(ids.size(), 1u);
    game::Entity const& e = tree.entity(ids[0]);
    EXPECT_EQ(e.base_type_, game::EGameItemBaseType::Water);
    EXPECT_FLOAT_EQ(e.box_.min.z, 2.9f);
    EXPECT_FLOAT_EQ(e.box_.max.z, 3.1f);
    ASSERT_EQ(e.shapes_.size(), 16u);
    for (std::size_t k = 0; k < e.shapes_.size(); ++k) {
        ASSERT_EQ(e.shapes_[k].geometry.index(), 2u);
        EXPECT_EQ(std::get<2>(e.shapes_[k].geometry), lakes[0].triangles[k]);
        EXPECT_EQ(e.shapes_[k].speed, 0.0f);
    }
    auto const* data = dynamic_cast<game::ns_entitydata::WaterData const*>(e.data_.get());
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->mesh);
    EXPECT_EQ(data->mesh->vertex_count(), lakes[0].strip_positions.size());
    EXPECT_EQ(data->shore_points.size(), 18u);
}

// Lakes in view hand over their mesh and flow and a pulsing light quad per shore point, coloured by
// the season's water material; a lake behind the camera hands over nothing.
TEST(WaterFrame, LakesInViewHandOverTheirMeshFlowAndShoreLights) {
    test::SessionFixture s;
    s.immortal().item_renderers_.push_back(std::make_unique<game::WaterRenderer>());
    s.immortal().season_env_.materials_ = {{"Water_Water"},
                                           {game::EnvMaterial{.color_ = {0.2f, 0.4f, 0.6f, 0.5f}}}};
    s.immortal().camera_ =
        game::MakePerspectiveCamera(60.0f, 1000.0f, 600.0f, 0.5f, 500.0f, {0, -40, 10}, {0, 0, 0}, {0, 0, 1});
    std::vector<game::GameItem> markers = Ring(6, 10.0f, {0, 0, 1});
    for (game::GameItem& m : markers)
        m.scale_ = {2.0f, 2.0f, 2.0f};
    for (game::GameItem const& m : Ring(6, 10.0f, {0, -200, 1}, S::Water_Water1))
        markers.push_back(m);
    game::AddLakeBodies(game::BuildLakes(kNoScene, markers), *s.immortal().entity_tree_);

    auto frame = std::make_unique<game::FrameInfo>();
    kestel::input_state const input;
    s.Frame(1.0f);
    game::CreateFrameRenderData(s.context(), *frame, 1.0f, 1.0f / 60.0f, input);
    auto const* data = game::WaterRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Water);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->meshes.size(), 1u);
    ASSERT_EQ(data->flows.size(), 1u);
    EXPECT_NEAR(data->flows[0].y, -0.1f, 1e-5f);
    std::size_t quads = 0;
    for (game::NamedQuadBatch const& batch : frame->quad_batches_) {
        if (batch.texture != "lights_fade_r")
            continue;
        quads += batch.primary_colours.size();
        for (math::Vec4<float> const& c : batch.primary_colours) {
            EXPECT_NEAR(c.x, 0.1f, 1e-5f);
            EXPECT_NEAR(c.z, 0.3f, 1e-5f);
        }
    }
    EXPECT_GT(quads, 0u);
    EXPECT_LE(quads, 18u);
}

}  // namespace
