// The standing renderer over a small scene: the bodies and collision capsules of its props, the
// locked poles at challenge start gates and lift stations, and what a frame draws of them.

#include "game_src/renderers/standing_renderer.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <cmath>
#include <numbers>
#include <vector>

#include "game_src/events/game_event.h"
#include "game_src/npc/npc_terrain_fixture.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "math_src/camera.h"
#include "game_src/session_fixture.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::StandingData;
using V3 = math::Vec3<float>;

// The part holds only the corner points of its box, without faces or normals, which is enough for
// Model to measure its extent.
gfx::ObjGroup Part(std::string name, V3 lo, V3 hi) {
    gfx::ObjGroup part;
    part.name = std::move(name);
    for (auto const& c : math::box_corners(math::box_from_min_max(lo, hi)))
        part.positions.push_back(c);
    return part;
}

// Takes the bounds from the points of the parts, while the capsule is passed in and stored as
// given. The two need not agree, so a test can tell whether a body took its shape from the box or
// from the capsule.
gfx::SubObjVBO Model(std::vector<gfx::ObjGroup> parts, math::Capsule capsule) {
    gfx::SubObjVBO m;
    // The box starts inside out, so the first point replaces both ends. A model without points
    // would keep this inverted box.
    V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (auto const& part : parts)
        for (V3 const& p : part.positions) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    m.bounds = math::box_from_min_max(lo, hi);
    for (auto const& c : math::box_corners(m.bounds))
        m.corners.push_back(c);
    m.capsule = capsule;
    // The move comes last because the loop above still reads the parts.
    m.parts = std::move(parts);
    return m;
}

// A 1.9 m pole, a 2 m wide stone, a gate to ride through, a bench, the locked pole and a ski station
// with a window and a lamp.
game::standing_models_t Models() {
    game::standing_models_t models;
    // The segment runs from 0.03 to 1.87, so with the 0.03 radius at both ends the capsule fills
    // the pole's 1.9 m exactly. The segment is 1.84 m long, the length the census expects.
    game::AddStandingModel(models, EGameItemSub::Standing_PistPole,
                           Model({Part("pole", {-0.03f, -0.03f, 0.0f}, {0.03f, 0.03f, 1.9f})},
                                 {{0, 0, 0.03f}, {0, 0, 1.87f}, 0.03f}));
    // This capsule is a plain ball: both ends coincide and the radius is 1. The census expects
    // another shape for the stone, so a body that merely copied this capsule would fail there.
    game::AddStandingModel(models, EGameItemSub::Standing_Stone0,
                           Model({Part("stone", {-1.0f, -0.6f, 0.0f}, {1.0f, 0.6f, 1.0f})}, {{0, 0, 0.5f}, {0, 0, 0.5f}, 1.0f}));
    // The arch does carry a capsule, so finding no shape on its body shows that the capsule was
    // left out on purpose and not that the model lacked one.
    game::AddStandingModel(models, EGameItemSub::Standing_Fjallport0,
                           Model({Part("arch", {-2.0f, -0.2f, 0.0f}, {2.0f, 0.2f, 3.0f})}, {{-1.8f, 0, 1.5f}, {1.8f, 0, 1.5f}, 0.2f}));
    // The segment is 1.4 m long with radius 0.25. At the census's scale of 2 that gives 2.8 and
    // 0.5.
    game::AddStandingModel(models, EGameItemSub::Standing_Bench0,
                           Model({Part("seat", {-0.9f, -0.2f, 0.0f}, {0.9f, 0.2f, 0.5f})}, {{-0.7f, 0, 0.25f}, {0.7f, 0, 0.25f}, 0.25f}));
    // Radius 0.05 at scale 1. Locked poles come out up to 1.2 times larger, so their capsules
    // reach a radius of 0.06.
    game::AddStandingModel(models, EGameItemSub::Standing_Proxy_LockedPole,
                           Model({Part("pole", {-0.05f, -0.05f, 0.0f}, {0.05f, 0.05f, 1.5f})},
                                 {{0, 0, 0.05f}, {0, 0, 1.45f}, 0.05f}));
    // The walls stand first in the list, and since Draw labels a batch by the first part of its
    // mesh, the station's body appears there as "walls". The windows and the lamp become meshes of
    // their own with their own labels.
    game::AddStandingModel(models, EGameItemSub::Standing_Skistation0,
                           Model({Part("walls", {-2.0f, -1.5f, 0.0f}, {2.0f, 1.5f, 2.6f}),
                                  Part("window_front", {-0.8f, -1.56f, 1.0f}, {0.8f, -1.5f, 1.8f}),
                                  Part("glow_lamp", {-0.1f, -1.7f, 2.2f}, {0.1f, -1.5f, 2.4f})},
                                 {{-1.5f, 0, 1.5f}, {1.5f, 0, 1.5f}, 1.5f}));
    return models;
}

