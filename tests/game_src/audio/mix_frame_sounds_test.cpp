// The frame's sound mixing over a session of its own and a mixer without a device: what starts, how
// often, at which level, and how the loops follow their requests and the menu. Starts are counted
// through the mixer's play ids; levels are read back through its callback.

#include "game_src/audio/mix_frame_sounds.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game_src/audio/sfx_state.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/sound_request.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"
#include "math_src/bounds.h"
#include "math_src/camera.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"
#include "game_src/world/snow_slide_data.h"
#include "kestel_src/audio_handler.h"

namespace {

using game::EEvent;
using game::ns_audio::SfxHandlerState;
using V3 = math::Vec3<float>;

constexpr float kStep = 1.0f / 60.0f;
constexpr std::uint64_t kProbe = 1;
// A constant level, so the mixer's output tells how much of a sound is playing.
constexpr std::int16_t kLevel = 16000;

kestel::audio::wave_holder ConstantWave(std::uint64_t frames) {
    kestel::audio::wave_holder w;
    w.samples.assign(frames, kLevel);
    w.frame_count = frames;
    w.channels = 1;
    w.sample_rate = kestel::audio::k_output_rate;
    return w;
}

game::sound_request_t Request(std::string_view name, std::int32_t category, std::uint8_t one_shot = 1,
                              float volume = 1.0f, float pan = 0.0f) {
    game::sound_request_t r;
    r.SetName(name);
    r.mix_group = category;
    r.one_shot = one_shot;
    r.volume = volume;
    r.pan = pan;
    return r;
}

class MixFrameSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::uint64_t id = 100;
        for (std::string_view name :
             {"menu_click0", "hit_tree", "player_landed_soft", "player_landed_medium", "player_landed_hard",
              "loop_breaking", "loop_lift", "loop_lift_fast"}) {
            audio.insert_wave(id, ConstantWave(48000 * 4));
            sfx.wave_ids.emplace(std::string(name), id++);
        }
        audio.insert_wave(kProbe, ConstantWave(16));
        sfx.load_state = SfxHandlerState::kRunning;
        // Play begins with the menu closed long ago: game sounds at full level.
        session.history().PushEmpty(EEvent::MenuClosed, 0.0f);
    }

    // One frame's mixing at `t` with `requests` and the events pushed since the last frame.
    void Mix(float t, std::vector<game::sound_request_t> const& requests = {}, std::uint32_t volume_index = 3) {
        auto frame = session.Frame(t, kStep);
        game::ns_audio::MixFrameSounds(sfx, audio, requests, frame->info, session.state(), volume_index);
    }
    // Frames from `t` (advanced) for `seconds`, each after `each(t)`.
    template <typename F>
    void Run(float& t, float seconds, F&& each) {
        for (float end = t + seconds; t < end;) {
            t += kStep;
            each(t);
            Mix(t);
        }
    }
    void Run(float& t, float seconds) {
        Run(t, seconds, [](float) {});
    }

    // The number of waves started since the last call (the mixer's play ids count every start).
    std::int64_t Starts() {
        std::int64_t const id = audio.play(kProbe, true, 0.0f, 0.0f, 1.0f).play_id;
        std::int64_t const starts = last_probe_ < 0 ? 0 : id - last_probe_ - 1;
        last_probe_ = id;
        return starts;
    }
    // One device buffer of the mixer's output: the first frame's left and right samples.
    std::array<float, 2> Heard() {
        std::vector<float> out(2 * 256);
        kestel::audio::mix_channels(&audio.state(), reinterpret_cast<std::uint8_t*>(out.data()),
                                    static_cast<int>(out.size() * sizeof(float)));
        return {out[0], out[1]};
    }
    // The output once the mixer's own glide toward the channels' volumes has settled.
    float Settled() {
        for (int i = 0; i < 8; ++i)
            Heard();
        return Heard()[0];
    }
    std::uint64_t Wave(std::string_view name) const { return sfx.wave_ids.at(std::string(name)); }

    test::SessionFixture session;
    kestel::audio::audio_handler audio;
    SfxHandlerState sfx;
    std::int64_t last_probe_ = -1;
};

