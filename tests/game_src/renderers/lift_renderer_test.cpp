// The lift renderer: its sub-type mesh tables and the cabin split into body, hanger and glass, the
// entities a small scene of lifts becomes (poles, cable parts, wheels, cabins, one lift entity each),
// which lifts run, and a whole frame's render data: cable ranges per lift, the models drawn and the
// wheels that turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "game_src/camera/camera_update.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_frame.h"
#include "game_src/renderers/lift_renderer.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/lift_geometry.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session_fixture.h"
#include "game_src/world/lift_data.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/obj_loader.h"
#include "kestel_src/input_state.h"
#include "math_src/bounds.h"
#include "game_src/renderers/loaded_models.h"

namespace {

using S = game::EGameItemSub;
using V3 = math::Vec3<float>;
namespace ed = game::ns_entitydata;

std::uint32_t sub(S s) {
    return static_cast<std::uint32_t>(s);
}

// A model of the named parts, each three vertices from `first` on, boxed by the given corners.
gfx::SubObjVBO model(std::vector<std::pair<char const*, std::uint32_t>> const& parts, V3 lo = {-1, -1, 0},
                     V3 hi = {1, 1, 2}) {
    gfx::SubObjVBO m;
    for (auto const& [name, first] : parts) {
        gfx::ObjGroup g;
        g.name = name;
        g.first_vertex = first;
        g.vertex_count = 3;
        g.positions = {lo, hi, {lo.x, hi.y, hi.z}};
        m.parts.push_back(g);
    }
    m.bounds = math::make_bounds_sphere(std::vector<V3>{lo, hi});
    m.corners = {};
    for (int i = 0; i < 8; ++i)
        m.corners.push_back({(i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z});
    m.band_bounds = {m.bounds};
    return m;
}

// ---- Mesh tables

TEST(LiftMeshTable, KeepsEntriesSortedReplacesAndRefusesA35thSubType) {
    game::lift_mesh_table_t table;
    for (std::uint32_t s : {195u, 178u, 188u})
        table.Insert(s, model({{"a", s}}));
    table.Insert(178u, model({{"b", 7}}));
    ASSERT_EQ(table.size(), 3u);
    std::vector<std::uint32_t> keys;
    for (auto const& [s, mesh] : table.entries())
        keys.push_back(s);
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{178u, 188u, 195u}));
    ASSERT_NE(table.Find(178u), nullptr);
    EXPECT_EQ(table.Find(178u)->parts.front().name, "b");
    EXPECT_EQ(table.Find(179u), nullptr);
    for (std::uint32_t s = 0; table.size() < game::lift_mesh_table_t::kCapacity; ++s)
        table.Insert(1000u + s, model({}));
    EXPECT_NO_THROW(table.Insert(178u, model({})));  // replacing still works when full
    EXPECT_THROW(table.Insert(5000u, model({})), std::length_error);
}

TEST(LiftCabinMeshes, SplitIntoBodyHangerAndGlassWithTheirVertexRanges) {
    game::lift_meshes_t meshes;
    // Parts in buffer order: hanger 10..12, body 13..15, window 16..18, body 19..21.
    meshes.cabins.Insert(sub(S::Lift_Egg0),
                         model({{"line", 10}, {"shell", 13}, {"window", 16}, {"seat", 19}}));
    meshes.cabins.Insert(sub(S::Lift_Sitt0), model({{"linegrip", 40}, {"seat", 43}}));
    game::SplitCabinMeshes(meshes);

    struct case_t {
        char const* what;
        game::lift_mesh_table_t const* table;
        S subtype;
        std::vector<std::string> parts;
        std::uint32_t first;
        std::uint32_t count;
    };
    std::vector<case_t> const cases = {
        {"egg body", &meshes.cabin_bodies, S::Lift_Egg0, {"shell", "seat"}, 13, 9},
        {"egg hanger", &meshes.cabin_hangers, S::Lift_Egg0, {"line"}, 10, 3},
        {"egg glass", &meshes.cabin_windows, S::Lift_Egg0, {"window"}, 16, 3},
        {"egg whole", &meshes.cabins, S::Lift_Egg0, {"line", "shell", "window", "seat"}, 0, 0},
        {"chair body", &meshes.cabin_bodies, S::Lift_Sitt0, {"seat"}, 43, 3},
        {"chair hanger", &meshes.cabin_hangers, S::Lift_Sitt0, {"linegrip"}, 40, 3},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        gfx::SubObjVBO const* mesh = c.table->Find(sub(c.subtype));
        ASSERT_NE(mesh, nullptr);
        std::vector<std::string> names;
        for (gfx::ObjGroup const& part : mesh->parts)
            names.push_back(part.name);
        EXPECT_EQ(names, c.parts);
        if (c.table != &meshes.cabins) {
            EXPECT_EQ(mesh->first_vertex, c.first);
            EXPECT_EQ(mesh->vertex_count, c.count);
        }
    }
    // A cabin without glass has no window entry, so no glass instance.
    EXPECT_EQ(meshes.cabin_windows.Find(sub(S::Lift_Sitt0)), nullptr);
}

