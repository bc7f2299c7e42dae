// The sound-effect handler over a session of its own: it waits for the music, loads its effects from
// small fixture files on its own thread, registers them with a mixer of the test's own, and keeps
// the session's fast-lift flag.

#include "game_src/general_handlers/sfx_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include "game_src/audio/sfx_state.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"
#include "kestel_src/audio_handler.h"
#include "kestel_src/input_state.h"
#include "kestel_src/ogg_decoder.h"
#include "kestel_src/sound_files.h"

namespace {

using game::ns_audio::SfxHandler;
using game::ns_audio::SfxHandlerState;

// Files by "<name>.ogg"; every other effect is missing.
game::ns_audio::sfx_file_reader_fn Files(std::map<std::string, std::vector<std::uint8_t>> files) {
    return [files = std::move(files)](std::string_view file) -> std::optional<game::ns_audio::sfx_file_t> {
        auto const it = files.find(std::string(file));
        if (it == files.end())
            return std::nullopt;
        return game::ns_audio::sfx_file_t{.vpath = "sounds/" + it->first, .bytes = it->second};
    };
}

void PushLiftRide(game::EventHistory& history, bool riding, float t) {
    game::GameEvent e;
    e.type = riding ? game::EEvent::LiftRideStarted : game::EEvent::LiftRideEnded;
    e.time = t;
    if (riding)
        e.payload.value = game::ns_events::lift_ride_t{};
    history.PushEvent(std::move(e));
}

class SfxHandlerTest : public ::testing::Test {
protected:
    void Update(float t) {
        auto frame = session.Frame(t);
        game::inputhandled_t handled;
        handler->impl_update(frame->info, frame->mutator, input, handled);
    }
    // Updates until the load task has finished (load state 2) or 20 s have passed.
    void UpdateUntilLoaded(float& t) {
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (handler->State().load_state == SfxHandlerState::kLoading && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Update(t += 0.016f);
        }
    }

    test::SessionFixture session;
    kestel::audio::audio_handler audio;
    kestel::input_state input;
    std::unique_ptr<SfxHandler> handler;
};

TEST_F(SfxHandlerTest, LoadsOnceTheMusicHasLoadedAndMissingEffectsPlayAsSilence) {
    handler = std::make_unique<SfxHandler>(game::ns_audio::sfx_sources_t{
        .read = Files({{"menu_click0.ogg", test::encode_sine(48000, 1, 440.0, 0.05)},
                       {"loop_wind.ogg", test::encode_sine(48000, 1, 220.0, 0.05)},
                       {"hit_tree.ogg", {1, 2, 3, 4}}}),  // not an Ogg file
        .audio = &audio});
    float t = 1.0f;
    for (int i = 0; i < 3; ++i)
        Update(t += 0.016f);
    EXPECT_EQ(handler->State().load_state, SfxHandlerState::kWaiting);
    EXPECT_TRUE(session.globals().wave_pool_.Names().empty());

    session.globals().game_data_.music_loaded_ = true;
    Update(t += 0.016f);
    EXPECT_EQ(handler->State().load_state, SfxHandlerState::kLoading);
    UpdateUntilLoaded(t);
    ASSERT_EQ(handler->State().load_state, SfxHandlerState::kLoaded);

    // Only the two good files are registered, under their asset paths; the missing and the broken
    // ones have no wave and the game goes on.
    auto const& ids = handler->State().wave_ids;
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_GT(audio.wave_frame_count(ids.at("menu_click0")), 0u);
    EXPECT_EQ(handler->State().vpaths.at("loop_wind"), "sounds/loop_wind.ogg");
    EXPECT_EQ(session.globals().wave_pool_.Names(),
              (std::vector<std::string>{"sounds/loop_wind.ogg", "sounds/menu_click0.ogg"}));

    Update(t += 0.016f);
    EXPECT_EQ(handler->State().load_state, SfxHandlerState::kRunning);
    // Every effect has a volume and a range, also the missing ones.
    EXPECT_EQ(handler->State().volumes.size(), 158u);
    EXPECT_EQ(handler->State().ranges.size(), 158u);
    EXPECT_FLOAT_EQ(handler->State().volumes.at("hit_tree"), 1.0f);
}

TEST(SfxLoad, AnEffectWhoseReadFailsIsLeftOutAndTheOthersStillLoad) {
    std::vector<std::uint8_t> const ogg = test::encode_sine(48000, 1, 440.0, 0.05);
    auto const read = [&](std::string_view file) -> std::optional<game::ns_audio::sfx_file_t> {
        if (file == "hit_tree.ogg")
            throw std::runtime_error("asset list unreadable");
        return game::ns_audio::sfx_file_t{.vpath = std::string(file), .bytes = ogg};
    };
    std::vector<game::ns_audio::sfx_loaded_t> const loaded = game::ns_audio::LoadSfxWaves(
        {"hit_stone", "hit_tree", "hit_wood"}, std::make_shared<std::atomic<bool>>(false), read);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].name, "hit_stone");
    EXPECT_EQ(loaded[1].name, "hit_wood");
}