TEST_F(MixFrameSoundsTest, OneShotsKeepTheirMinimumIntervalPerList) {
    struct Case {
        char const* what;
        std::int32_t category;
        bool menu_open;
        float gap;  // seconds between the two requests
        std::int64_t starts;
    };
    Case const cases[] = {
        {"game sound twice within 0.5 s", 0, false, 0.3f, 1},
        {"game sound twice 0.6 s apart", 0, false, 0.6f, 2},
        {"game sound with the menu open", 0, true, 0.6f, 0},
        {"menu sound twice within 0.1 s", 1, true, 0.05f, 1},
        {"menu sound twice 0.15 s apart", 1, true, 0.15f, 2},
        {"menu sound with the menu closed", 1, false, 0.15f, 0},
        {"everywhere sound twice within 0.1 s", 2, false, 0.05f, 1},
        {"everywhere sound twice 0.15 s apart, menu open", 2, true, 0.15f, 2},
    };
    float t = 10.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        session.history().PushEmpty(c.menu_open ? EEvent::MenuOpened : EEvent::MenuClosed, t);
        Run(t, 1.5f);  // the menu fades settle, the last start is long past
        Starts();
        Mix(t += kStep, {Request("menu_click0", c.category)});
        Mix(t += c.gap, {Request("menu_click0", c.category)});
        EXPECT_EQ(Starts(), c.starts);
    }
}

TEST_F(MixFrameSoundsTest, ARequestedSoundIsHeardAtItsPan) {
    float t = 2.0f;
    Mix(t, {Request("hit_tree", 0, 1, 1.0f, -1.0f)});
    std::array<float, 2> const left = Heard();
    EXPECT_GT(left[0], 0.1f);
    EXPECT_EQ(left[1], 0.0f);
}

TEST_F(MixFrameSoundsTest, WithTheEffectsVolumeAtZeroNoOneShotPlaysButLoopsRunSilently) {
    float t = 2.0f;
    Starts();
    Mix(t, {Request("hit_tree", 0), Request("menu_click0", 2), Request("loop_breaking", 0, 0)}, 0);
    EXPECT_EQ(Starts(), 1);  // the loop only
    EXPECT_TRUE(sfx.loops.at("loop_breaking").playing);
    EXPECT_EQ(Heard()[0], 0.0f);
}

TEST_F(MixFrameSoundsTest, LandingsPlayBySizeOfImpact) {
    struct Case {
        float impact;
        char const* sound;
    };
    Case const cases[] = {{0.0f, "player_landed_soft"},   {0.19f, "player_landed_soft"},
                          {0.2f, "player_landed_medium"}, {0.49f, "player_landed_medium"},
                          {0.5f, "player_landed_hard"},   {1.0f, "player_landed_hard"}};
    float t = 2.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.impact);
        t += 1.0f;
        game::GameEvent landed;
        landed.type = EEvent::Landed;
        landed.time = t;
        game::ns_events::bytes_t<19, 8> payload;
        std::memcpy(payload.bytes.data() + 4, &c.impact, sizeof c.impact);
        landed.payload.value = payload;
        session.history().PushEvent(std::move(landed));
        Mix(t);
        for (std::string_view name : {"player_landed_soft", "player_landed_medium", "player_landed_hard"}) {
            auto const played = sfx.last_played.find(Wave(name));
            bool const now = played != sfx.last_played.end() && played->second == t;
            EXPECT_EQ(now, name == c.sound) << name;
        }
    }
}