// ---- Running lifts

// ---- Loading the baked lift models

std::vector<std::uint8_t> BytesOf(std::vector<std::uint8_t> const& all, std::uint32_t first, std::uint32_t count,
                                  std::uint32_t stride) {
    return {all.begin() + std::ptrdiff_t{first} * stride, all.begin() + std::ptrdiff_t{first + count} * stride};
}

// Sub-types that share a model file each get a whole entry of their own holding exactly what the
// loader makes of that file, the wheels included.
TEST(LiftModels, EachEntryHoldsTheWholeModelOfItsFileAlsoWhereSubTypesShareIt) {
    game::LiftRenderer renderer;
    test::LoadedModels loaded(renderer);
    gfx::MultiObjVBO const& vnf = loaded.vnf();
    auto const name = [](S s) { return game::GetEntityTypeNames()[game::to_index(s)]; };
    struct case_t {
        std::string entry;
        char const* file;
    };
    std::vector<case_t> const cases = {
        {"LiftPole_" + name(S::Lift_CableCar0), "lift_cablecar_pole.obj"},
        {"LiftPole_" + name(S::Lift_Luftballong1), "lift_cablecar_pole.obj"},
        {"LiftPoleStart_" + name(S::Lift_CableCar4), "lift_cablecar_polestart.obj"},
        {"LiftPole_" + name(S::Lift_Egg2), "lift_egg0_pole.obj"},
        {"LiftPoleStart_" + name(S::Lift_Sitt3), "lift_sitt2_polestart.obj"},
        {game::ns_liftutil::GetLiftCabinMeshName(S::Lift_Knapp1), "lift_knapp_cabin.obj"},
        {"lift_wheel_small", "lift_wheel_small0.obj"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.entry);
        gfx::SubObjVBO const* entry = vnf.Find(c.entry);
        ASSERT_NE(entry, nullptr);
        gfx::ObjVBO const alone = gfx::LoadObjNew(c.file, 0, 0.95f);
        ASSERT_GT(alone.vertex_buffer.vertex_count(), 0u);
        EXPECT_EQ(entry->vertex_count, alone.vertex_buffer.vertex_count());
        EXPECT_EQ(BytesOf(vnf.vertex_bytes(), entry->first_vertex, entry->vertex_count,
                          alone.vertex_buffer.stride()),
                  alone.vertex_buffer.raw_data());
        EXPECT_EQ(entry->strip_count, alone.strip_buffer.vertex_count());
        EXPECT_EQ(BytesOf(vnf.strip_bytes(), entry->strip_first, entry->strip_count, alone.strip_buffer.stride()),
                  alone.strip_buffer.raw_data());
        ASSERT_EQ(entry->parts.size(), alone.parts.size());
        for (std::size_t i = 0; i < alone.parts.size(); ++i)
            EXPECT_EQ(entry->parts[i].name, alone.parts[i].name);
    }
}

// The models are parsed side by side, yet the buffer's bytes and every entry's place in it do not
// depend on which finished first.
TEST(LiftModels, TheBufferIsTheSameOnEveryLoad) {
    game::LiftRenderer first;
    game::LiftRenderer second;
    test::LoadedModels a(first);
    test::LoadedModels b(second);
    test::ExpectSameBuffer(a.vnf(), b.vnf());
}

