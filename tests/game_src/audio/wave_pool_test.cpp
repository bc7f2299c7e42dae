#include "game_src/audio/wave_pool.h"

#include <gtest/gtest.h>

#include "kestel_src/audio_handler.h"

namespace {

using kestel::audio::audio_handler;
using kestel::audio::wave_holder;

wave_holder silent_wave(std::uint64_t frames, int channels) {
    wave_holder w;
    w.samples.assign(frames * static_cast<std::uint64_t>(channels), 0);
    w.frame_count = frames;
    w.channels = channels;
    w.sample_rate = kestel::audio::k_output_rate;
    return w;
}

TEST(WavePool, InsertHandsTheWaveToTheMixer) {
    audio_handler audio;
    game::ns_audio::WavePool pool;
    wave_holder wave = silent_wave(300, 2);
    std::uint64_t const id = pool.Insert(audio, "sounds/menu_click0.ogg", std::move(wave));

    EXPECT_GE(id, 1000u);
    EXPECT_EQ(audio.wave_frame_count(id), 300u);
    EXPECT_TRUE(audio.play(id, true, 1.0f, 0.0f, 0.0f).started);
    EXPECT_EQ(pool.TotalBytes(), 300u * 2 * sizeof(std::int16_t));
    // The caller's holder is left empty.
    EXPECT_TRUE(wave.samples.empty());
    EXPECT_EQ(wave.frame_count, 0u);
}

TEST(WavePool, NamesStaySortedWithTheirIds) {
    audio_handler audio;
    game::ns_audio::WavePool pool;
    std::uint64_t const b = pool.Insert(audio, "b", silent_wave(1, 1));
    std::uint64_t const a = pool.Insert(audio, "a", silent_wave(1, 1));
    std::uint64_t const c = pool.Insert(audio, "c", silent_wave(1, 1));

    EXPECT_EQ(a, b + 1);  // one process-wide counter
    EXPECT_EQ(pool.Names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(pool.Ids(), (std::vector<std::uint64_t>{a, b, c}));
}

TEST(WavePool, SameNameAgainPointsAtTheNewWave) {
    audio_handler audio;
    game::ns_audio::WavePool pool;
    std::uint64_t const first = pool.Insert(audio, "x", silent_wave(100, 1));
    pool.Insert(audio, "w", silent_wave(1, 1));
    std::uint64_t const second = pool.Insert(audio, "x", silent_wave(50, 2));

    EXPECT_EQ(pool.Names(), (std::vector<std::string>{"w", "x"}));
    EXPECT_EQ(pool.Ids().back(), second);
    EXPECT_EQ(pool.TotalBytes(), (100u + 1u + 100u) * sizeof(std::int16_t));
    // The replaced wave stays registered in the mixer under its old id.
    EXPECT_EQ(audio.wave_frame_count(first), 100u);
    EXPECT_EQ(audio.wave_frame_count(second), 50u);
}

}  // namespace