TEST_F(SfxHandlerTest, AStereoEffectIsRegisteredAsOneChannelAtItsDecodedRate) {
    std::vector<std::uint8_t> const stereo = test::encode_sine(48000, 2, 440.0, 0.1);
    std::optional<kestel::audio::wave_holder> const decoded = kestel::ogg_decode_all_s16(stereo);
    ASSERT_TRUE(decoded && decoded->channels == 2);

    std::vector<game::ns_audio::sfx_loaded_t> const loaded = game::ns_audio::LoadSfxWaves(
        {"loop_lift"}, std::make_shared<std::atomic<bool>>(false), Files({{"loop_lift.ogg", stereo}}));
    ASSERT_EQ(loaded.size(), 1u);
    kestel::audio::wave_holder const& wave = loaded[0].wave;
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.frame_count, decoded->frame_count);
    EXPECT_EQ(wave.samples.size(), decoded->frame_count);
    // The mixer plays frames one to one at its rate: the wave keeps the rate it was decoded at.
    EXPECT_EQ(wave.sample_rate, decoded->sample_rate);
    EXPECT_EQ(wave.sample_rate, kestel::audio::k_output_rate);
}

TEST(SfxLoad, EffectsOfTwoSecondsAndMoreStreamAndShortOnesAreDecoded) {
    struct case_t {
        std::string name;
        int channels;
        double seconds;
        bool streamed;
    };
    std::vector<case_t> const cases = {
        {"church_bells", 1, 3.5, true},       // long, now and then
        {"wolf1", 1, 2.0, true},              // exactly the shortest that streams
        {"stargroup_catch00", 1, 2.9, true},  // played often, yet its samples cost more than a decoder
        {"hit_tree", 1, 1.9, false},          // short: its decoder would cost more than its samples
        {"loop_skiing_pist", 1, 3.5, true},   // the loops under the rider stream like any long effect
        {"wind_speed0", 1, 3.5, true},
        {"train_horn", 2, 3.5, true},         // stereo: mixed down as it streams
        {"hit_lift", 2, 1.5, false},          // short stereo: decoded, then mixed down
    };
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> names;
    for (case_t const& c : cases) {
        files[c.name + ".ogg"] = test::encode_sine(48000, c.channels, 440.0, c.seconds);
        names.push_back(c.name);
    }
    std::vector<game::ns_audio::sfx_loaded_t> const loaded =
        game::ns_audio::LoadSfxWaves(names, std::make_shared<std::atomic<bool>>(false), Files(files));
    ASSERT_EQ(loaded.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        kestel::audio::wave_holder const& wave = loaded[i].wave;
        std::optional<kestel::audio::wave_holder> const whole = kestel::ogg_decode_all_s16(files[cases[i].name + ".ogg"]);
        EXPECT_EQ(wave.decoder != nullptr, cases[i].streamed);
        EXPECT_EQ(wave.samples.empty(), cases[i].streamed);
        EXPECT_EQ(wave.frame_count, whole->frame_count);
        EXPECT_EQ(wave.channels, 1);
        EXPECT_EQ(wave.sample_rate, kestel::audio::k_output_rate);
    }
}