TEST(RunningLifts, ALiftRunsWhenThePassesMeetTheFirstRequirementOfItsName) {
    game::ns_scene::SceneInfo info;
    auto const lift = [](char const* name, int required) {
        game::ns_sceneinfo_types::LiftInfo l;
        l.name_ = name;
        l.required_skipasses_ = required;
        return l;
    };
    // "Peak" appears twice: the second one's own requirement (0) is not the one that counts.
    info.lifts_ = {lift("Village", 0), lift("Peak", 3), lift("Ridge", 1), lift("Peak", 0)};
    struct case_t {
        std::int64_t caught;
        std::vector<std::uint64_t> running;
    };
    for (case_t const& c : std::vector<case_t>{{0, {0}}, {1, {0, 2}}, {3, {0, 1, 2, 3}}}) {
        SCOPED_TRACE(c.caught);
        EXPECT_EQ(game::RunningLifts(info, c.caught), c.running);
    }
}

// ---- Entities of a small scene

// A chair lift of three poles, a power line of two and a balloon of two, on flat ground.
struct LiftScene : ::testing::Test {
    game::ns_scene::SceneInfo info;
    game::lift_meshes_t meshes;
    game::EntityTree tree{-500.0f, -500.0f, 500.0f, 500.0f};
    game::SceneProxy const flat;

    void SetUp() override {
        info.lifts_ = {Lift(S::Lift_Sitt0, {{0, 0, 0}, {0, 60, 10}, {0, 120, 20}}, "Chair"),
                       Lift(S::Lift_Luftballong0, {{100, 0, 0}, {100, 150, 0}}, "Balloon")};
        info.powerlines_ = {Lift(S::Lift_ElLedning0, {{-50, 0, 0}, {-50, 40, 0}}, "")};
        // A tall pole model whose two height bands become two capsules; a distinct station model.
        gfx::SubObjVBO pole = model({{"mast", 0}}, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 15.0f});
        pole.band_bounds = {
            math::make_bounds_sphere(std::vector<V3>{{-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 7.0f}}),
            math::make_bounds_sphere(std::vector<V3>{{-3.0f, -0.5f, 13.0f}, {3.0f, 0.5f, 15.0f}})};
        for (S s : {S::Lift_Sitt0, S::Lift_ElLedning0}) {
            meshes.poles.Insert(sub(s), pole);
            meshes.end_poles.Insert(sub(s), model({{"station", 0}}, {-4, -4, 0}, {4, 4, 16}));
        }
        meshes.cabins.Insert(sub(S::Lift_Sitt0),
                             model({{"line", 3}, {"seat", 6}}, {-1, -0.5f, -3}, {1, 0.5f, 0}));
    }

    static game::ns_sceneinfo_types::LiftInfo Lift(S s, std::vector<V3> poles, char const* name) {
        game::ns_sceneinfo_types::LiftInfo l;
        l.subtype_ = static_cast<std::int32_t>(s);
        l.linear_curve_ = std::move(poles);
        l.name_ = name;
        return l;
    }

    template <typename Body, typename Record>
    std::vector<Record const*> Records(S s, Record Body::*member) const {
        std::vector<Record const*> out;
        for (std::uint32_t id : tree.subtype_list(s))
            out.push_back(&(dynamic_cast<Body const&>(*tree.entity(id).data_).*member));
        return out;
    }
    std::vector<game::ns_liftutil::LiftEntityData const*> Lifts() const {
        return Records(S::Lift_Proxy_Lift, &ed::LiftData::lift);
    }
};