// The loops' targets after one frame of a rider on `surface` moving at `kmh` along +y.
class RiderLoopsTest : public MixFrameSoundsTest {
protected:
    game::PlayerState& Rider(float kmh, game::SurfaceContact surface) {
        game::PlayerState& player = session.immortal().players_[0];
        player.velocity_ = {0.0f, kmh / 3.6f, 0.0f};
        player.motion_.position_ = {0.0f, 0.0f, 100.0f};
        player.center_ = player.motion_.position_;
        player.motion_.surface_ = surface;
        player.motion_.turn_rate_ = 0.0f;
        return player;
    }
    // The loops named from `prefix` on given a target above silence this frame.
    std::set<std::string> Sounding(std::string_view prefix) const {
        std::set<std::string> out;
        for (auto const& [name, loop] : sfx.loops)
            if (name.starts_with(prefix) && loop.target_volume > 1e-4f)
                out.insert(name);
        return out;
    }
    float Target(std::string const& name) const { return sfx.loops.at(name).target_volume; }
};

TEST_F(RiderLoopsTest, SkiingSoundsFollowTheGroundUnderTheRider) {
    using S = std::set<std::string>;
    struct Case {
        char const* what;
        game::SurfaceContact surface;
        S loops;
    };
    Case const cases[] = {
        {"piste", game::TerrainContact(99.5f, {0, 0, 1}, 102), S{"loop_skiing_normal", "loop_skiing_pist"}},
        {"groomed", game::TerrainContact(99.5f, {0, 0, 1}, 104), S{"loop_skiing_normal", "loop_skiing_pist"}},
        {"powder", game::TerrainContact(99.5f, {0, 0, 1}, 101), S{"loop_skiing_powder"}},
        {"other snow", game::TerrainContact(99.5f, {0, 0, 1}, 150), S{"loop_skiing_normal"}},
        {"grass", game::TerrainContact(99.5f, {0, 0, 1}, 202), S{"loop_skiing_grass"}},
        {"ice", game::TerrainContact(99.5f, {0, 0, 1}, 204), S{"loop_skiing_ice"}},
        {"asphalt", game::TerrainContact(99.5f, {0, 0, 1}, 206), S{"loop_skiing_asphalt"}},
        {"rock", game::TerrainContact(99.5f, {0, 0, 1}, 203), S{}},
        {"in the air", game::TerrainContact(95.0f, {0, 0, 1}, 102), S{}},
        {"water", {.height = 99.5f, .kind = game::kSurfaceWater}, S{"loop_skiing_water"}},
        {"rail", {.height = 99.5f, .kind = game::kSurfaceRail}, S{"loop_skiing_rail_wood", "loop_skiing_rail_metal"}},
    };
    float t = 2.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        sfx.loops.clear();
        Rider(25.0f, c.surface);
        Mix(t += 1.0f);
        EXPECT_EQ(Sounding("loop_skiing_"), c.loops);
    }
}

TEST_F(RiderLoopsTest, SkiingAndWindRiseWithSpeed) {
    game::SurfaceContact const piste = game::TerrainContact(99.5f, {0, 0, 1}, 102);
    // Top speed 30 m/s (108 km/h) without a bonus: the wind rises from half of it to 0.9 of it.
    struct Case {
        float kmh;
        float normal;  // "loop_skiing_normal": 3 km/h -> 0, 25 km/h -> 0.8
        float wind;    // "wind_speed0"
    };
    Case const cases[] = {{2.0f, 0.0f, 0.0f},          {14.0f, 0.4f, 0.0f},  {25.0f, 0.8f, 0.0f},
                          {54.0f, 0.8f, 0.0f},         {75.6f, 0.8f, 0.5f},  {97.2f, 0.8f, 1.0f},
                          {120.0f, 0.8f, 1.0f}};
    float t = 2.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.kmh);
        Rider(c.kmh, piste);
        Mix(t += 1.0f);
        EXPECT_NEAR(Target("loop_skiing_normal"), c.normal, 1e-3f);
        EXPECT_NEAR(Target("wind_speed0"), c.wind, 1e-3f);
    }
}

