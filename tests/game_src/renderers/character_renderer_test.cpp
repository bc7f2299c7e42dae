// The character renderer's riders: the local one (not while a transition is half way), the other
// participants of a room, each translucent in its own tint, outside a room the ghost of the running
// challenge, and the run chosen in the map panel.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game_src/character/character_models.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/ghost/ghost_recorder.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/posture_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/renderers/character_mesh.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/session_fixture.h"
#include "game_src/session/session_state.h"
#include "gfx_src/multi_obj_vbo.h"

namespace {

using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;
using game::EEvent;

constexpr std::uint8_t kTorso = 5;

// One torso segment, standing at `at`.
game::CharacterParts TorsoAt(V3 at) {
    return {game::CharacterPart{.from = at, .to = at + V3{0, 0, 0.6f}, .up = {1, 0, 0}, .kind = kTorso}};
}

V3 Translation(game::CharacterPartInstance const& i) {
    math::Mat4 const& m = i.matrices.model;
    return {m.m[3], m.m[7], m.m[11]};
}

void ExpectNear(V3 a, V3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void PushHit(game::EventHistory& h, std::uint32_t target, float t) {
    game::GameEvent e;
    game::ns_events::client_words_t words;
    words.words[4] = target;
    game::FillEvent<EEvent::BulletHit>(e, t, game::kNoEventPosition, words);
    h.PushEvent(std::move(e));
}

void PushChallengeStart(game::EventHistory& h, std::uint32_t challenge, float t) {
    game::GameEvent e;
    game::FillEvent<EEvent::ChallengeStarted>(e, t, game::kNoEventPosition,
                                              game::ns_events::challenge_started_t{.challenge = challenge});
    h.PushEvent(std::move(e));
}

class CharacterRendererTest : public ::testing::Test {
protected:
    CharacterRendererTest() { renderer_.LoadModels(vnf_); }

    game::CharacterPieceTable const& Table() {
        return renderer_.store().piece_tables.at(
            s_.context().preferences_.GetCharacterModelIdx(renderer_.store().indices));
    }
    std::size_t TorsoPieces() { return Table().at("torso").size(); }

    game::MultiplayerSession& OpenRoom() {
        s_.state().multiplayer_ = std::make_unique<game::MultiplayerSession>();
        return *s_.state().multiplayer_;
    }
    game::ns_framedata::CharacterRenderData Render(float time) {
        auto frame = s_.Frame(time);
        game::ns_framedata::CharacterRenderData data;
        game::material_batches_t batches;
        renderer_.FillRenderData(frame->info, data, batches);
        return data;
    }

    test::SessionFixture s_;
    gfx::MultiObjVBO vnf_;
    game::CharacterRenderer renderer_;
};

TEST_F(CharacterRendererTest, RoomParticipantsAreDrawnTranslucentInTheirOwnTints) {
    game::MultiplayerSession& room = OpenRoom();
    struct rider_t {
        std::uint32_t id;
        V3 at;
        std::size_t snapshots;  // shown poses so far
        V3 colour;  // the participant's colour: its uid times 13, 351 and 53001, mod 100, in hundredths
    };
    // Drawn in uid order, each at its newest pose.
    rider_t const riders[] = {{44, {-30, 5, 2}, 1, {0.72f, 0.44f, 0.44f}},
                              {1207, {50, 0, 10}, 3, {0.91f, 0.57f, 0.07f}},
                              {9, {0, 60, 0}, 0, {0.17f, 0.59f, 0.09f}}};
    for (rider_t const& r : riders) {
        room.participants_.insert_client(r.id);
        game::ParticipantFrame& f = room.FindOrAddFrame(r.id);
        for (std::size_t i = 0; i < r.snapshots; ++i)
            f.snapshots.push_back({.sport = 1, .parts = TorsoAt(r.at - V3{0, 0, 1.0f + static_cast<float>(i)})});
        if (r.snapshots > 0)
            f.snapshots.back().parts = TorsoAt(r.at);
    }
    // A ghost in the store and its challenge running: a room draws no ghost.
    s_.state().ghost_last_[3].track = {.times = {0.0f}, .parts = {TorsoAt({5, 5, 5})}};
    PushChallengeStart(s_.history(), 3, 1.0f);

    game::ns_framedata::CharacterRenderData const data = Render(2.0f);
    EXPECT_EQ(data.translucent_flag, 1);
    EXPECT_EQ(data.translucent_alpha, 1.0f);
    std::size_t const n = TorsoPieces();
    ASSERT_EQ(data.translucent_instances.size(), 2 * n);  // the third has no pose yet
    for (std::size_t r = 0; r < 2; ++r) {
        SCOPED_TRACE(riders[r].id);
        V3 const colour = riders[r].colour;
        game::character_render_style_t const style{.whitening = 0.02f,
                                                   .hue_shift = static_cast<float>(riders[r].id % 1000) / 1000.0f,
                                                   .target = colour,
                                                   .blend = 0.4f};
        for (std::size_t k = 0; k < n; ++k) {
            game::CharacterPartInstance const& inst = data.translucent_instances[r * n + k];
            ExpectNear(Translation(inst), riders[r].at + V3{0, 0, 0.3f});
            ExpectNear(inst.colour, game::CharacterPieceColour(Table().at("torso")[k].colour, "torso", style));
        }
    }
}

TEST_F(CharacterRendererTest, ParticipantTintIsItsColourAndFlashesWhiteAfterAHit) {
    std::uint32_t const id = 321;
    V3 const c{0.73f, 0.71f, 0.21f};  // the participant's colour
    V4 const base{c.x, c.y, c.z, 0.4f};
    V4 const flash = base + (V4{1, 1, 1, 1} - base) * 0.9f;
    {
        auto frame = s_.Frame(1.0f);
        EXPECT_EQ(game::ParticipantTint(frame->info, id), V4{}) << "outside a room";
    }
    OpenRoom();
    PushHit(s_.history(), id + 1, 9.8f);  // another rider's hit
    PushHit(s_.history(), id, 5.0f);
    struct {
        float now;
        V4 expected;
    } const cases[] = {{5.2f, flash}, {5.5f, flash}, {6.1f, base + (flash - base) * 0.5f}, {6.7f, base},
                       {9.9f, base}};
    for (auto const& k : cases) {
        SCOPED_TRACE(k.now);
        auto frame = s_.Frame(k.now);
        V4 const t = game::ParticipantTint(frame->info, id);
        EXPECT_NEAR(t.x, k.expected.x, 1e-5f);
        EXPECT_NEAR(t.y, k.expected.y, 1e-5f);
        EXPECT_NEAR(t.z, k.expected.z, 1e-5f);
        EXPECT_NEAR(t.w, k.expected.w, 1e-5f);
    }
}

// The models are parsed side by side but enter the shared buffer in one order, the arrow first and
// then the outfits in catalogue order, so its layout is the same on every start.
TEST(CharacterRenderer, ModelsEnterTheSharedBufferInCatalogueOrder) {
    gfx::MultiObjVBO vnf;
    game::CharacterRenderer renderer;
    renderer.LoadModels(vnf);
    std::vector<std::string> order{"character_dirarrow.obj"};
    for (game::CharacterModelInfo const& info : game::cmodelinfos)
        order.push_back(info.cmodel_name_ + ".obj");
    ASSERT_EQ(vnf.size(), order.size());
    std::uint32_t next_vertex = 0;
    std::uint32_t next_strip = 0;
    for (std::string const& file : order) {
        gfx::SubObjVBO const& entry = vnf.Get(file);
        EXPECT_EQ(entry.first_vertex, next_vertex) << file;
        EXPECT_EQ(entry.strip_first, next_strip) << file;
        next_vertex += entry.vertex_count;
        next_strip += entry.strip_count;
    }
    EXPECT_EQ(next_vertex, vnf.vertex_total());
    EXPECT_EQ(renderer.store().indices.size(), game::cmodelinfos.size());
}

// An outfit the buffer holds already keeps its entry: it is neither parsed again nor appended.
TEST(CharacterRenderer, AnOutfitAlreadyInTheBufferKeepsItsEntry) {
    game::InitCharacterModelInfos();
    std::string const file = game::cmodelinfos.at(2).cmodel_name_ + ".obj";
    gfx::MultiObjVBO vnf;
    gfx::SubObjVBO const& before = vnf.AddMesh(file, game::LoadCharacterModelMesh(file));
    std::uint32_t const first = before.first_vertex;
    game::CharacterRenderer renderer;
    renderer.LoadModels(vnf);
    EXPECT_EQ(&vnf.Get(file), &before);
    EXPECT_EQ(vnf.Get(file).first_vertex, first);
    EXPECT_EQ(vnf.Get("character_dirarrow.obj").first_vertex, before.vertex_count);
    EXPECT_EQ(vnf.size(), game::cmodelinfos.size() + 1);
}

TEST(CharacterRenderer, GhostFadesNearTheRiderAndAfterItsRun) {
    struct {
        float distance, past_end, alpha;
    } const cases[] = {{1.0f, -5.0f, 0.1f}, {3.5f, -5.0f, 0.3f}, {10.0f, -5.0f, 0.5f},
                       {10.0f, 0.75f, 0.25f}, {10.0f, 1.0f, 0.0f}, {1.0f, 3.0f, 0.0f}};
    for (auto const& c : cases)
        EXPECT_NEAR(game::GhostAlpha(c.distance, game::GhostFade(c.past_end)), c.alpha, 1e-6f)
            << c.distance << " m, " << c.past_end << " s past the end";
}

TEST_F(CharacterRendererTest, TheGhostOfTheRunningChallengeRidesAtItsPlaceInTheRun) {
    // Keys every second along x, far from the rider; the last key at 3 s.
    game::character_parts_track_t track;
    for (int k = 0; k < 4; ++k) {
        track.times.push_back(static_cast<float>(k));
        track.parts.push_back(TorsoAt({100.0f + 10.0f * static_cast<float>(k), 0, 0}));
    }
    s_.state().ghost_last_[7].track = track;
    game::character_parts_track_t best = track;
    for (game::CharacterParts& p : best.parts)
        p[0].from.y = p[0].to.y = 40.0f;
    s_.state().ghost_best_[2].track = best;  // another challenge's
    PushChallengeStart(s_.history(), 7, 10.0f);

    struct {
        char const* mode;  // the ghost_mode preference; empty: not set
        float now;
        std::size_t pieces;  // in torso lengths
        V3 at;
        float alpha;
    } const cases[] = {
        {"", 11.5f, 1, {115, 0, 0.3f}, 0.5f},  // the last run by default, half way between keys 1 and 2
        {"0", 11.5f, 0, {}, 0.0f},              // no ghost
        {"7", 12.0f, 1, {120, 0, 0.3f}, 0.5f},  // read as the last run
        {"1", 12.0f, 1, {120, 0, 0.3f}, 0.5f},  // no best run of this challenge: the last one
        {"2", 13.5f, 1, {130, 0, 0.3f}, 0.5f},  // held at the last key after the run ...
        {"2", 14.5f, 1, {130, 0, 0.3f}, 0.0f},  // ... and gone a second later
    };
    float alpha_before = 0.0f;
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string("ghost_mode ") + c.mode + " at " + std::to_string(c.now));
        if (*c.mode != '\0')
            s_.context().preferences_.SetInt("ghost_mode", std::stoi(c.mode));
        game::ns_framedata::CharacterRenderData const data = Render(c.now);
        ASSERT_EQ(data.translucent_instances.size(), c.pieces * TorsoPieces());
        if (c.pieces == 0)
            continue;
        EXPECT_EQ(data.translucent_flag, 0);
        EXPECT_NEAR(data.translucent_alpha, c.alpha, 1e-5f);
        ExpectNear(Translation(data.translucent_instances.front()), c.at);
        alpha_before = data.translucent_alpha;
    }
    EXPECT_EQ(alpha_before, 0.0f);
}