// The scale is the same along all three axes, so a capsule scaled with the item stays a capsule.
// The last argument lands in flag_, which AddStandingBodies carries over into challenge_only_.
game::GameItem Item(EGameItemSub sub, V3 at, float scale = 1.0f, bool challenge_only = false) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = at;
    item.scale_ = {scale, scale, scale};
    item.flag_ = challenge_only;
    return item;
}

// Builds a challenge with a single gate whose posts stand at (100, 100) and (100 + width, 100).
// The gate runs along +x, so a pole's distance along it is simply its x minus 100.
game::ChallengeInfo Gate(float width, std::int32_t required = 0) {
    game::ChallengeInfo c;
    c.subtype_ = static_cast<std::int32_t>(EGameItemSub::SlalomPole_Gate_Hiscore0);
    c.gates_.push_back({{100.0f, 100.0f, 0.0f}, {100.0f + width, 100.0f, 0.0f}});
    // Both gate lists hold the same pair, so the expected places do not depend on which list is
    // read.
    c.beamlight_gates_ = c.gates_;
    c.required_skipasses_ = required;
    return c;
}

// The curve starts at (50, 50) and runs 100 m along +y while climbing 40 m. Seen from above its
// direction is therefore 90 degrees, which the angle check in PlacesAtGatesAndLifts subtracts.
game::ns_sceneinfo_types::LiftInfo Lift(EGameItemSub sub, std::int32_t required = 0) {
    game::ns_sceneinfo_types::LiftInfo lift;
    lift.subtype_ = static_cast<std::int32_t>(sub);
    lift.linear_curve_ = {{50.0f, 50.0f, 0.0f}, {50.0f, 150.0f, 40.0f}};
    lift.required_skipasses_ = required;
    return lift;
}

// The tree covers x and y from 0 to 200, and the props, gates and lifts of these tests are placed
// inside that square.
struct scene_t {
    test::slope_terrain terrain;
    game::EntityTree tree{0.0f, 0.0f, 200.0f, 200.0f};
    std::vector<std::uint32_t> ids;
};

// The cast is to a reference, so an entity with another kind of data throws std::bad_cast and
// fails the test instead of yielding a null pointer. The result refers into the tree and must not
// outlive it.
StandingData const& Data(game::EntityTree const& tree, std::uint32_t id) {
    return dynamic_cast<StandingData const&>(*tree.entity(id).data_);
}

