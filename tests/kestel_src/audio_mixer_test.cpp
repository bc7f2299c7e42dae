#include "kestel_src/audio_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "kestel_src/ogg_decoder.h"
#include "kestel_src/sound_files.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using kestel::audio::audio_handler;
using kestel::audio::k_mixer_channels;
using kestel::audio::k_output_rate;
using kestel::audio::mix_channels;
using kestel::audio::play_result_t;
using kestel::audio::wave_holder;

constexpr float k_unit = 1.0f / 32767.0f;

// A decoded mono wave whose frame i holds i + 1, so every output sample names the frame it came from.
wave_holder ramp_wave(std::uint64_t frames) {
    wave_holder w;
    for (std::uint64_t i = 0; i < frames; ++i) w.samples.push_back(static_cast<std::int16_t>(i + 1));
    w.frame_count = frames;
    w.channels = 1;
    w.sample_rate = k_output_rate;
    return w;
}

wave_holder constant_wave(std::uint64_t frames, std::int16_t left, std::int16_t right, int channels) {
    wave_holder w;
    for (std::uint64_t i = 0; i < frames; ++i) {
        w.samples.push_back(left);
        if (channels == 2) w.samples.push_back(right);
    }
    w.frame_count = frames;
    w.channels = channels;
    w.sample_rate = k_output_rate;
    return w;
}

// One device callback of `frames` frames, exactly as the audio thread makes it, without a device.
std::vector<float> mix(audio_handler& audio, std::size_t frames = 1024) {
    std::vector<float> out(frames * 2, 123.0f);  // garbage the mixer must overwrite
    mix_channels(&audio.state(), reinterpret_cast<std::uint8_t*>(out.data()), static_cast<int>(out.size() * sizeof(float)));
    return out;
}

// The frame (1-based ramp value) an output sample at full gain came from; 0 for silence.
long ramp_frame(float sample) { return std::lround(sample / k_unit); }

TEST(AudioMixer, PlaysARegisteredWaveIntoTheDeviceBuffer) {
    audio_handler audio;
    ASSERT_TRUE(audio.insert_wave(7, ramp_wave(3000)));
    play_result_t const handle = audio.play(7, /*one_shot=*/true, /*volume=*/1.0f, /*pan=*/0.0f, /*start=*/0.0f);
    ASSERT_TRUE(handle.started);
    EXPECT_EQ(handle.channel, 0u);
    EXPECT_EQ(handle.play_id, 1000);

    std::vector<float> const out = mix(audio);
    for (std::size_t k = 0; k < 1024; ++k) {
        ASSERT_EQ(ramp_frame(out[2 * k]), long(k + 1)) << k;
        ASSERT_EQ(out[2 * k + 1], out[2 * k]) << k;
    }
    EXPECT_EQ(audio.get_channel_position(handle), 1024u);
}

