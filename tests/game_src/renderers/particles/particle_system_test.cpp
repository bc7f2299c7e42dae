/*
 * Checks how the particles of the player's trail, of moving characters, of chimneys and of pebbles
 * are emitted, aged and drawn. A system holds a list of particles, an update function that adds
 * and trims them, and a render function that turns each into a position, size, opacity and atlas
 * frame for a given time. ParticleSession runs both against a session with a rider over flat
 * ground. The player's trail is emitted for the way covered since the last update, so its tests
 * update once, move the rider and update again. The size and envelope formulas are also tested
 * alone, with curves made up to hit their edges.
 */
#include "game_src/renderers/particles/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../../session_fixture.h"
#include "game_src/loading/load_textures.h"
#include "game_src/npc/npc_data.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "misc_src/live_file.h"

namespace {

using game::ns_particles::ParticleSystem;
using game::ns_particles::render_particle_t;
using game::ns_particles::TrailSample;
using V3 = math::Vec3<float>;

// A session over a flat scene at height 0, 1 km square, with the player riding on it.
class ParticleSession {
public:
    // The rider starts in the middle of the square at 15 m/s, which is 54 km/h, so a system can be
    // updated at once without a call to Ride.
    ParticleSession() {
        game::immortal_data_t& d = session_.immortal();
        d.editor_scene_ = std::make_unique<game::EditorScene>();
        d.editor_scene_->world_min_ = {0.0f, 0.0f};
        d.editor_scene_->world_max_ = {1000.0f, 1000.0f};
        Ride({500, 500, 1}, 15.0f);
    }

    game::PlayerState& player() { return session_.immortal().players_[0]; }
    test::SessionFixture& session() { return session_; }

    // The rider's centre at `centre` moving at `speed` m/s along +y, skis on the snow under it.
    void Ride(V3 centre, float speed) {
        // The ground stays at height 0 whatever the centre is, so a higher centre puts the rider
        // in the air. At z = 1 the ankle is at 0.1 m and the skis at 0.05 m; at z = 4 the skis
        // hang at 3.05 m.
        game::PlayerState& p = player();
        p.center_ = centre;
        p.motion_.position_ = centre - V3{0, 0, 0.5f};
        p.motion_.speed_ = speed;
        p.motion_.velocity_dir_ = {0, 1, 0};
        p.motion_.heading_ = {0, 1, 0};
        p.motion_.surface_.height = 0.0f;
        // Each call sets the surface back to terrain, so a test on water has to set the water
        // again after it.
        p.motion_.surface_.kind = game::kSurfaceTerrain;
        double const x = centre.x, y = centre.y, z = centre.z;
        p.posture_.segments_[9].start_ = {x, y, z - 0.9};  // the left ankle
        // The two skis run along +y, 1.6 m long and 0.4 m apart.
        p.posture_.segments_[0].start_ = {x - 0.2, y - 0.8, z - 0.95};
        p.posture_.segments_[0].end_ = {x - 0.2, y + 0.8, z - 0.95};
        p.posture_.segments_[1].start_ = {x + 0.2, y - 0.8, z - 0.95};
        p.posture_.segments_[1].end_ = {x + 0.2, y + 0.8, z - 0.95};
    }

    // One world update of `system` at `time` after a frame of `step` seconds.
    void Update(ParticleSystem& system, float time, float step = test::SessionFixture::kStep,
                game::Entity const* entity = nullptr) {
        // The frame is kept in a local so that its info lasts through the call. The entity may be
        // null for systems that belong to no character.
        auto frame = session_.Frame(time, step);
        system.update_fn(frame->info, entity, system, cursor_);
    }