TEST(StandingBodies, CensusPerSubType) {
    scene_t s;
    std::vector<game::GameItem> const items{
        Item(EGameItemSub::Standing_PistPole, {20, 20, 0}),      Item(EGameItemSub::Standing_PistPole, {24, 20, 0}),
        Item(EGameItemSub::Standing_Stone0, {30, 30, 0}, 2.0f), Item(EGameItemSub::Standing_Fjallport0, {40, 40, 0}),
        Item(EGameItemSub::Standing_Bench0, {60, 60, 0}, 2.0f), Item(EGameItemSub::Standing_Car0, {70, 70, 0}),
        Item(EGameItemSub::Standing_Skistation0, {80, 80, 0})};
    // The null scene info means there are no gates or lifts to place locked poles at, so the ids
    // come from the items alone.
    s.ids = game::AddStandingBodies(items, nullptr, s.terrain.proxy, Models(), s.tree);
    // Radius and length are compared only where capsules is not zero; in the arch's and the car's
    // rows they are just fillers.
    struct row_t {
        EGameItemSub sub;
        std::size_t bodies;
        std::size_t capsules;  // per body
        float radius;
        float length;  // of the capsule's segment
        std::uint8_t swings, hittable;
    };
    // The stone's capsule is the least-volume one of its (doubled) box, shortened by two radii; the
    // walk-through arch has none; the others carry their model's capsule scaled with them; a car
    // without a model makes no body.
    row_t const rows[] = {
        {EGameItemSub::Standing_PistPole, 2, 1, 0.03f, 1.84f, 1, 1},
        {EGameItemSub::Standing_Stone0, 1, 1, 1.2f, 1.6f, 0, 0},
        {EGameItemSub::Standing_Fjallport0, 1, 0, 0.0f, 0.0f, 0, 0},
        {EGameItemSub::Standing_Bench0, 1, 1, 0.5f, 2.8f, 0, 0},
        {EGameItemSub::Standing_Car0, 0, 0, 0.0f, 0.0f, 0, 0},
        {EGameItemSub::Standing_Skistation0, 1, 1, 1.5f, 3.0f, 0, 0},
    };
    // Seven items go in and six bodies come out, because Models has no entry for the car.
    EXPECT_EQ(s.ids.size(), 6u);
    for (row_t const& row : rows) {
        SCOPED_TRACE(game::GetEntityTypeNames()[game::to_index(row.sub)]);
        std::vector<std::uint32_t> const& bodies = s.tree.subtype_list(row.sub);
        // This has to stop the test on a wrong count, and so does the check on the shapes below,
        // since the code after them indexes into those lists.
        ASSERT_EQ(bodies.size(), row.bodies);
        for (std::uint32_t const id : bodies) {
            game::Entity const& e = s.tree.entity(id);
            EXPECT_EQ(e.base_type_, game::EGameItemBaseType::Standing);
            ASSERT_EQ(e.shapes_.size(), row.capsules);
            StandingData const& d = Data(s.tree, id);
            EXPECT_EQ(d.swings_, row.swings);
            EXPECT_EQ(d.hittable_, row.hittable);
            // A new body has not been hit yet, so its hit time is empty and not zero, which would
            // be a valid time.
            EXPECT_FALSE(d.hit_state_.time.has_value());
            if (row.capsules == 0)
                continue;
            // std::get throws if the shape is of another kind, so this line also checks that the
            // shape is a capsule.
            auto const& c = std::get<math::Capsule>(e.shapes_[0].geometry);
            EXPECT_NEAR(c.radius, row.radius, 1e-3f);
            // The length is that of the segment between the two end centres, without the round
            // caps. For the doubled stone the box is 4 by 2.4 by 2 m, so the radius is 1.2 and the
            // segment 4 - 2 * 1.2 = 1.6.
            EXPECT_NEAR(math::length(c.b - c.a), row.length, 1e-3f);
            EXPECT_EQ(e.shapes_[0].speed, 0.0f);
        }
    }
    // Boxes stand on the snow and hold the scaled model.
    game::Entity const& bench = s.tree.entity(s.tree.subtype_list(EGameItemSub::Standing_Bench0)[0]);
    // The seat is 1.8 m wide and 0.5 m high; at scale 2 this makes 3.6 m here and a model height
    // of 1.0 m below.
    EXPECT_NEAR(bench.box_.max.x - bench.box_.min.x, 3.6f, 1e-3f);
    EXPECT_NEAR(Data(s.tree, bench.id_).model_height_, 1.0f, 1e-3f);
}