TEST_F(RiderLoopsTest, TheAirWindRisesInTheAirAndFallsAfterTheLanding) {
    Rider(30.0f, game::TerrainContact(99.5f, {0, 0, 1}, 102));
    float t = 2.0f;
    Run(t, 0.5f);
    EXPECT_EQ(Target("wind_speed2"), 0.0f);  // never took off
    session.history().PushEmpty(EEvent::TakeOff, t);
    Run(t, 0.06f);  // 8 per second
    EXPECT_NEAR(Target("wind_speed2"), 0.5f, 0.07f);
    Run(t, 0.2f);
    EXPECT_EQ(Target("wind_speed2"), 1.0f);
    session.history().PushEmpty(EEvent::Landed, t);
    Run(t, 0.2f);
    EXPECT_EQ(Target("wind_speed2"), 0.0f);
}

TEST_F(RiderLoopsTest, TheLiftLoopIsFastWhileTheLiftRideIsFast) {
    Rider(0.0f, game::TerrainContact(99.5f, {0, 0, 1}, 102));
    float t = 2.0f;
    Mix(t += 0.1f);
    EXPECT_FALSE(sfx.loops.contains("loop_lift"));
    game::GameEvent ride;
    ride.type = EEvent::LiftRideStarted;
    ride.time = t;
    ride.payload.value = game::ns_events::lift_ride_t{};
    session.history().PushEvent(std::move(ride));
    Mix(t += 0.1f);
    EXPECT_EQ(Target("loop_lift"), 1.0f);
    EXPECT_EQ(Target("loop_lift_fast"), 0.0f);
    session.state().fast_lift_ = true;
    Mix(t += 0.1f);
    EXPECT_EQ(Target("loop_lift"), 0.0f);
    EXPECT_EQ(Target("loop_lift_fast"), 1.0f);
}

TEST_F(RiderLoopsTest, ChurchBellsRingFromTheNearestChurchWithin30Metres) {
    Rider(0.0f, game::TerrainContact(99.5f, {0, 0, 1}, 102));
    // The camera behind the rider, looking ahead along +y: the churches are in view.
    session.immortal().camera_.SetPerspective({100.0f, 100.0f}, {1.0f, 1000.0f}, {0.0f, -10.0f, 100.0f},
                                              {0.0f, 10.0f, 100.0f}, {0.0f, 0.0f, 1.0f}, 60.0f);
    session.immortal().camera_.UpdateDerived();
    auto const church = game::FindEntityTypeByName("House_Church0");
    ASSERT_TRUE(church);
    auto& tree = *session.immortal().entity_tree_;
    tree.AddBody(*church, math::box_from_centre_size({0.0f, 40.0f, 100.0f}, {4, 4, 4}));
    float t = 2.0f;
    Mix(t += 0.1f);
    EXPECT_EQ(Target("church_bells"), 0.0f);
    // 25 m away: the distance gain 0.2 times the bells' own fade from 20 to 30 m, 0.5.
    tree.AddBody(*church, math::box_from_centre_size({0.0f, 25.0f, 100.0f}, {4, 4, 4}));
    Mix(t += 0.1f);
    EXPECT_NEAR(Target("church_bells"), 0.1f, 1e-3f);
}

TEST_F(RiderLoopsTest, ARunningAvalancheRoarsFromItsPointNearestTheRider) {
    using game::ns_entitydata::AvalancheData;
    Rider(0.0f, game::TerrainContact(99.5f, {0, 0, 1}, 102));
    auto& tree = *session.immortal().entity_tree_;
    auto add = [&](std::uint8_t state, std::vector<V3> points, std::vector<float> speeds) {
        auto d = std::make_unique<AvalancheData>();
        d->state = state;
        d->sources = d->front = points;
        for (float s : speeds)
            d->velocities.push_back({.direction = {1, 0, 0}, .speed = s});
        std::uint32_t const id =
            tree.AddBody(game::EGameItemSub::Particles_AvalancheProxy0, math::make_bounds_sphere(d->front));
        tree.entity(id).data_ = std::move(d);
    };
    float t = 2.0f;
    // An armed avalanche next to the rider is silent.
    add(AvalancheData::kArmed, {{0, 5, 100}}, {20.0f});
    Mix(t += 0.1f);
    EXPECT_EQ(Target("loop_avalanche"), game::ns_audio::SfxRange(sfx, "loop_avalanche", 0.0f));
    // Running: its nearest point, 75 m away at 11.5 m/s, gives half for the distance and half for
    // the speed; the farther, faster point does not count.
    add(AvalancheData::kRunning, {{0, 75, 100}, {0, 140, 100}}, {11.5f, 30.0f});
    Mix(t += 0.1f);
    EXPECT_NEAR(Target("loop_avalanche"), game::ns_audio::SfxRange(sfx, "loop_avalanche", 0.25f), 1e-5f);
    EXPECT_GT(Target("loop_avalanche"), game::ns_audio::SfxRange(sfx, "loop_avalanche", 0.0f));
}