    std::vector<render_particle_t> Render(ParticleSystem const& system, float time) {
        auto frame = session_.Frame(time);
        // The output is sized beforehand to one slot per particle. The system is const here, so
        // rendering never trims: expired particles stay in the list until the next update.
        std::vector<render_particle_t> out(system.particles.size());
        system.render_fn(system.particles, frame->info, out);
        return out;
    }

private:
    test::SessionFixture session_;
    // Carried on from one update to the next and shared by every system that this session updates.
    std::uint64_t cursor_ = 0;
};

TEST(ParticleSystem, EachMakerDrawsWithItsOwnAtlas) {
    struct case_t {
        char const* what;
        ParticleSystem system;
        std::string texture;
        float unlit_mix;
    };
    // The player's and the characters' trails share one atlas and differ in their unlit mix, while
    // the smoke is fully unlit.
    case_t const cases[] = {
        {"player", game::ns_particles::MakeParticleSystem_Player(), "avalanche5_anim16f_r", 0.0f},
        {"npc", game::ns_particles::MakeParticleSystem_NPC(), "avalanche5_anim16f_r", 0.1f},
        {"chimney", game::ns_particles::MakeParticleSystem_Chimney({1, 2, 3}), "avalanche0_anim16f_r", 1.0f},
        {"pebbles", game::ns_particles::MakeParticleSystem_Pebbles(), "new_particles_texture1_anim16f_r", 0.0f},
    };
    // The systems store an index into this list. Comparing names catches a change in the list's
    // order, which the index alone would not show.
    auto const names = game::ns_loaders::GameTextureNames();
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.system.texture_index, names.size());
        EXPECT_EQ(names[c.system.texture_index], c.texture);
        EXPECT_EQ(c.system.unlit_mix, c.unlit_mix);
        EXPECT_TRUE(c.system.particles.empty());
        // Update and Render call both functions without a check, so every maker has to set them.
        EXPECT_TRUE(c.system.update_fn && c.system.render_fn);
    }
}

TEST(ParticleSystem, ANeverUpdatedSystemRendersNothing) {
    ParticleSession s;
    // Making a chimney emits nothing by itself; puffs come only with updates. Rendering must cope
    // with an empty list.
    ParticleSystem const smoke = game::ns_particles::MakeParticleSystem_Chimney({500, 500, 10});
    EXPECT_TRUE(s.Render(smoke, 3.0f).empty());
}

// Particles added by one update of the player's trail after a first one at the same place, for a
// rider that moved at `kmh` in between.
TEST(ParticleSystem, PlayerTrailEmission) {
    // The km/h here become a distance between the two updates. The speed given to Ride is 15 m/s
    // in every case, so the slow and fast cases show that the trail goes by the distance covered
    // and not by that speed.
    struct case_t {
        char const* what;
        float kmh;
        bool water;
        bool braking;
        float lift_z;  // the rider's centre above its first place (m): in the air
        std::size_t added;
    };
    // Water and braking each add a burst of five particles, and the path on snow adds one sample.
    // In water the burst comes even below the speed that the path needs.
    case_t const cases[] = {
        {"too slow", 20.0f, false, false, 0.0f, 0},
        {"too slow, but splashing in water", 20.0f, true, false, 0.0f, 5},
        {"fast: the path's first sample", 50.0f, false, false, 0.0f, 1},
        {"fast and braking: spray as well", 50.0f, false, true, 0.0f, 5 + 1},
        {"fast in the air without a take-off", 50.0f, false, false, 3.0f, 0},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSession s;
        float const dt = 1.0f / 60.0f;
        if (c.water)
            s.player().motion_.surface_.kind = game::kSurfaceWater;
        s.player().controls_[game::EControl::Brake].value = c.braking ? 1.0f : 0.0f;
        ParticleSystem trail = game::ns_particles::MakeParticleSystem_Player();
        // The first update has no earlier place to measure from and adds nothing on snow, even
        // while braking. In water it already splashes, hence the count taken before the second
        // update.
        s.Update(trail, 1.0f, dt);
        std::size_t const first = trail.particles.size();
        EXPECT_EQ(first, c.water ? 5u : 0u);
        // At 50 km/h this is 50 / 3.6 / 60 = 0.23 m along the track, at 20 km/h it is 0.09 m.
        V3 const next{500, 500 + c.kmh / 3.6f * dt, 1 + c.lift_z};
        s.Ride(next, 15.0f);
        if (c.water)
            s.player().motion_.surface_.kind = game::kSurfaceWater;
        s.Update(trail, 1.0f + dt, dt);
        // The updates are a sixtieth of a second apart, too little for a particle to expire, so
        // the difference is exactly what the second one added.
        EXPECT_EQ(trail.particles.size() - first, c.added);
        EXPECT_EQ(trail.color, c.water ? (V3{0.6f, 0.6f, 1.0f}) : (V3{1, 1, 1}));
    }
}