TEST_F(LiftScene, EveryLiftBecomesPolesCablePartsWheelsCabinsAndOneLiftEntity) {
    std::vector<float> const cables = game::BuildLiftEntities(info, flat, meshes, tree);
    auto const lifts = Lifts();
    ASSERT_EQ(lifts.size(), 3u);  // the lifts in list order, then the power line
    game::ns_liftutil::LiftEntityData const& chair = *lifts[0];
    game::ns_liftutil::LiftEntityData const& balloon = *lifts[1];
    game::ns_liftutil::LiftEntityData const& power = *lifts[2];
    EXPECT_EQ(chair.lift_index, std::optional<std::uint64_t>{0});
    EXPECT_EQ(balloon.lift_index, std::optional<std::uint64_t>{1});
    EXPECT_FALSE(power.lift_index.has_value());

    // Chair: 3 poles; a moving loop of 2 + 1 + 2 + 1 parts and one fixed loop of as many. Power line:
    // 2 poles and one fixed loop of 4 parts. The balloon has neither.
    EXPECT_EQ(tree.subtype_list(S::Lift_Proxy_Pole).size(), 5u);
    EXPECT_EQ(tree.subtype_list(S::Lift_Proxy_CablePart).size(), 12u + 4u);
    // Bull wheels at the chair's ends; six small wheels on each of its four spans.
    EXPECT_EQ(tree.subtype_list(S::Lift_Proxy_Wheel).size(), 2u);
    EXPECT_EQ(tree.subtype_list(S::Lift_Proxy_WheelSmall).size(), 24u);
    // Cabins: the chair's and the balloon's; none on the power line.
    auto const cabins = tree.subtype_list(S::Lift_Proxy_Cabin);
    EXPECT_EQ(cabins.size(), chair.cabin_distances.size() + balloon.cabin_distances.size());
    EXPECT_GT(chair.cabin_distances.size(), 5u);
    EXPECT_EQ(balloon.cabin_distances.size(), 1u);
    EXPECT_TRUE(power.cabin_entity_indices.empty());
    for (game::ns_liftutil::LiftEntityData const* lift : lifts)
        for (std::size_t k = 0; k < lift->cabin_entity_indices.size(); ++k) {
            auto const& cabin =
                dynamic_cast<ed::LiftCabinData const&>(*tree.entity(lift->cabin_entity_indices[k]).data_)
                    .cabin;
            EXPECT_EQ(cabin.subtype, lift->subtype);
            EXPECT_FLOAT_EQ(cabin.loop_distance, lift->cabin_distances[k]);
        }

    // The moving cable's parts carry their lift's index, fixed cables 0; every part's range lies
    // in the shared buffer, which holds exactly the parts' vertices.
    std::uint64_t vertices = 0;
    for (game::ns_liftutil::LiftCablePart const* part :
         Records(S::Lift_Proxy_CablePart, &ed::LiftCablePartData::part)) {
        EXPECT_LE((part->first_vertex + part->vertex_count) * 3, cables.size());
        EXPECT_EQ(part->vertex_count, 2 * part->points.size());
        vertices += part->vertex_count;
        EXPECT_EQ(part->lift_index, 0u);
    }
    for (game::ns_liftutil::LiftCablePart const& part : balloon.moving_cable)
        EXPECT_EQ(part.lift_index, 1u);
    // The balloon's invisible loops are in the buffer too, but have no entities.
    std::uint64_t balloon_vertices = 0;
    for (auto const* list : {&balloon.moving_cable, &balloon.fixed_cables})
        for (game::ns_liftutil::LiftCablePart const& part : *list)
            balloon_vertices += part.vertex_count;
    EXPECT_EQ((vertices + balloon_vertices) * 3, cables.size());
}

TEST_F(LiftScene, WheelsSitOnTheMovingCableAndCarryTheirLiftIndex) {
    info.lifts_.insert(info.lifts_.begin(), Lift(S::Lift_Ankar0, {{200, 0, 0}, {200, 80, 0}}, "Drag"));
    game::BuildLiftEntities(info, flat, meshes, tree);
    auto const lifts = Lifts();
    game::ns_liftutil::LiftEntityData const& chair = *lifts[1];
    auto const wheels = Records(S::Lift_Proxy_Wheel, &ed::LiftWheelData::wheel);
    ASSERT_EQ(wheels.size(), 4u);  // drag lift, then chair lift
    // The chair's bull wheels: at the end poles, raised to the moving cable's height times the
    // station scale (14.4 x 0.5), as wide as the loop.
    for (std::size_t k : {2u, 3u}) {
        game::ns_liftutil::LiftPole const& pole = k == 2 ? chair.poles.front() : chair.poles.back();
        EXPECT_NEAR(wheels[k]->centre.z, pole.position.z + pole.up.z * 7.2f, 1e-4f);
        EXPECT_FLOAT_EQ(wheels[k]->radius, 2.59f);
        EXPECT_EQ(wheels[k]->lift_index, 1u);
    }
    // Small wheels hang 0.3 m under a point of a span of their lift's moving cable.
    for (game::ns_liftutil::LiftWheel const* wheel :
         Records(S::Lift_Proxy_WheelSmall, &ed::LiftWheelData::wheel)) {
        game::ns_liftutil::LiftEntityData const& lift = wheel->lift_index == 1 ? chair : *lifts[0];
        V3 const on_cable = wheel->centre + V3{0.0f, 0.0f, 0.3f};
        float best = 1e9f;
        for (auto const& part : lift.moving_cable)
            for (V3 const& p : part.points)
                best = std::min(best, math::length(p - on_cable));
        EXPECT_LT(best, 1.6f);  // within the first or last 1.5 m of a span
    }
}