TEST(MixFrameSoundsCollisions, TheHitSoundFollowsTheSubType) {
    struct Case {
        char const* sub_type;
        std::string_view sound;
    };
    Case const cases[] = {
        {"Standing_Stone0", "hit_stone"},       {"Standing_Stone2", "hit_stone"},
        {"Standing_Stone3", "hit_standing"},    {"Net_Stone0", "hit_net_stone"},
        {"Net_Proxy_HardPole0", "hit_net_wood"}, {"Net_Blue0", "hit_net_plastic"},
        {"Tree_Dead_Tall0", "hit_tree"},        {"Lift_Sitt0", "hit_lift"},
        {"House_Church0", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.sub_type);
        std::optional<game::EGameItemSub> const sub = game::FindEntityTypeByName(c.sub_type);
        ASSERT_TRUE(sub);
        EXPECT_EQ(game::ns_audio::CollisionSound(game::to_index(*sub)), c.sound);
    }
}

TEST_F(MixFrameSoundsTest, ALoopRequestedOnceKeepsPlayingAtItsLastVolumeUntilTheSessionResets) {
    float t = 2.0f;
    Mix(t, {Request("loop_breaking", 0, 0, 0.5f)});
    Run(t, 5.0f);
    game::ns_audio::LoopSound const& loop = sfx.loops.at("loop_breaking");
    EXPECT_TRUE(loop.playing);
    EXPECT_NEAR(loop.target_volume, 0.5f, 1e-3f);
    EXPECT_NEAR(loop.volume, 0.5f, 1e-3f);
    Mix(t += kStep, {Request("loop_breaking", 0, 0, 0.25f)});
    Run(t, 2.0f);
    EXPECT_NEAR(sfx.loops.at("loop_breaking").volume, 0.25f, 1e-3f);

    ASSERT_GT(Settled(), 0.0f);
    // Without its source nothing sets the loop: it fades out 1 to 3 s after its last setting.
    session.state() = game::SessionState();
    Run(t, 3.1f);
    EXPECT_LT(Settled(), 1e-6f);  // the mixer glides to silence in a few buffers
}

TEST_F(MixFrameSoundsTest, OpeningTheMenuFadesTheLoopsOutAndClosingItBringsThemBack) {
    float t = 2.0f;
    Mix(t, {Request("loop_breaking", 0, 0, 1.0f)});
    Run(t, 3.0f);
    float const before = Settled();
    ASSERT_GT(before, 0.1f);

    // Silent 0.25 s after the menu opens; the game sounds' own fade (1 s) then brings the targets
    // down, and a second later the channel stops.
    session.history().PushEmpty(EEvent::MenuOpened, t);
    Run(t, 0.26f);
    EXPECT_EQ(sfx.loops.at("loop_breaking").volume, 0.0f);
    EXPECT_LT(Settled(), 1e-6f);  // the mixer glides to silence in a few buffers
    EXPECT_TRUE(sfx.loops.at("loop_breaking").playing);
    Run(t, 2.0f);
    EXPECT_FALSE(sfx.loops.at("loop_breaking").playing);

    session.history().PushEmpty(EEvent::MenuClosed, t);
    Run(t, 3.0f);
    EXPECT_TRUE(sfx.loops.at("loop_breaking").playing);
    EXPECT_NEAR(Settled(), before, before * 0.01f);
}