TEST(ParticleSystem, PlayerTrailFadesWithinASecondAndIsTrimmedAfterIt) {
    ParticleSession s;
    ParticleSystem trail = game::ns_particles::MakeParticleSystem_Player();
    s.Update(trail, 1.0f);
    s.Ride({500, 501, 1}, 15.0f);
    s.Update(trail, 1.0f + test::SessionFixture::kStep);
    // Stops here if nothing was emitted, since front() on an empty list is undefined and the loops
    // below would pass without checking anything.
    ASSERT_FALSE(trail.particles.empty());
    float const born = trail.particles.front().spawn_time;
    for (render_particle_t const& r : s.Render(trail, born + 0.5f)) {
        EXPECT_GT(r.alpha, 0.0f);
        EXPECT_GE(r.pos.z, 0.66f - 1e-5f);  // kept above the snow
        EXPECT_GE(r.offset_pos.z, 0.66f - 1e-5f);
    }
    // Exactly one second after its birth a particle is already invisible, so the trimming just
    // after that cannot be seen as a jump.
    for (render_particle_t const& r : s.Render(trail, born + 1.0f))
        EXPECT_EQ(r.alpha, 0.0f);
    s.Update(trail, born + 1.01f);  // stands still: nothing new
    EXPECT_TRUE(trail.particles.empty());
}

TEST(ParticleSystem, ChimneyEmitsAtMostTenPuffsASecondAndKeepsThemEightSeconds) {
    struct case_t {
        float step;
        std::size_t at_least;  // in the first second
    };
    // An update adds at most one puff, and puffs are at least 0.1 s apart. Steps of 0.25 s
    // therefore give 4 in the first second. At 1/60 s the gap is reached after 6 or 7 steps
    // depending on rounding, which is why the lower bound is 8 and not 10.
    case_t const cases[] = {{1.0f / 240, 9}, {1.0f / 60, 8}, {0.125f, 8}, {0.25f, 4}, {1.0f, 1}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.step);
        ParticleSession s;
        ParticleSystem smoke = game::ns_particles::MakeParticleSystem_Chimney({500, 500, 10});
        // Rounded because 1 / step may come out just below a whole number, and cutting it off
        // would lose a step.
        int const steps = static_cast<int>(std::lround(1.0f / c.step));
        // The time is computed from the step count and not summed, so rounding errors do not pile
        // up over 240 steps.
        for (int i = 1; i <= steps; ++i)
            s.Update(smoke, c.step * static_cast<float>(i), c.step);
        EXPECT_LE(smoke.particles.size(), 10u);
        EXPECT_GE(smoke.particles.size(), c.at_least);
        for (std::size_t i = 1; i < smoke.particles.size(); ++i)
            EXPECT_GE(smoke.particles[i].spawn_time - smoke.particles[i - 1].spawn_time, 0.1f - 1e-5f);
    }
    ParticleSession s;
    ParticleSystem smoke = game::ns_particles::MakeParticleSystem_Chimney({500, 500, 10});
    // Each step of 0.125 s is longer than the gap, so each emits a puff. At 10 s those born from
    // step 16 (2 s) to step 80 remain, which makes 65. Multiples of 0.125 are exact in binary, so
    // the age of eight seconds can be tested on the boundary.
    for (int i = 1; i <= 80; ++i)
        s.Update(smoke, 0.125f * static_cast<float>(i), 0.125f);
    // Born at 2 s to 10 s: the puff exactly eight seconds old stays.
    ASSERT_EQ(smoke.particles.size(), 65u);
    EXPECT_EQ(smoke.particles.front().spawn_time, 2.0f);
}