TEST_F(LiftScene, PolesCollideWithTheOrdinaryPoleModelsCapsules) {
    game::BuildLiftEntities(info, flat, meshes, tree);
    std::vector<std::uint32_t> const poles = tree.subtype_list(S::Lift_Proxy_Pole);
    ASSERT_EQ(poles.size(), 5u);
    for (std::uint32_t id : poles) {
        game::Entity const& e = tree.entity(id);
        auto const& pole = dynamic_cast<ed::LiftPoleData const&>(*e.data_).pole;
        SCOPED_TRACE(pole.position.y);
        ASSERT_EQ(e.shapes_.size(), 2u);  // station poles too: the pole model's bands
        auto const& low = std::get<math::Capsule>(e.shapes_[0].geometry);
        auto const& high = std::get<math::Capsule>(e.shapes_[1].geometry);
        // The mast band stands along the pole, the crossarm band lies across it near the top.
        EXPECT_GT(std::abs(low.b.z - low.a.z), 1.0f);
        EXPECT_LT(std::abs(high.b.z - high.a.z), 0.5f);
        EXPECT_GT(std::min(high.a.z, high.b.z), pole.position.z + 6.0f);
        // The pole's box is its pole model's placed box.
        EXPECT_GT(e.box_.max.z, pole.position.z + 6.0f);
    }
}

TEST_F(LiftScene, ASceneWithoutLiftsMakesNoEntitiesAndNoCables) {
    info.lifts_.clear();
    info.powerlines_.clear();
    EXPECT_TRUE(game::BuildLiftEntities(info, flat, meshes, tree).empty());
    EXPECT_EQ(tree.entity_count(), 0u);
}

// ---- A whole frame

// A session holding the small scene, seen by a camera south of the chair lift looking north.
struct LiftFrame : LiftScene {
    test::SessionFixture s;
    game::LiftRenderer* renderer = nullptr;
    std::unique_ptr<game::FrameInfo> frame = std::make_unique<game::FrameInfo>();

    void SetUp() override {
        LiftScene::SetUp();
        auto r = std::make_unique<game::LiftRenderer>();
        r->meshes() = meshes;
        r->meshes().bull_wheel = model({{"rim", 30}});
        r->meshes().small_wheel = model({{"tyre", 33}});
        game::SplitCabinMeshes(r->meshes());
        renderer = r.get();
        s.immortal().item_renderers_.push_back(std::move(r));
        s.immortal().camera_ = game::MakePerspectiveCamera(60.0f, 1000.0f, 600.0f, 0.5f, 500.0f, {0, -40, 20},
                                                           {0, 60, 10}, {0, 0, 1});
    }

