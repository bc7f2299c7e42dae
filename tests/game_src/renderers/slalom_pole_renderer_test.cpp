// The slalom pole renderer over a small scene: the bodies it makes from the challenge list, the
// beams' flash after a gate, and what a frame draws in free riding, during a run and in zen mode.

#include "game_src/renderers/slalom_pole_renderer.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <map>
#include <tuple>
#include <cmath>
#include <string>
#include <vector>

#include "game_src/events/game_event.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/npc/npc_terrain_fixture.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/camera.h"
#include "game_src/session_fixture.h"
#include "util_src/exception.h"

namespace {

using game::ChallengeInfo;
using game::EGameItemSub;
using game::ns_entitydata::ground_beam_t;
using game::ns_entitydata::SlalomPole;
using V3 = math::Vec3<float>;

constexpr float kPoleRadius = 0.3f;

// A 1.8 m pole whose capsule runs up its axis, and a beam panel standing 2 to 7 m above it.
gfx::SubObjVBO Model(V3 lo, V3 hi, math::Capsule capsule) {
    gfx::SubObjVBO m;
    m.bounds = math::box_from_min_max(lo, hi);
    for (auto const& c : math::box_corners(m.bounds))
        m.corners.push_back(c);
    m.capsule = capsule;
    return m;
}

struct models_t {
    gfx::SubObjVBO pole = Model({-0.05f, -0.05f, 0.0f}, {0.6f, 0.05f, 1.8f},
                                {{0.0f, 0.0f, 0.3f}, {0.0f, 0.0f, 1.5f}, kPoleRadius});
    gfx::SubObjVBO beam = Model({-0.02f, -0.2f, 2.0f}, {0.02f, 0.2f, 7.0f}, {});
    game::slalom_pole_models_t set() const {
        game::slalom_pole_models_t m;
        m.poles.fill(&pole);
        m.beam = &beam;
        return m;
    }
};

ChallengeInfo Challenge(EGameItemSub sub, int gates, float spacing, float z = 0.0f) {
    ChallengeInfo c;
    c.subtype_ = static_cast<std::int32_t>(sub);
    for (int i = 0; i < gates; ++i) {
        float const y = 150.0f - spacing * static_cast<float>(i);
        c.gates_.push_back({{40.0f, y, z}, {48.0f, y, z}});
    }
    c.beamlight_gates_ = c.gates_;
    return c;
}

// The scene of every test: a slalom of three gates 12 m apart, a distance record of two gates, an
// invincible run of three gates and a trial whose two gates stand 5 m apart.
std::vector<ChallengeInfo> Scene() {
    std::vector<ChallengeInfo> list{Challenge(EGameItemSub::SlalomPole_Gate_Hiscore0, 3, 12.0f),
                                    Challenge(EGameItemSub::SlalomPole_Distance_Hiscore0, 2, 12.0f),
                                    Challenge(EGameItemSub::SlalomPole_Invincible_Hiscore0, 3, 12.0f),
                                    Challenge(EGameItemSub::SlalomPole_Gate_Trial0, 2, 5.0f)};
    list[3].is_trial_ = 1;
    return list;
}

template <typename T>
T const* Payload(game::pending_entity_t const& e) {
    return dynamic_cast<T const*>(e.data_.get());
}

TEST(SlalomPoleEntities, CensusPerChallenge) {
    test::slope_terrain terrain;
    models_t models;
    std::vector<game::pending_entity_t> const bodies =
        game::MakeSlalomPoleEntities(Scene(), terrain.proxy, models.set());
    struct row_t {
        std::uint32_t challenge;
        std::size_t poles;
        std::size_t ground_beams;
    };
    // Multi-gate kinds: two poles a gate and two pieces per 12 m border stretch on either side;
    // single-gate kinds only their first gate and first stretch; a 5 m stretch makes no piece.
    row_t const rows[] = {{0, 6, 8}, {1, 2, 4}, {2, 2, 4}, {3, 4, 0}};
    for (row_t const& row : rows) {
        SCOPED_TRACE(row.challenge);
        std::size_t poles = 0, beams = 0;
        for (game::pending_entity_t const& e : bodies) {
            if (auto const* p = Payload<SlalomPole>(e); p && p->challenge_ == row.challenge) {
                EXPECT_EQ(e.subtype_, EGameItemSub::SlalomPole_GateCornerProxy0);
                ++poles;
            }
            if (auto const* b = Payload<ground_beam_t>(e); b && b->challenge_ == row.challenge) {
                EXPECT_EQ(e.subtype_, EGameItemSub::SlalomPole_GroundBeamProxy0);
                ++beams;
            }
        }
        EXPECT_EQ(poles, row.poles);
        EXPECT_EQ(beams, row.ground_beams);
    }
    EXPECT_EQ(bodies.size(), 6u + 8u + 2u + 4u + 2u + 4u + 4u);
}

// Both poles of a gate share its colour, gates alternate blue and red from blue; each pole stands on
// its gate point with the model's capsule along it and a hit capsule a fifth as thick, and nothing
// has hit it yet.
TEST(SlalomPoleEntities, PolesStandOnTheirGatePointsInTheirGatesColours) {
    test::slope_terrain terrain(0.1f);
    models_t models;
    std::vector<ChallengeInfo> const scene = Scene();
    std::vector<game::pending_entity_t> const bodies = game::MakeSlalomPoleEntities(scene, terrain.proxy, models.set());
    V3 const blue{0.2f, 0.2f, 1.0f}, red{1.0f, 0.2f, 0.2f};
    std::size_t checked = 0;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        auto const* p = Payload<SlalomPole>(bodies[i]);
        if (p == nullptr || p->challenge_ != 0)
            continue;
        ++checked;
        SCOPED_TRACE(i);
        auto const& [a, b] = scene[0].gates_[p->gate_];
        bool const second = Payload<SlalomPole>(bodies[i - (i % 2)]) != p;
        EXPECT_EQ(p->base_point_, second ? b : a);
        EXPECT_EQ(p->pole_color_, p->gate_ % 2 == 0 ? blue : red);
        EXPECT_EQ(p->subtype_, static_cast<std::uint32_t>(EGameItemSub::SlalomPole_Gate_Hiscore0));
        ASSERT_TRUE(bodies[i].transform_.has_value());
        V3 const foot = math::transform_point(*bodies[i].transform_, {});
        EXPECT_NEAR(math::length(foot - p->base_point_), 0.0f, 1e-4f);
        // Upright to within the ground's tilt shrunk to a twentieth.
        EXPECT_NEAR(p->capsule_.radius, kPoleRadius, 1e-4f);
        EXPECT_GT((p->capsule_.b - p->capsule_.a).z, 1.19f);
        auto const* hit = std::get_if<math::Capsule>(&p->hit_capsule_.geometry);
        ASSERT_NE(hit, nullptr);
        EXPECT_NEAR(hit->radius, 0.2f * p->capsule_.radius, 1e-6f);
        EXPECT_EQ(p->hit_capsule_.speed, 0.0f);
        EXPECT_FALSE(p->hit_time_.has_value());
        EXPECT_EQ(p->hitter_, 0xFFFFFFFFu);
        // The box holds the beam standing above the pole.
        EXPECT_GT(bodies[i].box_.max.z, p->base_point_.z + 6.9f);
    }
    EXPECT_EQ(checked, 6u);
}