TEST(AudioMixer, RefusesThe129thSoundButCountsItsPlayId) {
    audio_handler audio;
    audio.insert_wave(1, ramp_wave(100));
    std::vector<play_result_t> handles;
    for (std::uint64_t i = 0; i < k_mixer_channels; ++i) {
        handles.push_back(audio.play(1, false, 1.0f, 0.0f, 0.0f));
        ASSERT_TRUE(handles.back().started);
        EXPECT_EQ(handles.back().channel, i);
        EXPECT_EQ(handles.back().play_id, 1000 + std::int64_t(i));
    }

    play_result_t const refused = audio.play(1, false, 1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(refused.started);
    EXPECT_EQ(refused.play_id, -1);

    audio.stop_channel(handles[5]);
    play_result_t const next = audio.play(1, false, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(next.started);
    EXPECT_EQ(next.channel, 5u);
    EXPECT_EQ(next.play_id, 1000 + std::int64_t(k_mixer_channels) + 1);
}

TEST(AudioMixer, UnknownWaveIdStartsNothing) {
    audio_handler audio;
    audio.insert_wave(1, ramp_wave(10));
    test::LogCapture log;
    play_result_t const unknown = audio.play(2, true, 1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(unknown.started);
    EXPECT_EQ(unknown.play_id, -1);
    EXPECT_EQ(audio.play(1, true, 1.0f, 0.0f, 0.0f).play_id, 1001);
}

struct start_case_t {
    float fraction;
    long first_frame;  // 0-based; 1000 = nothing left to play
};

TEST(AudioMixer, StartFractionPicksTheFirstFrame) {
    start_case_t const cases[] = {{0.0f, 0}, {-0.5f, 0}, {0.5f, 500}, {0.2504f, 250}, {0.9996f, 1000},
                                  {1.0f, 1000}, {7.0f, 1000}, {NAN, 0}};
    for (start_case_t const& c : cases) {
        SCOPED_TRACE(c.fraction);
        audio_handler audio;
        audio.insert_wave(1, ramp_wave(1000));
        play_result_t const handle = audio.play(1, true, 1.0f, 0.0f, c.fraction);
        ASSERT_TRUE(handle.started);

        std::vector<float> const out = mix(audio);
        long const playing = 1000 - c.first_frame;
        for (long k = 0; k < 1024; ++k) {
            long const expected = k < playing ? c.first_frame + k + 1 : 0;
            ASSERT_EQ(ramp_frame(out[2 * k]), expected) << "output frame " << k;
        }
    }
}

TEST(AudioMixer, OneShotAtItsEndFreesItsSlotInTheNextCallback) {
    audio_handler audio;
    audio.insert_wave(1, ramp_wave(1000));
    play_result_t const handle = audio.play(1, true, 1.0f, 0.0f, 0.0f);
    std::vector<float> const out = mix(audio);
    EXPECT_EQ(ramp_frame(out[2 * 999]), 1000);
    EXPECT_EQ(out[2 * 1000], 0.0f);
    EXPECT_EQ(audio.get_channel_position(handle), 0u);  // at its end

    // The end was reached in that callback; the slot is noticed as finished in the next one.
    EXPECT_EQ(audio.play(1, true, 0.0f, 0.0f, 0.0f).channel, 1u);
    mix(audio);
    EXPECT_EQ(audio.play(1, true, 0.0f, 0.0f, 0.0f).channel, 0u);
}

TEST(AudioMixer, StartingAtTheEndIsFinishedWithoutASample) {
    audio_handler audio;
    audio.insert_wave(1, ramp_wave(1000));
    audio.play(1, true, 1.0f, 0.0f, 1.0f);
    std::vector<float> const out = mix(audio);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(audio.play(1, true, 1.0f, 0.0f, 0.0f).channel, 0u);
}

TEST(AudioMixer, LoopingWaveRepeatsFromItsStart) {
    audio_handler audio;
    audio.insert_wave(1, ramp_wave(100));
    play_result_t const handle = audio.play(1, /*one_shot=*/false, 1.0f, 0.0f, 0.0f);
    std::vector<float> const first = mix(audio);
    for (long k = 0; k < 1024; ++k) ASSERT_EQ(ramp_frame(first[2 * k]), k % 100 + 1) << k;
    EXPECT_EQ(audio.get_channel_position(handle), 24u);
    std::vector<float> const second = mix(audio);
    EXPECT_EQ(ramp_frame(second[0]), 25);

    // Switched to one-shot, it stops at its end instead of wrapping.
    audio.set_channel_one_shot(handle, true);
    std::vector<float> const third = mix(audio);
    EXPECT_EQ(ramp_frame(third[2 * 51]), 100);
    EXPECT_EQ(third[2 * 52], 0.0f);
}

struct pan_case_t {
    float pan;
    float left;   // share of the full gain
    float right;
};

TEST(AudioMixer, PanTakesGainFromTheOtherSide) {
    pan_case_t const cases[] = {{-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f},
                                {0.5f, 0.5f, 1.0f},  {-0.25f, 1.0f, 0.75f}, {3.0f, 0.0f, 1.0f}};
    for (pan_case_t const& c : cases) {
        SCOPED_TRACE(c.pan);
        audio_handler audio;
        audio.insert_wave(1, constant_wave(2048, 16000, 0, 1));
        audio.play(1, true, 1.0f, c.pan, 0.0f);
        std::vector<float> const out = mix(audio);
        EXPECT_FLOAT_EQ(out[0], 16000 * k_unit * c.left);
        EXPECT_FLOAT_EQ(out[1], 16000 * k_unit * c.right);
        EXPECT_FLOAT_EQ(out[2046], out[0]);
        EXPECT_FLOAT_EQ(out[2047], out[1]);
    }
}

TEST(AudioMixer, StereoWaveKeepsItsSides) {
    audio_handler audio;
    audio.insert_wave(1, constant_wave(2048, 1000, -2000, 2));
    audio.play(1, true, 1.0f, 0.0f, 0.0f);
    std::vector<float> const out = mix(audio);
    EXPECT_FLOAT_EQ(out[0], 1000 * k_unit);
    EXPECT_FLOAT_EQ(out[1], -2000 * k_unit);
    EXPECT_FLOAT_EQ(out[2047], -2000 * k_unit);
}

TEST(AudioMixer, VolumeGlidesToItsTargetOncePerBuffer) {
    audio_handler audio;
    audio.insert_wave(1, constant_wave(8192, 16000, 0, 1));
    play_result_t const handle = audio.play(1, true, 0.0f, 0.0f, 0.0f);

    // Silent: nothing is added, but the channel keeps its place in time.
    std::vector<float> const silent = mix(audio);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(audio.get_channel_position(handle), 1024u);

    audio.set_channel_volume_pan(handle, 1.0f, 0.0f);
    for (float const volume : {0.8f, 0.96f, 0.992f}) {
        SCOPED_TRACE(volume);
        std::vector<float> const out = mix(audio);
        float const gain = std::pow(volume, 2.7182817f);
        EXPECT_NEAR(out[0], 16000 * k_unit * gain, 1e-6);
        EXPECT_EQ(out[2047], out[0]);  // fixed for the whole buffer
    }
    EXPECT_EQ(audio.get_channel_position(handle), 4096u);
}

struct clamp_case_t {
    float limit;
    std::int16_t sample;
    int sounds;
    float expected;
};

TEST(AudioMixer, SumsAreClampedToTheOutputLimit) {
    clamp_case_t const cases[] = {
        {1.0f, 30000, 2, 1.0f},    {1.0f, -30000, 2, -1.0f},          {0.5f, 20000, 1, 0.5f},
        {0.5f, -20000, 3, -0.5f},  {0.5f, 10000, 1, 10000 * k_unit}, {NAN, 30000, 2, 1.0f},
    };
    for (clamp_case_t const& c : cases) {
        SCOPED_TRACE(c.limit);
        SCOPED_TRACE(c.sample);
        audio_handler audio;
        audio.set_output_limit(c.limit);
        audio.insert_wave(1, constant_wave(1024, c.sample, 0, 1));
        for (int i = 0; i < c.sounds; ++i) audio.play(1, true, 1.0f, 0.0f, 0.0f);
        std::vector<float> const out = mix(audio);
        EXPECT_FLOAT_EQ(out[0], c.expected);
        EXPECT_FLOAT_EQ(out[2047], c.expected);
    }
}

TEST(AudioMixer, StaleHandleLeavesAReusedSlotAlone) {
    audio_handler audio;
    audio.insert_wave(1, ramp_wave(4096));
    play_result_t const old = audio.play(1, true, 1.0f, 0.0f, 0.0f);
    audio.stop_channel(old);
    play_result_t const current = audio.play(1, true, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(current.channel, old.channel);

    EXPECT_FALSE(audio.is_current(old));
    EXPECT_TRUE(audio.is_current(current));
    EXPECT_FALSE(audio.is_current(play_result_t{}));
    audio.set_channel_volume_pan(old, 0.0f, 1.0f);
    audio.set_channel_one_shot(old, false);
    audio.stop_channel(old);

    std::vector<float> const out = mix(audio);
    EXPECT_EQ(ramp_frame(out[0]), 1);
    EXPECT_EQ(ramp_frame(out[1]), 1);
    EXPECT_EQ(audio.get_channel_position(current), 1024u);
    EXPECT_EQ(audio.get_channel_position(old), 0u);
}

// The game plays and stops from its worker while the audio thread mixes. A stopped slot is reused
// only once the audio thread is done with it: a short sound whose slot got the fields of a long one
// mid-mix would read past its samples (ASan), and ThreadSanitizer sees the unordered slot writes.
TEST(AudioMixer, PlayAndStopWhileTheAudioThreadMixes) {
    audio_handler audio;
    audio.insert_wave(1, ramp_wave(16));
    audio.insert_wave(2, ramp_wave(1 << 16));
    std::atomic<bool> done{false};
    std::thread audio_thread([&] {
        while (!done.load()) mix(audio, 256);
    });

    // A few sounds play at a time, each stopped a few plays after it started, so the audio thread is
    // always mixing slots that are about to be stopped and refilled.
    int started = 0;
    std::deque<play_result_t> playing;
    for (int i = 0; i < 20000; ++i) {
        play_result_t const handle = audio.play(i % 2 == 0 ? 1 : 2, /*one_shot=*/false, 1.0f, 0.0f, 0.0f);
        if (handle.started) {
            ++started;
            playing.push_back(handle);
        }
        if (playing.size() > 4 || (!playing.empty() && !handle.started)) {
            audio.stop_channel(playing.front());
            playing.pop_front();
        }
    }
    for (play_result_t const& handle : playing) audio.stop_channel(handle);
    done.store(true);
    audio_thread.join();
    EXPECT_GT(started, 0);

    // Every stop has landed: the next callback is silent and every slot can be claimed again.
    std::vector<float> const out = mix(audio);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    for (std::uint64_t i = 0; i < k_mixer_channels; ++i) ASSERT_TRUE(audio.play(1, true, 0.0f, 0.0f, 0.0f).started) << i;
}

// A streamed sound must sound exactly like its decoded copy, across buffers, a start in the middle
// and the wrap of a loop that ends inside a buffer.
TEST(AudioMixer, StreamedWaveMixesLikeItsDecodedCopy) {
    std::vector<std::uint8_t> const bytes = test::read_baked_sound("loop_wind");
    std::optional<wave_holder> decoded = kestel::ogg_decode_all_s16(bytes);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->channels, 2);

    auto decoder = std::make_unique<kestel::ogg_decoder>(std::vector<std::uint8_t>(bytes));
    wave_holder streamed;
    streamed.frame_count = decoder->total_frames();
    streamed.channels = static_cast<std::int32_t>(decoder->channels());
    streamed.sample_rate = static_cast<std::int32_t>(decoder->sample_rate());
    streamed.decoder = std::move(decoder);
    std::uint64_t const frames = streamed.frame_count;

    audio_handler with_decoded;
    audio_handler with_streamed;
    with_decoded.insert_wave(1, std::move(*decoded));
    with_streamed.insert_wave(1, std::move(streamed));
    with_decoded.play(1, false, 0.9f, 0.3f, 0.5f);
    with_streamed.play(1, false, 0.9f, 0.3f, 0.5f);

    std::uint64_t const buffers = frames / 2 / 1024 + 4;  // past the loop's wrap
    for (std::uint64_t b = 0; b < buffers; ++b) {
        std::vector<float> const expected = mix(with_decoded);
        std::vector<float> const actual = mix(with_streamed);
        ASSERT_EQ(actual, expected) << "buffer " << b;
    }
}

struct malformed_t {
    char const* name;
    wave_holder (*make)();
};

// The audio thread reads a registered wave without checks, so a malformed one never gets in.
TEST(AudioMixer, RefusesMalformedWaves) {
    malformed_t const cases[] = {
        {"three channels",
         [] {
             wave_holder w = constant_wave(10, 1, 1, 1);
             w.channels = 3;
             w.samples.resize(30);
             return w;
         }},
        {"fewer samples than frames",
         [] {
             wave_holder w = constant_wave(10, 1, 1, 2);
             w.frame_count = 11;
             return w;
         }},
        {"streamed without a decoder",
         [] {
             wave_holder w;
             w.frame_count = 100;
             w.channels = 1;
             return w;
         }},
    };
    test::LogCapture log;
    audio_handler audio;
    for (malformed_t const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(audio.insert_wave(1, c.make()), util::exception);
        EXPECT_EQ(audio.wave_frame_count(1), 0u);
    }
}

TEST(AudioMixer, EmptyWaveRegistersAndPlaysNothing) {
    audio_handler audio;
    EXPECT_TRUE(audio.insert_wave(4, wave_holder{}));
    EXPECT_FALSE(audio.insert_wave(4, ramp_wave(5)));  // the id is taken; the first wave stays
    EXPECT_EQ(audio.wave_frame_count(4), 0u);
    play_result_t const handle = audio.play(4, false, 1.0f, 0.0f, 0.5f);
    EXPECT_TRUE(handle.started);
    std::vector<float> const out = mix(audio);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

// The count of mixed frames places a recording of the output against the game: every callback adds
// the frames it filled, silent ones included, whether or not a channel plays.
TEST(AudioMixer, CountsEveryFrameItFills) {
    audio_handler audio;
    EXPECT_EQ(audio.mixed_frames(), 0u);
    mix(audio, 1024);  // nothing playing
    EXPECT_EQ(audio.mixed_frames(), 1024u);
    audio.insert_wave(1, ramp_wave(100));
    audio.play(1, /*one_shot=*/true, 1.0f, 0.0f, 0.0f);
    mix(audio, 300);  // the sound ends inside this buffer
    mix(audio, 0);
    mix(audio, 17);
    EXPECT_EQ(audio.mixed_frames(), 1024u + 300u + 17u);
    std::vector<float> half(7, 0.0f);  // a buffer of 3.5 frames fills 3
    mix_channels(&audio.state(), reinterpret_cast<std::uint8_t*>(half.data()),
                 static_cast<int>(half.size() * sizeof(float)));
    EXPECT_EQ(audio.mixed_frames(), 1024u + 300u + 17u + 3u);
}

}  // namespace

namespace {

// The device path end to end, on SDL's dummy driver (the tests' SDL_AUDIODRIVER): the device's
// callback mixes a playing channel, and the handler closes the device on its way out.
TEST(AudioHandler, DeviceCallbackMixesAndTheHandlerClosesIt) {
    test::LogCapture log;
    {
        audio_handler audio;
        audio.engine_initialize();
        if (!audio.device_open()) GTEST_SKIP() << "no audio device, not even the dummy one";
        EXPECT_TRUE(audio.initialized());
        EXPECT_TRUE(audio.running());
        EXPECT_EQ(audio.obtained_rate(), k_output_rate);

        audio.insert_wave(1, ramp_wave(1000));
        play_result_t const handle = audio.play(1, /*one_shot=*/false, 1.0f, 0.0f, 0.0f);
        // The dummy driver calls back on its own thread at about the real rate; a generous deadline
        // only keeps a broken device path from hanging the suite.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (audio.get_channel_position(handle) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_NE(audio.get_channel_position(handle), 0u);

        audio.pause_device();
        EXPECT_FALSE(audio.running());
        audio.resume_device();
        EXPECT_TRUE(audio.running());
    }
    EXPECT_EQ(log.lines_with("Killing audio_handler...").size(), 1u);
    EXPECT_EQ(log.lines_with("Killed audio_handler!").size(), 1u);
}

}  // namespace