TEST_F(MixFrameSoundsTest, AQuietLoopKeepsItsChannelForOneSecondAndThenStartsAgainFromTheBeginning) {
    // Set directly each frame: just above and at silence.
    float level = 0.0002f;
    auto const hold = [&](float now) { game::ns_audio::SetLoopSound(sfx, "loop_breaking", now, level, 0.0f); };
    float t = 2.0f;
    Run(t, 0.5f, hold);
    ASSERT_TRUE(sfx.loops.at("loop_breaking").playing);
    std::int64_t const first = sfx.loops.at("loop_breaking").handle.play_id;

    level = 0.0f;
    Run(t, 0.9f, hold);
    EXPECT_TRUE(sfx.loops.at("loop_breaking").playing);
    level = 0.0002f;
    Run(t, 0.5f, hold);
    EXPECT_EQ(sfx.loops.at("loop_breaking").handle.play_id, first);
    level = 0.0f;
    Run(t, 0.9f, hold);
    EXPECT_TRUE(sfx.loops.at("loop_breaking").playing);  // each quiet stretch gets its own second
    Run(t, 0.5f, hold);
    EXPECT_FALSE(sfx.loops.at("loop_breaking").playing);

    level = 0.0002f;
    Run(t, kStep, hold);
    game::ns_audio::LoopSound const& again = sfx.loops.at("loop_breaking");
    ASSERT_TRUE(again.playing);
    EXPECT_NE(again.handle.play_id, first);
    Heard();
    EXPECT_EQ(audio.get_channel_position(again.handle), 256u);
}

TEST_F(MixFrameSoundsTest, EffectsWithoutAWavePlayAsSilence) {
    float t = 2.0f;
    Starts();
    Mix(t, {Request("train_horn", 0), Request("menu_denied", 2), Request("loop_wind", 0, 0)});
    Run(t, 1.0f);
    EXPECT_EQ(Starts(), 0);
    EXPECT_FALSE(sfx.loops.at("loop_wind").playing);
}

TEST_F(MixFrameSoundsTest, NothingHappensUntilTheEffectsAreLoaded) {
    sfx.load_state = SfxHandlerState::kLoaded;
    Starts();
    Mix(2.0f, {Request("hit_tree", 0), Request("loop_breaking", 0, 0)});
    EXPECT_EQ(Starts(), 0);
    EXPECT_TRUE(sfx.loops.empty());
}

TEST(MixFrameSoundsVolume, ThePreferenceIndexGivesTheOutputVolume) {
    std::array<std::pair<std::uint32_t, float>, 5> const cases = {
        {{0, 0.0f}, {1, 0.33f * 0.9f}, {2, 0.66f * 0.9f}, {3, 0.9f}, {7, 0.9f}}};
    for (auto const& [index, volume] : cases)
        EXPECT_FLOAT_EQ(game::ns_audio::SfxOutputVolume(index), volume) << index;
}

TEST(MixFrameSoundsBirds, StreamsFadeInAndOutAtTheEdgesOfTheirTenSeconds) {
    struct Case {
        float x;
        float fade;
    };
    Case const cases[] = {{5.0f, 0.0f}, {5.051f, 0.5f}, {5.101f, 1.0f}, {5.5f, 1.0f}, {5.9490000f, 0.5f},
                          {5.9999f, 0.001f}};
    for (Case const& c : cases)
        EXPECT_NEAR(game::ns_audio::BirdPick(c.x).fade, c.fade, 2e-3f) << c.x;
    // One of the ten sounds for each ten seconds, not always the same one.
    std::set<std::uint32_t> picked;
    for (int n = 0; n < 50; ++n)
        picked.insert(game::ns_audio::BirdPick(static_cast<float>(n) + 0.5f).index);
    EXPECT_GT(picked.size(), 5u);
    EXPECT_LT(*picked.rbegin(), 10u);
}

}  // namespace