TEST(SlalomPoleEntities, BorderLineLengthGivesPieces) {
    struct row_t {
        float length;
        std::size_t pieces;
    };
    for (row_t const row : {row_t{0.0f, 0}, {4.9f, 0}, {5.0f, 0}, {5.1f, 1}, {10.0f, 1}, {12.0f, 2}, {25.0f, 4},
                            {NAN, 0}, {-3.0f, 0}})
        EXPECT_EQ(game::GroundBeamPieceCount(row.length), row.pieces) << row.length;
}

// Pieces follow the border half a metre above the snow unless the border runs higher than 4 m over
// it; consecutive pieces overlap by their stretch.
TEST(SlalomPoleEntities, GroundBeamsLieOnTheSnowAndOverlap) {
    test::slope_terrain terrain(0.2f);  // height = 0.2 y
    models_t models;
    for (float const lift : {0.0f, 10.0f}) {
        SCOPED_TRACE(lift);
        ChallengeInfo c = Challenge(EGameItemSub::SlalomPole_Gate_Hiscore0, 2, 12.0f);
        for (auto& [a, b] : c.beamlight_gates_) {
            a.z = 0.2f * a.y + lift;
            b.z = 0.2f * b.y + lift;
        }
        std::vector<game::pending_entity_t> const bodies =
            game::MakeSlalomPoleEntities(std::vector{c}, terrain.proxy, models.set());
        std::vector<ground_beam_t const*> left;
        for (game::pending_entity_t const& e : bodies)
            if (auto const* b = Payload<ground_beam_t>(e); b && b->from_.x == b->to_.x && b->from_.x < 44.0f)
                left.push_back(b);
        ASSERT_EQ(left.size(), 2u);
        float const over = lift > 4.0f ? lift - 4.0f : 0.5f;
        for (ground_beam_t const* b : left) {
            V3 const mid = (b->from_ + b->to_) * 0.5f;
            EXPECT_NEAR(mid.z, 0.2f * mid.y + over, 0.02f);
            EXPECT_NEAR(math::length(b->to_ - b->from_), std::sqrt(36.0f + 1.2f * 1.2f) * 1.025f, 0.05f);
        }
        EXPECT_LT(left[0]->to_.y, left[1]->from_.y);  // the first piece reaches into the second
    }
}

