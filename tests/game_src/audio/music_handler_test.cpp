// The music handler over a session of its own, with stems encoded in memory and a mixer that records
// what the music asks of it; and once over the real mixer, to hear the jukebox's song in its output.

#include "game_src/general_handlers/music_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game_src/audio/music.h"
#include "game_src/audio/music_load.h"
#include "game_src/audio/wave_pool.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/handler_fixture.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "kestel_src/audio_handler.h"
#include "ogg_vorbis_writer.h"

namespace {

using game::EEvent;
using game::ns_audio::EMusicStem;
using game::ns_audio::MusicHandler;
using kestel::audio::play_result_t;

constexpr float kStep = 1.0f / 60.0f;
// Every stem of the fixture: 0.5 s.
constexpr std::uint64_t kStemFrames = 24000;

// A mixer that plays nothing and remembers everything.
class FakeOutput final : public game::ns_audio::MusicOutput {
public:
    struct channel_t {
        std::uint64_t wave = 0;
        bool one_shot = false;
        float volume = 0.0f;
        float start = 0.0f;
        bool stopped = false;
        std::uint64_t position = 0;
    };

    std::uint64_t Register(std::string_view name, kestel::audio::wave_holder&& wave) override {
        std::uint64_t const id = next_id_++;
        registered[std::string(name)] = id;
        frames[id] = wave.frame_count;
        return id;
    }
    play_result_t Play(std::uint64_t wave, bool one_shot, float volume, float, float start) override {
        channels.push_back({.wave = wave, .one_shot = one_shot, .volume = volume, .start = start});
        return {.channel = channels.size() - 1, .started = true, .play_id = static_cast<std::int64_t>(channels.size())};
    }
    bool IsCurrent(play_result_t const& h) const override { return h.started && !channels.at(h.channel).stopped; }
    void Stop(play_result_t const& h) override { channels.at(h.channel).stopped = true; }
    void SetVolumePan(play_result_t const& h, float volume, float) override { channels.at(h.channel).volume = volume; }
    void SetOneShot(play_result_t const& h, bool one_shot) override { channels.at(h.channel).one_shot = one_shot; }
    std::uint64_t Position(play_result_t const& h) const override { return channels.at(h.channel).position; }

    // The channels of `path`'s wave, oldest first.
    std::vector<channel_t*> Of(std::string const& path) {
        std::vector<channel_t*> out;
        auto const id = registered.find(path);
        if (id == registered.end()) return out;
        for (channel_t& c : channels)
            if (c.wave == id->second) out.push_back(&c);
        return out;
    }
    // How many channels of `song`'s stems play now.
    std::size_t Playing(std::string const& song) {
        std::size_t n = 0;
        for (auto const& [path, id] : registered)
            if (path.find("/" + song + "/") != std::string::npos)
                for (channel_t const& c : channels)
                    if (c.wave == id && !c.stopped) ++n;
        return n;
    }