// An item marked for challenges only carries the flag; the window and lamp parts of the station are
// split off its model.
TEST(StandingBodies, ChallengeOnlyFlagAndSplitParts) {
    scene_t s;
    s.ids = game::AddStandingBodies(std::vector{Item(EGameItemSub::Standing_PistPole, {20, 20, 0}, 1.0f, true)},
                                    nullptr, s.terrain.proxy, Models(), s.tree);
    ASSERT_EQ(s.ids.size(), 1u);
    EXPECT_EQ(Data(s.tree, s.ids[0]).challenge_only_, 1);

    game::standing_models_t const models = Models();
    auto names = [](gfx::SubObjVBO const& m) {
        std::vector<std::string> out;
        for (auto const& p : m.parts)
            out.push_back(p.name);
        return out;
    };
    // The lookups use at(), so a sub-type missing from one of the maps throws and fails the test.
    // The body must have lost the two split parts, or they would be drawn twice.
    EXPECT_EQ(names(models.models.at(EGameItemSub::Standing_Skistation0)), std::vector<std::string>{"walls"});
    EXPECT_EQ(names(models.windows.at(EGameItemSub::Standing_Skistation0)), std::vector<std::string>{"window_front"});
    EXPECT_EQ(names(models.glows.at(EGameItemSub::Standing_Skistation0)), std::vector<std::string>{"glow_lamp"});
    // A model without window parts gets no entry at all in the map, not an entry with an empty
    // mesh.
    EXPECT_EQ(models.windows.count(EGameItemSub::Standing_PistPole), 0u);
}

// A start gate wider than 3.6 m gets poles every 1.8 m along it (each within 0.9 m of its place); a
// lift ten poles on an arc of its station radius plus 2 m, from 70 degrees on one side of its
// direction to 65 on the other; a power line none.
TEST(LockedPoles, PlacesAtGatesAndLifts) {
    // The distances are counted from the first post. At 8 m the poles stand at 1.8, 3.6 and 5.4;
    // one at 7.2 would be only 0.8 m from the far post and is not expected.
    struct row_t {
        float width;
        std::vector<float> along;
    };
    // 3.6 and 3.7 sit on either side of the limit: at exactly 3.6 m there is still no pole, at 3.7
    // m there is one. The gate of width 0 has both posts on one point, so it has no direction to
    // place poles along.
    for (row_t const& row : {row_t{3.6f, {}}, row_t{3.7f, {1.8f}}, row_t{8.0f, {1.8f, 3.6f, 5.4f}},
                             row_t{2.0f, {}}, row_t{0.0f, {}}}) {
        SCOPED_TRACE(row.width);
        game::ns_scene::SceneInfo info;
        info.challenges_ = {Gate(row.width)};
        std::vector<game::locked_pole_place_t> const places = game::LockedPolePlaces(info);
        ASSERT_EQ(places.size(), row.along.size());
        for (std::size_t k = 0; k < places.size(); ++k) {
            // 0.9 m is half the spacing, so a place may be shifted but cannot pass the midpoint
            // towards its neighbour, and the order along the gate holds.
            EXPECT_LE(math::length(places[k].position - math::Vec2<float>{100.0f + row.along[k], 100.0f}), 0.9f);
            EXPECT_EQ(places[k].challenge, 0u);
            EXPECT_FALSE(places[k].lift.has_value());
        }
    }

    game::ns_scene::SceneInfo info;
    // The power line comes second, so all ten places must name lift 0, which the loop below
    // checks.
    info.lifts_ = {Lift(EGameItemSub::Lift_Sitt0), Lift(EGameItemSub::Lift_ElLedning0)};
    std::vector<game::locked_pole_place_t> const places = game::LockedPolePlaces(info);
    ASSERT_EQ(places.size(), 10u);
    // The station radius is asked from the game's own function, so the expected arc follows if
    // that radius is changed; only the 2 m margin is fixed here.
    float const r = *game::LiftBaseStationDistance(static_cast<std::int32_t>(EGameItemSub::Lift_Sitt0)) + 2.0f;
    std::vector<float> angles;
    for (game::locked_pole_place_t const& p : places) {
        math::Vec2<float> const d = p.position - math::Vec2<float>{50.0f, 50.0f};
        EXPECT_NEAR(math::length(d), r, 0.25f);
        EXPECT_EQ(p.lift, 0u);
        // atan2 measures from +x and the lift runs along +y, so 90 is taken off to get the angle
        // from the lift's direction. A pole at 20 degrees becomes -70 and one at 155 becomes 65.
        // Both stay below 180, so the angle does not wrap.
        angles.push_back(std::atan2(d.y, d.x) * 180.0f / std::numbers::pi_v<float> - 90.0f);
    }
    // The places come in order from one side to the other, so the first and the last are the ends
    // of the arc. Ten poles over 135 degrees leave nine gaps of about 15 degrees.
    EXPECT_NEAR(angles.front(), -70.0f, 2.0f);
    EXPECT_NEAR(angles.back(), 65.0f, 2.0f);
}