TEST(SlalomPoleEntities, AChallengeWithoutAPoleModelFailsTheLoad) {
    test::slope_terrain terrain;
    models_t models;
    std::vector<ChallengeInfo> scene = Scene();
    scene.push_back(Challenge(EGameItemSub::Tree_Gran_Tall0, 2, 12.0f));
    try {
        (void)game::MakeSlalomPoleEntities(scene, terrain.proxy, models.set());
        FAIL() << "no failure";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("Tree_Gran_Tall0"), std::string::npos) << e.what();
    }
}

TEST(SlalomPoleModels, EveryChallengeKindHasItsModelSlot) {
    struct row_t {
        EGameItemSub sub;
        std::optional<std::size_t> slot;
        bool single;
    };
    row_t const rows[] = {
        {EGameItemSub::SlalomPole_Distance_Hiscore0, 8, true},  {EGameItemSub::SlalomPole_Drop_Hiscore3, 9, true},
        {EGameItemSub::SlalomPole_TimeTrick_Hiscore0, 7, true}, {EGameItemSub::SlalomPole_GateTrick_Hiscore3, 5, false},
        {EGameItemSub::SlalomPole_GateTrick_Trial0, 1, false},  {EGameItemSub::SlalomPole_Gate_Trial3, 0, false},
        {EGameItemSub::SlalomPole_Gate_Hiscore4, 4, false},     {EGameItemSub::SlalomPole_Invincible_Hiscore0, 5, true},
        {EGameItemSub::SlalomPole_Invincible_Trial3, 5, true},  {EGameItemSub::SlalomPole_TopToBottom_Trial0, 6, true},
        {EGameItemSub::SlalomPole_TimeTrick_Trial3, 2, true},   {EGameItemSub::SlalomPole_Various_Trial0, 3, true},
        {EGameItemSub::SlalomPole_GateCornerProxy0, std::nullopt, false},
        {EGameItemSub::SlalomPole_BeamProxy0, std::nullopt, false},
    };
    for (row_t const& row : rows) {
        auto const s = static_cast<std::int32_t>(row.sub);
        EXPECT_EQ(game::SlalomPoleModelSlot(s), row.slot) << s;
        EXPECT_EQ(game::IsSlalomPoleSub(s), row.single) << s;
    }
}