    std::map<std::string, std::uint64_t> registered;
    std::map<std::uint64_t, std::uint64_t> frames;
    std::vector<channel_t> channels;

private:
    std::uint64_t next_id_ = 1;
};

std::string StemPath(std::string const& song, std::string const& stem) {
    return "music/48000/" + song + "/" + stem + ".ogg";
}

// A short quiet stereo tone of `step` radians a frame.
std::vector<unsigned char> ToneFile(float step) {
    std::vector<float> samples(kStemFrames * 2);
    for (std::size_t i = 0; i < kStemFrames; ++i)
        samples[2 * i] = samples[2 * i + 1] = 0.1f * std::sin(static_cast<float>(i) * step);
    std::vector<std::uint8_t> const ogg = tools::encode_ogg_vorbis(samples, 2, 48000);
    return std::vector<unsigned char>(ogg.begin(), ogg.end());
}

std::vector<unsigned char> StemFile() {
    static std::vector<unsigned char> const bytes = ToneFile(0.05f);
    return bytes;
}

// The stems of the fixture's songs; every other song has no files.
std::map<std::string, std::vector<unsigned char>> FixtureFiles() {
    std::map<std::string, std::vector<unsigned char>> files;
    for (std::string const song : {"song_menu", "song_world_old_maintheme", "song_world_g"})
        files[StemPath(song, "full_mix")] = StemFile();
    for (std::string const song : {"song_csong_dist", "song_csong_gate", "song_csong_toptobottom"})
        for (std::string const stem : {"hit_0", "mix_low", "mix_high"}) files[StemPath(song, stem)] = StemFile();
    for (std::string const stem : {"lead_0", "base_0"}) files[StemPath("song_star_catched0", stem)] = StemFile();
    return files;
}

game::ns_audio::MusicAssets AssetsOf(std::map<std::string, std::vector<unsigned char>> files) {
    auto shared = std::make_shared<std::map<std::string, std::vector<unsigned char>>>(std::move(files));
    return {.find =
                [shared](std::vector<std::string> const& filters) {
                    std::vector<std::string> out;
                    for (auto const& [path, bytes] : *shared) {
                        bool all = true;
                        for (std::string const& f : filters) all = all && path.find(f) != std::string::npos;
                        if (all) out.push_back(path);
                    }
                    return out;
                },
            .load = [shared](std::string const& path) -> std::optional<std::vector<unsigned char>> {
                auto const it = shared->find(path);
                if (it == shared->end()) return std::nullopt;
                return it->second;
            }};
}

class Music : public ::testing::Test {
protected:
    explicit Music(std::map<std::string, std::vector<unsigned char>> files = FixtureFiles())
        : output_(std::make_shared<FakeOutput>()), h_(output_, AssetsOf(std::move(files))) {}

    MusicHandler& handler() { return h_.handler(); }
    FakeOutput& output() { return *output_; }
    game::ns_audio::MusicPlayer const& player() { return *handler().Player(); }
    game::ns_audio::SongState const& State(std::string_view song) { return *player().State(song); }