TEST(LockedPoles, BodiesAreSwingingPolesOnTheSnow) {
    scene_t s;
    game::ns_scene::SceneInfo info;
    info.challenges_ = {Gate(8.0f)};
    // The sloped terrain has to be in place before the bodies are added, because their height is
    // taken from it at that moment.
    s.terrain = test::slope_terrain(0.1f);
    // There are no items, so the three bodies are the locked poles of the 8 m gate.
    s.ids = game::AddStandingBodies({}, &info, s.terrain.proxy, Models(), s.tree);
    ASSERT_EQ(s.ids.size(), 3u);
    for (std::uint32_t const id : s.ids) {
        game::Entity const& e = s.tree.entity(id);
        StandingData const& d = Data(s.tree, id);
        EXPECT_EQ(e.subtype_, EGameItemSub::Standing_Proxy_LockedPole);
        EXPECT_EQ(d.swings_, 1);
        EXPECT_EQ(d.challenge_index_, 0u);
        // The ground rises 0.1 m per metre of y, so a pole near y = 100 stands about 10 m up. The
        // height is compared with the pole's own y because its place may be shifted.
        EXPECT_NEAR(d.pose_.position.z, 0.1f * d.pose_.position.y, 0.05f);
        // The scale varies from pole to pole, so only its range is checked; the small extra on the
        // upper limit allows for float rounding.
        EXPECT_GE(d.pose_.scale.x, 1.0f);
        EXPECT_LE(d.pose_.scale.x, 1.2f + 1e-6f);
        ASSERT_EQ(e.shapes_.size(), 1u);
        EXPECT_NEAR(std::get<math::Capsule>(e.shapes_[0].geometry).radius, 0.05f * d.pose_.scale.x, 1e-4f);
    }
}

// A pole finds its requirement through its challenge or lift index. Reaching the number is enough:
// with 3 required, 2 passes keep the pole and 3 remove it.
TEST(LockedPoles, GoOnceTheCaughtSkiPassesReachTheRequirement) {
    game::ns_scene::SceneInfo info;
    info.challenges_ = {Gate(8.0f, 3)};
    info.lifts_ = {Lift(EGameItemSub::Lift_Sitt0, 5)};
    StandingData at_gate, at_lift, stray;
    at_gate.challenge_index_ = 0;
    at_lift.lift_index_ = 0;
    // Index 7 lies beyond the single challenge in the scene, so the lookup has to check the range
    // first. Even 99 passes do not remove this pole.
    stray.challenge_index_ = 7;  // no such challenge: stays
    struct row_t {
        StandingData const* pole;
        std::int64_t caught;
        bool gone;
    };
    for (row_t const& row : {row_t{&at_gate, 2, false}, {&at_gate, 3, true}, {&at_lift, 4, false},
                             {&at_lift, 5, true}, {&stray, 99, false}})
        EXPECT_EQ(game::LockedPoleUnlocked(*row.pole, info, row.caught), row.gone) << row.caught;
}

TEST(StandingWobble, DecreasesOverTwoSeconds) {
    for (auto const& [e, a] : {std::pair{0.0f, 0.5f}, {1.0f, 0.25f}, {2.0f, 0.0f}, {7.0f, 0.0f}, {-1.0f, 0.5f}})
        EXPECT_NEAR(game::StandingWobbleAmplitude(e), a, 1e-6f) << e;
}

// --- A frame's render data.