// After a pass the beam turns white at once and back over 0.3 s, stays full for 0.2 s and shrinks
// to a tenth at 0.4 s; after a miss it turns black; a trial's beam stands at 0.75 but flashes full.
TEST(SlalomPoleBeams, FlashAfterAGate) {
    V3 const blue{0.2f, 0.2f, 1.0f};
    struct row_t {
        bool trial;
        std::optional<game::gate_flash_t> flash;
        V3 colour;
        float scale;
    };
    row_t const rows[] = {
        {false, std::nullopt, blue, 1.0f},
        {true, std::nullopt, blue, 0.75f},
        {false, game::gate_flash_t{0.0f, false}, {1.0f, 1.0f, 1.0f}, 1.0f},
        {true, game::gate_flash_t{0.1f, false}, blue + (V3{1, 1, 1} - blue) * (2.0f / 3.0f), 1.0f},
        {false, game::gate_flash_t{0.3f, false}, blue, 0.55f},
        {false, game::gate_flash_t{0.4f, false}, blue, 0.1f},
        {false, game::gate_flash_t{5.0f, false}, blue, 0.1f},
        {false, game::gate_flash_t{0.0f, true}, {0.0f, 0.0f, 0.0f}, 1.0f},
    };
    for (row_t const& row : rows) {
        SCOPED_TRACE(row.flash ? row.flash->elapsed : -1.0f);
        game::gate_beam_look_t const look = game::GateBeamLook(blue, 1.0f, row.trial, row.flash);
        EXPECT_NEAR(look.colour.x, row.colour.x, 1e-5f);
        EXPECT_NEAR(look.colour.z, row.colour.z, 1e-5f);
        EXPECT_NEAR(look.scale, row.scale, 1e-5f);
    }
    // A faded gate never grows with its flash.
    EXPECT_NEAR(game::GateBeamLook(blue, 0.3f, false, game::gate_flash_t{0.0f, false}).scale, 0.3f, 1e-6f);
}

TEST(SlalomPoleBeams, FinishRingBlendsInAndOut) {
    for (auto const& [d, f] : {std::pair{0.0f, 0.0f}, {0.051f, 0.5f}, {0.15f, 1.0f}, {0.35f, 0.5f}, {0.5f, 0.0f},
                              {3.0f, 0.0f}})
        EXPECT_NEAR(game::FinishRingBlend(d), f, 1e-4f) << d;
}

// --- A frame's render data over the scene in the session's entity index.

class SlalomPoleFrame : public ::testing::Test {
protected:
    SlalomPoleFrame() {
        session_.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
        session_.immortal().scene_info_->challenges_ = Scene();
        renderer_.SetModels(models_.set());
        std::vector<game::pending_entity_t> bodies = game::MakeSlalomPoleEntities(
            session_.immortal().scene_info_->challenges_, terrain_.proxy, models_.set());
        tree().InsertEntities(bodies);
        for (std::uint32_t id = 0; id < tree().slot_count(); ++id)
            if (tree().entity(id).base_type_ == game::EGameItemBaseType::SlalomPole)
                visible_.push_back(id);
        game::ActiveToolState::Set(0);
    }
    ~SlalomPoleFrame() override { game::ActiveToolState::Set(0); }

    game::EntityTree& tree() { return *session_.immortal().entity_tree_; }

    struct drawn_t {
        game::material_batches_t materials;
        game::named_quad_batches_t beams;
        std::size_t Instances(std::uint8_t first_group, void const* mesh) const {
            std::size_t n = 0;
            for (auto const& [key, list] : materials)
                if (key.first_group == first_group && key.mesh == mesh)
                    n += list.size();
            return n;
        }
        std::size_t GroundBeams() const {
            std::size_t n = 0;
            for (game::NamedQuadBatch const& b : beams)
                n += b.texture == "lights_fade_r" ? b.quads.size() : 0;
            return n;
        }
    };