    // Updates from `t` until the music runs; the load runs on a thread of its own.
    float LoadAt(float t) {
        for (int i = 0; i < 2000 && handler().LoadState() < 3; ++i) {
            Update(t);
            t += kStep;
            if (handler().LoadState() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(handler().LoadState(), 3);
        return t;
    }
    void Update(float t) { h_.Update(t, {}, kStep); }
    // Updates every step from `from` up to and including `to`; the time after the last.
    float Run(float from, float to) {
        float t = from;
        for (; t <= to + 1e-4f; t += kStep) Update(t);
        return t;
    }
    void Push(EEvent type, float t) { h_.history().PushEmpty(type, t); }
    void ChooseOnJukebox(std::string song, float t) {
        game::GameEvent e;
        e.type = EEvent::SongChosen;
        e.time = t;
        e.payload.value.emplace<game::ns_events::menu_text_t>(game::ns_events::menu_text_t{.text = std::move(song)});
        h_.history().PushEvent(std::move(e));
    }
    void OpenPopup(std::uint8_t kind, float t) {
        game::GameEvent e;
        game::MakeEventPopup(e, 0, kind, "notice", t);
        h_.history().PushEvent(std::move(e));
    }

    std::shared_ptr<FakeOutput> output_;
    test::HandlerFixture<MusicHandler> h_;
};

// The fixture's files load, register under their paths and give each song its stems; the songs
// without files are logged and stay silent, and the sound effects may start after the music.
TEST_F(Music, LoadsEveryStemAndThenLetsTheEffectsLoad) {
    EXPECT_FALSE(h_.game_data().music_loaded_);
    LoadAt(1.0f);
    std::vector<std::string> paths;
    for (auto const& [path, id] : output().registered) paths.push_back(path);
    std::vector<std::string> expected;
    for (auto const& [path, bytes] : FixtureFiles()) expected.push_back(path);
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(output().frames.at(output().registered.at(StemPath("song_menu", "full_mix"))), kStemFrames);
    EXPECT_TRUE(player().HasSong("song_csong_gate"));
    EXPECT_FALSE(player().HasSong("song_lift"));
    EXPECT_TRUE(h_.game_data().music_loaded_);
}

// A stem that cannot be read or decoded is left out, and a song without files plays as silence; the
// game goes on.
TEST(MusicMissingStems, ALostOrBrokenStemIsSilenceNotAStop) {
    auto files = FixtureFiles();
    files[StemPath("song_csong_gate", "hit_0")] = {'n', 'o', 't', ' ', 'o', 'g', 'g'};
    auto assets = AssetsOf(files);
    auto const find = assets.find;
    // Listed but unreadable.
    assets.find = [find](std::vector<std::string> const& filters) {
        auto paths = find(filters);
        if (filters.front() == "song_lift/") paths.push_back(StemPath("song_lift", "lead_0"));
        return paths;
    };
    auto output = std::make_shared<FakeOutput>();
    test::HandlerFixture<MusicHandler> h(output, assets);
    float t = 1.0f;
    for (int i = 0; i < 2000 && h.handler().LoadState() < 3; ++i, t += kStep) {
        ASSERT_NO_THROW(h.Update(t, {}, kStep));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(h.handler().LoadState(), 3);
    EXPECT_EQ(output->registered.count(StemPath("song_csong_gate", "hit_0")), 0u);
    EXPECT_EQ(output->registered.count(StemPath("song_csong_gate", "mix_low")), 1u);
    EXPECT_EQ(h.handler().Player()->State("song_csong_gate") != nullptr, true);

    // The lift song has no stem that plays: riding the lift is silent and the updates go on.
    game::GameEvent ride;
    game::MakeEventLiftRide(ride, 1, 0, t, {});
    h.history().PushEvent(std::move(ride));
    for (int i = 0; i < 30; ++i, t += kStep) ASSERT_NO_THROW(h.Update(t, {}, kStep));
    EXPECT_EQ(h.handler().Player()->Chosen(), "song_lift");
    EXPECT_TRUE(output->channels.empty());
}

// Every stem of a song streams, however many stems the song has: no song is held decoded.
TEST(MusicLoad, EveryStemStreams) {
    std::atomic<bool> const stop{false};
    game::ns_audio::music_load_result_t const loaded = game::ns_audio::LoadMusicStems(
        AssetsOf(FixtureFiles()), {"song_csong_gate", "song_menu", "song_star_catched0"}, 48000, stop);
    std::size_t stems = 0;
    for (auto const& [song, waves] : loaded) {
        for (auto const& [path, wave] : waves) {
            SCOPED_TRACE(path);
            ++stems;
            EXPECT_TRUE(wave.decoder != nullptr);
            EXPECT_TRUE(wave.samples.empty());
            EXPECT_EQ(wave.frame_count, kStemFrames);
            EXPECT_EQ(wave.channels, 2);
        }
    }
    EXPECT_EQ(stems, 6u);
}

// With the menu closed long ago the world songs take turns: the odd 120 s spans play one, the even
// ones are quiet.
TEST_F(Music, WorldRotationPlaysEveryOther120Seconds) {
    game::GameEvent closed;
    game::MakeEventMenuClosed(closed, h_.history(), 0.5f);
    h_.history().PushEvent(std::move(closed));
    LoadAt(1.0f);
    struct case_t {
        float now;
        std::string_view song;
    };
    case_t const cases[] = {
        {60.0f, ""},
        {119.9f, ""},
        {120.0f, "song_world_old_maintheme"},  // p = 1 on a mountain of the general table
        {239.9f, "song_world_old_maintheme"},
        {240.0f, ""},
        {360.0f, "song_world_eerie"},  // p = 3: h(3) = 0xBFFB7FF7, entry 3 of 6
    };
    for (case_t const& c : cases) {
        Update(c.now);
        EXPECT_EQ(player().Chosen(), c.song) << c.now;
    }
    // The chosen world song started its one stem on the update that chose it.
    EXPECT_EQ(output().Of(StemPath("song_world_old_maintheme", "full_mix")).size(), 1u);
}

TEST(MusicRotation, TableOfMountains) {
    using game::ns_audio::WorldRotationSong;
    struct case_t {
        float now;
        std::string_view mountain;
        bool zen;
        std::string_view song;
    };
    // Worked by hand: h(1) = 0x3FFE7FFD, which is 1 mod 3, 2 mod 5 and 1 mod 6.
    case_t const cases[] = {
        {119.99f, "anywhere", false, ""},
        {120.0f, "anywhere", false, "song_world_old_maintheme"},
        {120.0f, "saint_luvette", false, "song_world_marvo"},
        {120.0f, "passo_grolla", false, "song_world_marvo"},
        {120.0f, "dalarna", false, "song_world_old_maintheme"},
        {120.0f, "waldtal", false, "song_world_trailervariant"},
        {130.0f, "anywhere", true, "song_world_marvo"},
        {240.0f, "waldtal", false, ""},
        {-5.0f, "anywhere", false, ""},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(WorldRotationSong(c.now, c.mountain, c.zen), c.song) << c.now << " " << c.mountain << " " << c.zen;
}

TEST(MusicChallengeSongs, TableOfChallenges) {
    struct case_t {
        std::uint8_t kind;
        std::uint8_t trial;
        std::int32_t subtype;
        float first_x;
        std::uint32_t salt;
        std::string_view song;
    };
    auto const top_to_bottom = static_cast<std::int32_t>(game::EGameItemSub::SlalomPole_TopToBottom_Trial0);
    case_t const cases[] = {
        {1, 1, 0, 0.0f, 0, "song_csong_trial"},
        {1, 1, top_to_bottom, 0.0f, 0, "song_csong_toptobottom"},
        {4, 0, 0, 0.0f, 0, "song_csong_dist"},
        {2, 0, 0, 0.0f, 0, "song_csong_trick"},
        {3, 0, 0, 0.0f, 0, "song_csong_trick"},
        // Gate courses: h(x) mod 3 for x = bits of the first pole's x + salt.
        {1, 0, 0, 0.0f, 0, "song_csong_gate"},   // h(0) = 0
        {1, 0, 0, 0.0f, 1, "song_csong_dist"},   // h(1) = 1073643517
        {1, 0, 0, -0.0f, 2, "song_csong_inv"},   // -0 counts as 0; h(2) = 2147287034
    };
    for (case_t const& c : cases) {
        game::ChallengeInfo challenge;
        challenge.kind_ = c.kind;
        challenge.is_trial_ = c.trial;
        challenge.subtype_ = c.subtype;
        challenge.gates_.push_back({{c.first_x, 0.0f, 0.0f}, {c.first_x + 4.0f, 0.0f, 0.0f}});
        EXPECT_EQ(game::ns_audio::GetChallengeSongName(challenge, c.salt), c.song)
            << int(c.kind) << " trial " << int(c.trial) << " salt " << c.salt;
    }
}

TEST(MusicGatePulse, Table) {
    struct case_t {
        float age;
        bool short_pulse;
        bool first_gate;
        float pulse;
    };
    case_t const cases[] = {
        {0.0f, true, false, 0.0f},   {0.005f, true, false, 0.5f}, {0.1f, true, false, 1.0f},
        {0.2f, true, false, 1.0f},   {0.25f, true, false, 0.5f},  {0.3f, true, false, 0.0f},
        {0.35f, false, true, 1.0f},  {0.45f, false, true, 0.6f},  {0.6f, false, true, 0.0f},
        {0.45f, false, false, 1.0f}, {0.55f, false, false, 0.6f}, {0.7f, false, false, 0.0f},
    };
    for (case_t const& c : cases)
        EXPECT_NEAR(game::ns_audio::GatePulse(c.age, c.short_pulse, c.first_gate), c.pulse, 2e-4f)
            << c.age << " " << c.short_pulse << " " << c.first_gate;
}

// A gate course whose song is the distance song accents each passed gate with the short pulse.
TEST_F(Music, DistanceSongGateCourseUsesTheShortPulse) {
    auto info = std::make_unique<game::ns_scene::SceneInfo>();
    for (int i = 0; i < 2; ++i) {
        game::ChallengeInfo c;
        c.kind_ = 1;
        c.gates_ = {{{0.0f, 1000.0f, 0.0f}, {4.0f, 1000.0f, 0.0f}}, {{0.0f, 2000.0f, 0.0f}, {4.0f, 2000.0f, 0.0f}}};
        info->challenges_.push_back(c);
    }
    h_.immortal().scene_info_ = std::move(info);
    float t = LoadAt(1.0f);
    game::GameEvent start;
    game::MakeEventChallengeStarted(start, 1, 0, 1, 0, t, {}, {});
    h_.history().PushEvent(std::move(start));
    t = Run(t, t + 0.5f);
    EXPECT_EQ(player().Chosen(), "song_csong_dist");

    float const gate_time = t;
    game::GameEvent step;
    game::MakeEventChallengeStep(step, 1, gate_time);
    step.Payload<EEvent::ChallengeStep>().gate = 3;
    h_.history().PushEvent(std::move(step));
    struct case_t {
        float age;
        float hit;
    };
    // The long pulse of another song would still hold 1 at 0.25 s and 0.3 s.
    case_t const cases[] = {{0.1f, 1.0f}, {0.25f, 0.5f}, {0.3f, 0.0f}};
    for (case_t const& c : cases) {
        Update(gate_time + c.age);
        EXPECT_NEAR(State("song_csong_dist").weights.at(EMusicStem::hit_0), c.hit, 0.01f) << c.age;
    }
}

// A new jukebox choice starts its song from the beginning, even when it holds a stored position;
// reopening the menu without a new choice continues from the stored position.
TEST_F(Music, JukeboxChoiceRestartsTheSongFromItsBeginning) {
    float t = LoadAt(1.0f);
    Push(EEvent::MenuOpened, t);
    ChooseOnJukebox("song_world_g", t);
    t = Run(t, t + 1.0f);
    auto const stems = output().Of(StemPath("song_world_g", "full_mix"));
    ASSERT_EQ(stems.size(), 1u);
    EXPECT_EQ(stems[0]->start, 0.0f);
    stems[0]->position = kStemFrames / 4;

    game::GameEvent closed;
    game::MakeEventMenuClosed(closed, h_.history(), t);
    h_.history().PushEvent(std::move(closed));
    t = Run(t, t + 4.0f);  // the level falls over 2 s, then 0.25 s of silence
    EXPECT_EQ(output().Playing("song_world_g"), 0u);
    EXPECT_TRUE(State("song_world_g").resume_valid);
    EXPECT_EQ(State("song_world_g").resume_frame, kStemFrames / 4);

    Push(EEvent::MenuOpened, t);
    t = Run(t, t + 0.5f);
    ASSERT_EQ(output().Of(StemPath("song_world_g", "full_mix")).size(), 2u);
    EXPECT_FLOAT_EQ(output().Of(StemPath("song_world_g", "full_mix"))[1]->start, 0.25f);

    ChooseOnJukebox("song_world_g", t);
    t = Run(t, t + 0.1f);
    auto const all = output().Of(StemPath("song_world_g", "full_mix"));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[1]->stopped);
    EXPECT_EQ(all[2]->start, 0.0f);
    EXPECT_FALSE(State("song_world_g").resume_valid);
}

// Holding the button of the playing challenge song raises "hit_0" by dt / 0.15 per update; from
// 0.1 s after the hold ends it falls by 2 dt per update.
TEST_F(Music, JukeboxHoldRaisesTheHitLayer) {
    float t = LoadAt(1.0f);
    Push(EEvent::MenuOpened, t);
    ChooseOnJukebox("song_csong_gate", t);
    Update(t);
    float before = State("song_csong_gate").weights.at(EMusicStem::hit_0);
    EXPECT_NEAR(before, 0.0f, 1e-6f);
    for (int i = 0; i < 3; ++i) {
        t += kStep;
        h_.game_data().jukebox_hold_time_ = t;
        Update(t);
        float const now = State("song_csong_gate").weights.at(EMusicStem::hit_0);
        EXPECT_NEAR(now - before, kStep / 0.15f, 1e-4f) << i;
        before = now;
    }
    float const released = t;
    t += 0.05f;
    Update(t);  // still within 0.1 s of the hold: rising
    EXPECT_GT(State("song_csong_gate").weights.at(EMusicStem::hit_0), before);
    before = State("song_csong_gate").weights.at(EMusicStem::hit_0);
    t = released + 0.11f;
    Update(t);
    EXPECT_NEAR(State("song_csong_gate").weights.at(EMusicStem::hit_0), before - 2.0f * kStep, 1e-4f);
}

// "volume_idx_music" 0: nothing starts; a song that plays stops 0.25 s after the change.
TEST_F(Music, VolumeZeroStopsTheSongsAfterAQuarterSecond) {
    float t = LoadAt(1.0f);
    Push(EEvent::MenuOpened, t);
    t = Run(t, t + 1.0f);
    ASSERT_EQ(output().Playing("song_menu"), 1u);

    h_.prefs().SetString("volume_idx_music", "0");
    float const changed = t;
    t = Run(t, changed + 0.24f);
    EXPECT_EQ(output().Playing("song_menu"), 1u);
    EXPECT_EQ(output().Of(StemPath("song_menu", "full_mix"))[0]->volume, 0.0f);
    Run(t, changed + 0.3f);
    EXPECT_EQ(output().Playing("song_menu"), 0u);

    // And nothing starts while it stays 0.
    ChooseOnJukebox("song_world_g", changed + 0.4f);
    Run(changed + 0.4f, changed + 1.5f);
    EXPECT_TRUE(output().Of(StemPath("song_world_g", "full_mix")).empty());
    EXPECT_EQ(output().Of(StemPath("song_menu", "full_mix")).size(), 1u);
}

TEST_F(Music, NoStemStartsWithVolumeZeroFromTheStart) {
    h_.prefs().SetString("volume_idx_music", "0");
    float const t = LoadAt(1.0f);
    Push(EEvent::MenuOpened, t);
    Run(t, t + 2.0f);
    EXPECT_EQ(player().Chosen(), "song_menu");
    EXPECT_TRUE(output().channels.empty());
}

// A song chosen for one update starts all its stems then, one-shot, and stops them 0.25 s after its
// level has fallen back to 0.
TEST_F(Music, SongOfOneUpdateStopsAQuarterSecondAfterItsLevelIsGone) {
    float t = LoadAt(1.0f);
    OpenPopup(game::ns_popup::kSkiPasses, t);
    float const chosen_at = t;
    Update(t);
    EXPECT_EQ(player().Chosen(), "song_star_catched0");
    ASSERT_EQ(output().Playing("song_star_catched0"), 2u);
    EXPECT_TRUE(output().channels[0].one_shot);
    Push(EEvent::PopupClosed, t + 0.001f);
    float silent_at = -1.0f;
    for (int i = 0; i < 200 && output().Playing("song_star_catched0") > 0; ++i) {
        t += kStep;
        Update(t);
        if (silent_at < 0.0f && player().Level("song_star_catched0") == 0.0f) silent_at = t;
    }
    ASSERT_GT(silent_at, 0.0f);
    // Level dt / 0.1 falls by dt / 2 per update: 20 updates.
    EXPECT_NEAR(silent_at - chosen_at, 20.0f * kStep, 1.5f * kStep);
    EXPECT_GT(t - silent_at, 0.25f);
    EXPECT_LT(t - silent_at, 0.25f + 1.5f * kStep);
}

// The top-to-bottom song has no rule of its own: every stem at full weight.
TEST_F(Music, TopToBottomKeepsFullWeights) {
    float t = LoadAt(1.0f);
    Push(EEvent::MenuOpened, t);
    ChooseOnJukebox("song_csong_toptobottom", t);
    Run(t, t + 0.5f);
    for (EMusicStem stem : {EMusicStem::hit_0, EMusicStem::mix_low, EMusicStem::mix_high})
        EXPECT_EQ(State("song_csong_toptobottom").weights.at(stem), 1.0f);
    EXPECT_EQ(output().Playing("song_csong_toptobottom"), 3u);
}

// The power of the tone of `step` radians a frame in the left channel of interleaved stereo
// (Goertzel), per frame.
double TonePower(std::vector<float> const& stereo, float step) {
    double s1 = 0.0, s2 = 0.0;
    double const k = 2.0 * std::cos(static_cast<double>(step));
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        double const s0 = stereo[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double const frames = static_cast<double>(stereo.size() / 2);
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (frames * frames);
}

// Over the real mixer: the menu plays its song until the jukebox picks another, whose song is then
// what the output holds. The songs are told apart by their tones (about 380 Hz and 2.3 kHz).
TEST(MusicHeard, TheJukeboxChoiceIsWhatTheMixedOutputPlays) {
    constexpr float kMenuTone = 0.05f;
    constexpr float kWorldTone = 0.3f;
    std::map<std::string, std::vector<unsigned char>> files;
    files[StemPath("song_menu", "full_mix")] = ToneFile(kMenuTone);
    files[StemPath("song_world_g", "full_mix")] = ToneFile(kWorldTone);
    kestel::audio::audio_handler audio;
    game::ns_audio::WavePool pool;
    test::HandlerFixture<MusicHandler> h(std::make_shared<game::ns_audio::PlatformMusicOutput>(audio, pool),
                                         AssetsOf(std::move(files)));
    // Every update mixes what a 60 Hz frame plays, as the device would meanwhile.
    std::vector<float> last;
    auto const update = [&](float t) {
        h.Update(t, {}, kStep);
        last.assign(800 * 2, 0.0f);
        kestel::audio::mix_channels(&audio.state(), reinterpret_cast<std::uint8_t*>(last.data()),
                                    static_cast<int>(last.size() * sizeof(float)));
    };
    float t = 1.0f;
    for (int i = 0; i < 2000 && h.handler().LoadState() < 3; ++i, t += kStep) {
        update(t);
        if (h.handler().LoadState() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(h.handler().LoadState(), 3);
    // The last half second of a stretch of updates.
    auto const listen = [&](float until) {
        std::vector<float> heard;
        for (; t <= until; t += kStep) {
            update(t);
            if (t > until - 0.5f)
                heard.insert(heard.end(), last.begin(), last.end());
        }
        return heard;
    };

    h.history().PushEmpty(EEvent::MenuOpened, t);
    std::vector<float> const menu = listen(t + 3.0f);  // the menu song has faded in over 2 s
    EXPECT_GT(TonePower(menu, kMenuTone), 1e-6) << "the menu song is not heard";
    EXPECT_GT(TonePower(menu, kMenuTone), 100.0 * TonePower(menu, kWorldTone));

    game::GameEvent chosen;
    chosen.type = EEvent::SongChosen;
    chosen.time = t;
    chosen.payload.value.emplace<game::ns_events::menu_text_t>(game::ns_events::menu_text_t{.text = "song_world_g"});
    h.history().PushEvent(std::move(chosen));
    std::vector<float> const picked = listen(t + 3.0f);
    EXPECT_GT(TonePower(picked, kWorldTone), 1e-6) << "the picked song is not heard";
    EXPECT_GT(TonePower(picked, kWorldTone), 100.0 * TonePower(picked, kMenuTone)) << "the menu song still plays";
}

TEST(MusicStems, NamesAndTexts) {
    struct case_t {
        std::string_view text;
        EMusicStem stem;
    };
    case_t const cases[] = {{"lead_0", EMusicStem::lead_0},   {"hit_0", EMusicStem::hit_0},
                            {"pad_3", EMusicStem::pad_3},     {"full_mix", EMusicStem::full_mix},
                            {"MIX_High", EMusicStem::mix_high}, {"drums_2", EMusicStem::drums_2},
                            {"unknown", EMusicStem::lead_0},  {"", EMusicStem::lead_0}};
    for (case_t const& c : cases) EXPECT_EQ(game::ns_audio::MusicStemFromText(c.text), c.stem) << c.text;
    for (std::size_t i = 0; i < game::ns_audio::kMusicStemCount; ++i) {
        auto const stem = static_cast<EMusicStem>(i);
        EXPECT_EQ(game::ns_audio::MusicStemFromText(game::ns_audio::MusicStemName(stem)), stem);
    }
}

}  // namespace