    game::ns_framedata::LiftRenderData const& Run(float time = 1.0f) {
        s.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>(info);
        game::BuildLiftEntities(info, flat, renderer->meshes(), *s.immortal().entity_tree_);
        kestel::input_state const input;
        s.Frame(time);
        game::CreateFrameRenderData(s.context(), *frame, time, 1.0f / 60.0f, input);
        auto const* data = game::LiftRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Lift);
        EXPECT_NE(data, nullptr);
        return *data;
    }

    // Instances per mesh, with the key flags checked.
    std::map<void const*, std::size_t> Instances(int first_group) const {
        std::map<void const*, std::size_t> out;
        for (auto const& [key, instances] : frame->material_batches_)
            if (instances.size() != 0 && key.first_group == first_group) {
                EXPECT_EQ(key.opaque, first_group);
                EXPECT_EQ(key.fixed_param, 1);
                EXPECT_EQ(key.part_colours, 1);
                out[key.mesh] += instances.size();
            }
        return out;
    }

    // The rotation angle of every drawn instance of `mesh` relative to its wheel's model, by x
    // axis direction: the first column of the model's upper 3x3.
    std::vector<math::Mat4> Drawn(void const* mesh) const {
        std::vector<math::Mat4> out;
        for (auto const& [key, instances] : frame->material_batches_)
            if (key.mesh == mesh)
                for (math::Mat4 const& m : instances.models)
                    out.push_back(m);
        return out;
    }
};

TEST_F(LiftFrame, VisibleCablePartsAreListedUnderTheirLiftAndTheModelsAreDrawn) {
    game::ns_framedata::LiftRenderData const& data = Run();
    // The chair's moving cable is in list 0 (its index), as are its fixed cable and the power line's.
    std::size_t view = 0;
    for (std::size_t i = 0; i < data.view_ranges.size(); ++i) {
        view += data.view_ranges[i].size();
        if (i != 0)
            EXPECT_TRUE(data.view_ranges[i].empty()) << i;
        // Everything in view is also in the pass list.
        for (auto const& range : data.view_ranges[i])
            EXPECT_NE(std::find(data.pass_ranges[i].begin(), data.pass_ranges[i].end(), range),
                      data.pass_ranges[i].end());
    }
    EXPECT_GT(view, 6u);
    game::lift_meshes_t const& m = renderer->meshes();
    std::map<void const*, std::size_t> const opaque = Instances(1);
    // Poles: the middle one with the pole model, the ends with the station model.
    EXPECT_GE(opaque.at(m.poles.Find(sub(S::Lift_Sitt0))), 1u);
    EXPECT_GE(opaque.at(m.end_poles.Find(sub(S::Lift_Sitt0))), 2u);
    EXPECT_EQ(opaque.at(&*m.bull_wheel), 2u);
    EXPECT_GT(opaque.at(&*m.small_wheel), 0u);
    // Cabins: the body and the hanger, both of every cabin in view; no glass for a chair.
    std::size_t const bodies = opaque.at(m.cabin_bodies.Find(sub(S::Lift_Sitt0)));
    EXPECT_GT(bodies, 0u);
    EXPECT_EQ(opaque.at(m.cabin_hangers.Find(sub(S::Lift_Sitt0))), bodies);
    EXPECT_TRUE(Instances(0).empty());
    // The cable buffer exists only once the scene data holds it: none in this session.
    EXPECT_FALSE(data.cable_buffer);
}

TEST_F(LiftFrame, WheelsTurnOnlyOnLiftsWhosePassRequirementIsMet) {
    struct case_t {
        int required;
        bool turning;
    };
    for (case_t const& c : std::vector<case_t>{{0, true}, {2, false}}) {
        SCOPED_TRACE(c.required);
        info.lifts_[0].required_skipasses_ = c.required;
        std::vector<std::vector<math::Mat4>> drawn;
        for (float const t : {1.0f, 2.0f}) {
            s.immortal().entity_tree_->Clear();
            frame = std::make_unique<game::FrameInfo>();
            Run(t);
            drawn.push_back(Drawn(&*renderer->meshes().bull_wheel));
            auto small = Drawn(&*renderer->meshes().small_wheel);
            drawn.back().insert(drawn.back().end(), small.begin(), small.end());
        }
        ASSERT_EQ(drawn[0].size(), drawn[1].size());
        ASSERT_FALSE(drawn[0].empty());
        bool changed = false;
        for (std::size_t k = 0; k < drawn[0].size(); ++k)
            for (int e = 0; e < 16; ++e)
                changed = changed || std::abs(drawn[0][k].m[e] - drawn[1][k].m[e]) > 1e-4f;
        EXPECT_EQ(changed, c.turning);
    }
}

}  // namespace