    drawn_t Draw(float time) {
        auto frame = session_.Frame(time);
        drawn_t out;
        game::coloured_batches_t coloured;
        game::occlusion_batches_t occlusion;
        game::named_quad_batches_t quads;
        game::layers_t layers;
        game::meshid_batches_t meshids;
        boost::any data = renderer_.doConstructRenderData();
        std::vector<std::uint32_t> const none;
        math::Camera const camera;
        game::GameItemRendererParams_CreateRenderData params{
            .visible = visible_,
            .occlusion_only = none,
            .sessioninfo = frame->info,
            .occlusion_camera = camera,
            .renderdata = data,
            .material_batches = out.materials,
            .coloured_batches = coloured,
            .occlusion_batches = occlusion,
            .quad_batches = quads,
            .beam_batches = out.beams,
            .layers = layers,
            .meshid_batches = meshids,
            .entities = tree().entities()};
        renderer_.doCreateRenderData(params);
        return out;
    }

    void StartChallenge(std::uint32_t index, float time) {
        game::GameEvent e;
        game::MakeEventChallengeStarted(e, index, 0, 1, 0, time, {}, {});
        session_.history().PushEvent(std::move(e));
    }

    test::SessionFixture session_;
    test::slope_terrain terrain_;
    models_t models_;
    game::SlalomPoleRenderer renderer_;
    std::vector<std::uint32_t> visible_;
};

// Free riding shows the first gate of every challenge at full size and no ground beam; during a
// slalom every gate of it shows (once faded in) with the ground beams of its course, the other
// challenges' start gates go; zen mode shows nothing.
TEST_F(SlalomPoleFrame, WhatShowsWhen) {
    drawn_t const free = Draw(1.0f);
    EXPECT_EQ(free.Instances(1, &models_.pole), 8u);  // the start gates of four challenges
    EXPECT_EQ(free.Instances(0, &models_.beam), 8u);
    EXPECT_EQ(free.GroundBeams(), 0u);

    StartChallenge(0, 2.0f);
    drawn_t const starting = Draw(2.0f);  // the later gates are still faded out
    EXPECT_EQ(starting.Instances(1, &models_.pole), 2u);
    drawn_t const running = Draw(3.0f);
    EXPECT_EQ(running.Instances(1, &models_.pole), 6u);
    EXPECT_EQ(running.Instances(0, &models_.beam), 6u);
    EXPECT_EQ(running.GroundBeams(), 8u);

    game::ActiveToolState::Set(game::ActiveToolState::kZenMode);
    drawn_t const zen = Draw(4.0f);
    EXPECT_TRUE(zen.materials.empty());
    EXPECT_EQ(zen.GroundBeams(), 0u);
}

// Right after the run passes its second gate, that gate's two beams are white and the others keep
// their colours.
TEST_F(SlalomPoleFrame, APassedGateFlashesWhite) {
    StartChallenge(0, 1.0f);
    (void)Draw(1.0f);
    game::GameEvent step;
    game::MakeEventChallengeStep(step, 0, 3.0f);
    step.Payload<game::EEvent::ChallengeStep>().gate = 1;
    session_.history().PushEvent(std::move(step));
    drawn_t const flash = Draw(3.0f);
    using rgb_t = std::tuple<long, long, long>;  // hundredths
    std::map<rgb_t, std::size_t> beams;
    for (auto const& [key, list] : flash.materials)
        if (key.mesh == &models_.beam)
            beams[{std::lround(key.material.color_.x * 100.0f), std::lround(key.material.color_.y * 100.0f),
                   std::lround(key.material.color_.z * 100.0f)}] += list.size();
    EXPECT_EQ(beams, (std::map<rgb_t, std::size_t>{{{20, 20, 100}, 4}, {{100, 100, 100}, 2}}));
}

}  // namespace