// Mono, and stereo whose two sides differ (mixed down as it streams, like its decoded copy).
class SfxStreamHeard : public ::testing::TestWithParam<int> {};

TEST_P(SfxStreamHeard, AStreamedEffectIsHeardLikeItsDecodedCopy) {
    int const channels = GetParam();
    // Two channels a quarter period apart: their mean is not either side.
    std::vector<std::uint8_t> const ogg = test::encode_sine(48000, channels, 330.0, 3.1);
    std::vector<game::ns_audio::sfx_loaded_t> loaded = game::ns_audio::LoadSfxWaves(
        {"church_bells"}, std::make_shared<std::atomic<bool>>(false), Files({{"church_bells.ogg", ogg}}));
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_TRUE(loaded[0].wave.decoder);
    EXPECT_EQ(loaded[0].wave.channels, 1);

    std::optional<kestel::audio::wave_holder> copy = kestel::ogg_decode_all_s16(ogg);
    ASSERT_TRUE(copy.has_value());
    ASSERT_EQ(copy->channels, channels);
    game::ns_audio::MixDownToMono(*copy);
    kestel::audio::audio_handler streamed;
    kestel::audio::audio_handler decoded;
    ASSERT_TRUE(streamed.insert_wave(1000, std::move(loaded[0].wave)));
    ASSERT_TRUE(decoded.insert_wave(1000, std::move(*copy)));
    // Looped, so the second pass of the stream starts over at its first frame.
    streamed.play(1000, false, 0.8f, -0.3f, 0.25f);
    decoded.play(1000, false, 0.8f, -0.3f, 0.25f);
    std::vector<float> a(2 * 1024);
    std::vector<float> b(2 * 1024);
    for (int buffer = 0; buffer < 160; ++buffer) {
        kestel::audio::mix_channels(&streamed.state(), reinterpret_cast<std::uint8_t*>(a.data()),
                                    static_cast<int>(a.size() * sizeof(float)));
        kestel::audio::mix_channels(&decoded.state(), reinterpret_cast<std::uint8_t*>(b.data()),
                                    static_cast<int>(b.size() * sizeof(float)));
        ASSERT_EQ(a, b) << "buffer " << buffer;
    }
}

INSTANTIATE_TEST_SUITE_P(SfxLoad, SfxStreamHeard, ::testing::Values(1, 2), [](auto const& info) {
    return info.param == 1 ? std::string("Mono") : std::string("Stereo");
});

TEST(SfxMixDown, EachFrameIsTheMeanOfItsChannelsTruncatedTowardZero) {
    kestel::audio::wave_holder wave;
    wave.samples = {3, 4, -3, -4, 32767, 32767, -32768, -32767, 100, -101};
    wave.frame_count = 5;
    wave.channels = 2;
    wave.sample_rate = 48000;
    game::ns_audio::MixDownToMono(wave);
    EXPECT_EQ(wave.samples, (std::vector<std::int16_t>{3, -3, 32767, -32767, 0}));
    EXPECT_EQ(wave.frame_count, 5u);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.sample_rate, 48000);
}

TEST_F(SfxHandlerTest, TheLiftIsFastWhileTheTouchIsHeldOnALiftRide) {
    handler = std::make_unique<SfxHandler>(game::ns_audio::sfx_sources_t{.read = Files({}), .audio = &audio});
    struct Case {
        char const* what;
        bool riding;
        kestel::einput_phase phase;
        bool fast;
    };
    Case const cases[] = {
        {"riding, held", true, kestel::einput_phase::held, true},
        {"riding, just touched", true, kestel::einput_phase::began, false},
        {"riding, released", true, kestel::einput_phase::ended, false},
        {"riding, no touch", true, kestel::einput_phase::none, false},
        {"not riding, held", false, kestel::einput_phase::held, false},
    };
    float t = 1.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        PushLiftRide(session.history(), c.riding, t);
        input.primary_phase = c.phase;
        Update(t += 0.1f);
        EXPECT_EQ(session.state().fast_lift_, c.fast);
    }
}

}  // namespace