TEST_F(CharacterRendererTest, TheRiderIsHiddenWhileATransitionIsHalfWay) {
    game::PlayerState& player = s_.immortal().players_[0];
    game::PoseUpright(player.posture_, player.motion_);
    struct {
        float value;
        bool drawn;
    } const cases[] = {{0.0f, true}, {0.09f, true}, {0.1f, false}, {0.5f, false}, {0.9f, false}, {0.91f, true},
                       {1.0f, true}};
    for (auto const& c : cases) {
        s_.state().transition_value_ = c.value;
        game::ns_framedata::CharacterRenderData const data = Render(2.0f);
        EXPECT_EQ(!data.main_instances.empty(), c.drawn) << "transition " << c.value;
        EXPECT_EQ(!data.outline_points.empty(), c.drawn) << "transition " << c.value;
    }
}

TEST_F(CharacterRendererTest, TheRunChosenInTheMapIsDrawnAtTheViewersTimeInPlaceOfTheRider) {
    game::PlayerState& player = s_.immortal().players_[0];
    game::PoseUpright(player.posture_, player.motion_);
    game::character_parts_track_t track;
    for (int k = 0; k < 5; ++k) {
        track.times.push_back(static_cast<float>(k));
        track.parts.push_back(TorsoAt({200.0f + 10.0f * static_cast<float>(k), 0, 0}));
    }
    s_.state().ghost_best_[4].track = track;
    game::GameEvent e;
    game::MakeEventReplayStarted(e, "run", 4, 1, 1.0f);
    s_.history().PushEvent(std::move(e));
    s_.state().replay_.length = 3.0f;  // the viewer shows only the first three seconds
    struct {
        float time;
        V3 at;
    } const cases[] = {{-2.0f, {200, 0, 0.3f}}, {1.5f, {215, 0, 0.3f}}, {3.5f, {230, 0, 0.3f}}};
    for (auto const& c : cases) {
        SCOPED_TRACE("replay time " + std::to_string(c.time));
        s_.state().replay_.time = c.time;
        game::ns_framedata::CharacterRenderData const data = Render(2.0f);
        // Only the replayed run: the local rider is not drawn.
        ASSERT_EQ(data.main_instances.size(), TorsoPieces());
        ExpectNear(Translation(data.main_instances.front()), c.at);
        EXPECT_EQ(data.translucent_flag, 1);
        EXPECT_TRUE(data.translucent_instances.empty());
    }
    s_.state().ghost_best_[4].track = {};  // a run that is gone draws nothing
    EXPECT_TRUE(Render(2.0f).main_instances.empty());
}

}  // namespace