class StandingFrame : public ::testing::Test {
protected:
    // The bodies go into the session's own tree, because Draw hands that tree's entities to the
    // renderer and the ids in visible_ must belong to it.
    StandingFrame() {
        game::standing_models_t models = Models();
        renderer_.SetModels(std::move(models));
        std::vector<game::GameItem> const items{Item(EGameItemSub::Standing_PistPole, {20, 20, 0}),
                                                Item(EGameItemSub::Standing_PistPole, {24, 20, 0}, 1.0f, true),
                                                Item(EGameItemSub::Standing_Stone0, {30, 30, 0}),
                                                Item(EGameItemSub::Standing_Skistation0, {80, 80, 0})};
        game::EntityTree& tree = *session_.immortal().entity_tree_;
        // All the ids count as visible, the challenge-only pole's too, so when that pole is absent
        // from a frame the renderer has left it out itself.
        visible_ = game::AddStandingBodies(items, nullptr, terrain_.proxy, renderer_models(), tree);
    }

    // The renderer's models are its own; the test's copy only names the same sub-types.
    game::standing_models_t const& renderer_models() {
        // Built once and shared by the tests of this fixture; it is const, so one test cannot
        // change it for the next.
        static game::standing_models_t const models = Models();
        return models;
    }

    // Runs the renderer for one frame into fresh, empty batches and counts the instances under
    // readable labels. Nothing carries over from an earlier call except the session's history.
    std::map<std::string, std::size_t> Draw(float time) {
        auto frame = session_.Frame(time);
        game::material_batches_t materials;
        game::coloured_batches_t coloured;
        game::occlusion_batches_t occlusion;
        game::named_quad_batches_t quads, beams;
        game::layers_t layers;
        game::meshid_batches_t meshids;
        // The renderer makes its own render data first and then gets it back through the
        // parameters, so this call has to come before doCreateRenderData.
        boost::any data = renderer_.doConstructRenderData();
        std::vector<std::uint32_t> const none;
        math::Camera const camera;
        game::GameItemRendererParams_CreateRenderData params{.visible = visible_,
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
                                                             .entities = session_.immortal().entity_tree_->entities()};
        renderer_.doCreateRenderData(params);
        // Batches by the first part's name, the group and whether each part keeps its colour.
        std::map<std::string, std::size_t> out;
        for (auto const& [key, list] : materials) {
            // The key refers to the renderer's mesh without owning it, so the batches can be read
            // only while renderer_ still holds its models.
            auto const* mesh = static_cast<gfx::SubObjVBO const*>(key.mesh);
            std::string const name = mesh->parts.empty() ? "?" : mesh->parts[0].name;
            // Glass is tested first, so a see-through batch is labelled the same whichever group
            // it is in. The sizes are added up because several batches may share one label.
            out[name + (key.opaque == 0 ? " glass" : key.first_group == 1 ? " early" : " late") +
                (key.part_colours == 1 ? " parts" : "")] += list.size();
        }
        return out;
    }

    test::SessionFixture session_;
    test::slope_terrain terrain_;
    game::StandingRenderer renderer_;
    std::vector<std::uint32_t> visible_;
};

// The challenge-only pole shows only during a run; the stone is drawn in one colour, the other props
// in their parts' colours; the station as its body, its glass window and its glowing lamp.
TEST_F(StandingFrame, BatchesWhileFreeRidingAndDuringARun) {
    using batches_t = std::map<std::string, std::size_t>;
    // The whole map is compared, so an unexpected batch fails as well as a missing one. Of the two
    // visible poles one is for challenges only, which leaves a count of 1.
    EXPECT_EQ(Draw(1.0f), (batches_t{{"pole early parts", 1},
                                     {"stone early", 1},
                                     {"walls early parts", 1},
                                     {"window_front glass parts", 1},
                                     {"glow_lamp early parts", 1}}));
    game::GameEvent start;
    game::MakeEventChallengeStarted(start, 0, 0, 1, 0, 2.0f, {}, {});
    // The event has to be in the history before the next Draw, whose frame is what tells the
    // renderer that a run is on.
    session_.history().PushEvent(std::move(start));
    // Both poles now share one batch label. Indexing gives 0 for a label that is absent, so a
    // missing batch fails the comparison without throwing.
    EXPECT_EQ(Draw(2.0f)["pole early parts"], 2u);
}

}  // namespace