TEST(ParticleSystem, NPCTrailFollowsOnlyMovingCharactersOfTheTrailKinds) {
    struct case_t {
        char const* what;
        game::EGameItemSub subtype;
        std::uint32_t state;
        bool handled;
    };
    // Both the kind and the state decide: the last case has the state of the first but a kind that
    // leaves no trail.
    case_t const cases[] = {
        {"a skier on its way", game::EGameItemSub::NPC_Skier0, 6, true},
        {"a snow scooter", game::EGameItemSub::NPC_SnowScooter0, 13, true},
        {"an idle skier", game::EGameItemSub::NPC_Skier0, 11, false},
        {"a tumbling kid", game::EGameItemSub::NPC_Kid, 12, false},
        {"another kind", game::EGameItemSub::Particles_ParticlesProxy0, 6, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSession s;
        game::Entity npc;
        npc.subtype_ = c.subtype;
        auto data = std::make_unique<game::ns_entitydata::NPCData>();
        data->position_ = {100, 100, 0};
        data->motion_ = {0, 1, 0, 5.0f};
        data->state_.state_ = c.state;
        npc.data_ = std::move(data);
        ParticleSystem trail = game::ns_particles::MakeParticleSystem_NPC();
        // This old particle tells the two outcomes apart, though both leave one particle. A
        // handled character has it trimmed and a new one born at 5 s; otherwise the update leaves
        // the list untouched and the old one stays, with spawn time 0.
        trail.particles.push_back(TrailSample{.spawn_time = 0.0f});  // long expired at 5 s
        s.Update(trail, 5.0f, test::SessionFixture::kStep, &npc);
        ASSERT_EQ(trail.particles.size(), 1u);
        EXPECT_EQ(trail.particles[0].spawn_time, c.handled ? 5.0f : 0.0f);
    }
}

TEST(ParticleSystem, SmokeEnvelopeRisesHoldsAndFalls) {
    struct case_t {
        math::Vec4<float> peak;
        float age;
        float expected;
    };
    // The four numbers are start, end, rise time and fall time. For {0, 8, 2, 1}, age 1 is halfway
    // up the two-second rise, and age 7.5 is halfway through the fall that ends at 8. With zero
    // ramp times the envelope is a plain step, and a start equal to the end is full at that one
    // age.
    case_t const cases[] = {
        {{0, 8, 2, 1}, 1.0f, 0.5f},    // rising over two seconds
        {{0, 8, 2, 1}, 4.0f, 1.0f},    // full
        {{0, 8, 2, 1}, 7.5f, 0.5f},    // falling over the last second
        {{0, 8, 2, 1}, 9.0f, 0.0f},    // gone
        {{0, 0, 0, 0}, -1.0f, 0.0f},   // an absent key: steps, never 0 / 0
        {{0, 0, 0, 0}, 0.0f, 1.0f},
        {{0, 0, 0, 0}, 1.0f, 0.0f},
        {{1, 8, 0, 0}, 2.0f, 1.0f},    // instant rise and fall
        {{1, 8, 0, 0}, 0.5f, 0.0f},
    };
    for (case_t const& c : cases) {
        float const e = game::ns_particles::SmokeEnvelope(c.age, c.peak);
        EXPECT_FLOAT_EQ(e, c.expected) << c.age << " over " << c.peak.x << " " << c.peak.y << " " << c.peak.z << " "
                                       << c.peak.w;
    }
}

TEST(ParticleSystem, TrailSizesStayFiniteOverEmptyCurves) {
    // In both sets the speed ranges start and end at the same value, so a plain interpolation
    // would divide by zero. The ratios below land right on those points: 0 for the zero curves,
    // 0.3 and 0.5 for the flat ones.
    game::ns_particles::trail_curves_t const zero{};
    game::ns_particles::trail_curves_t const flat{.emit_size = {0.5f, 0.5f, 0.2f, 0.8f},
                                                  .vel_power = {0.3f, 0.3f, 0.0f, 1.0f},
                                                  .impact = {0, 0},
                                                  .flying = {0, 0}};
    for (auto const* curves : {&zero, &flat}) {
        for (float ratio : {0.0f, 0.3f, 0.5f, 1.0f}) {
            float const emit = game::ns_particles::PlayerEmitSize(ratio, *curves);
            EXPECT_TRUE(std::isfinite(emit)) << ratio;
            for (float takeoff : {0.0f, 0.5f}) {
                float const size = game::ns_particles::PlayerTrailSize(
                    {.takeoff = takeoff, .turn = 1.0f, .ratio = ratio, .impact = 0.2f, .material = 101}, *curves);
                EXPECT_TRUE(std::isfinite(size)) << ratio;
                // Whatever the curves hold, the size stays between 0 and 2.
                EXPECT_GE(size, 0.0f);
                EXPECT_LE(size, 2.0f);
            }
        }
    }
    // Past the step of an empty speed range the spray has its full size.
    EXPECT_EQ(game::ns_particles::PlayerEmitSize(0.9f, flat), 0.8f);
    // Below the step the size is the curve's low value, 0.2.
    EXPECT_EQ(game::ns_particles::PlayerEmitSize(0.1f, flat), 0.2f);
}

TEST(ParticleSystem, PebbleAndNPCParticlesPickTheirAtlasFrameBySeed) {
    ParticleSession s;
    ParticleSystem pebbles = game::ns_particles::MakeParticleSystem_Pebbles();
    // The ground is at 0 and the pebbles are put 3 m under it, so the render step has to lift
    // them. The size of 0.33 comes from value_b and is also the least height they are lifted to.
    for (std::uint64_t seed = 0; seed < 4; ++seed)
        pebbles.particles.push_back(TrailSample{.position = {500, 500, -3}, .seed = seed, .value_a = 1, .value_b = 0.33f,
                                                .spawn_time = 2.0f});
    std::vector<render_particle_t> const r = s.Render(pebbles, 2.5f);
    // The column is a quarter of the atlas per seed, and the row alternates between 0.25 and 0.5
    // with odd and even seeds.
    math::Vec2<float> const frames[] = {{0, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.25f}, {0.75f, 0.5f}};
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].frame_uv, frames[i]) << i;
        EXPECT_FLOAT_EQ(r[i].alpha, 0.5f);
        EXPECT_EQ(r[i].size, 0.33f);
        EXPECT_GE(r[i].pos.z, 0.33f - 1e-5f);  // lifted out of the ground
    }
}

// Every key the particle systems read is in the shipped tables.
TEST(ParticleSystem, ReadsOnlyKeysTheTablesDefine) {
    // A key is noted as missing only once it is looked up, so each system is made, and two of them
    // are run, before the list is read.
    ParticleSession s;
    ParticleSystem smoke = game::ns_particles::MakeParticleSystem_Chimney({500, 500, 10});
    ParticleSystem trail = game::ns_particles::MakeParticleSystem_Player();
    game::ns_particles::MakeParticleSystem_NPC();
    game::ns_particles::MakeParticleSystem_Pebbles();
    s.Update(smoke, 1.0f);
    s.Update(trail, 1.0f);
    s.Render(smoke, 1.5f);
    // rfind with position 0 returns 0 only if the key starts with the prefix. Missing keys of
    // other tables are no concern of this test.
    for (std::string const& key : misc::live_file::missing_keys())
        EXPECT_NE(key.rfind("particles.", 0), 0u) << key;
    // The loop above checks only that keys exist; this makes sure that a curve also arrives with a
    // value other than zero.
    EXPECT_NE(game::ns_particles::PlayerTrailCurves().vel_power.w, 0.0f);
}

}  // namespace
