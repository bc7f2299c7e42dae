/*
 * Runs WavePool against a real audio_handler, so a registration can be checked on both sides: by
 * name, id and byte total in the pool, and by frame count or mixed output in the handler. Insert
 * is the call that changes the pool; Names, Ids, Find and TotalBytes read the result back. Ids
 * come from a counter that outlives each pool, so expected ids are worked out from ones the case
 * has already received. The last two cases keep using earlier state while many more waves arrive,
 * first from the mixer and then from a second thread.
 */
#include "game_src/audio/wave_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kestel_src/audio_handler.h"

namespace {

using kestel::audio::audio_handler;
using kestel::audio::wave_holder;

// The buffer holds frames times channels samples, so 300 stereo frames give 600 values;
// frame_count stays per channel.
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

    // Only a lower bound can be checked, because earlier cases in the same process may have drawn
    // ids already.
    EXPECT_GE(id, 1000u);
    EXPECT_EQ(audio.wave_frame_count(id), 300u);
    EXPECT_TRUE(audio.play(id, true, 1.0f, 0.0f, 0.0f).started);
    EXPECT_EQ(pool.TotalBytes(), 300u * 2 * sizeof(std::int16_t));
    // The caller's holder is left empty.
    EXPECT_TRUE(wave.samples.empty());
    // A defaulted move would copy this integer and leave 300 behind, so the zero shows that the
    // move resets it explicitly.
    EXPECT_EQ(wave.frame_count, 0u);
}

// Inserting b, a, c makes sorted order differ from insertion order, so ids left in insertion order
// would fail the check.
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
    // "x" sorts after "w", so its id is the last one; the entry must now carry the second
    // registration's id.
    EXPECT_EQ(pool.Ids().back(), second);
    // The last 100 is 50 frames of two channels. The sum is 201 samples or 402 bytes, so replacing
    // a name does not subtract the old wave.
    EXPECT_EQ(pool.TotalBytes(), (100u + 1u + 100u) * sizeof(std::int16_t));
    // The replaced wave stays registered in the mixer under its old id.
    EXPECT_EQ(audio.wave_frame_count(first), 100u);
    EXPECT_EQ(audio.wave_frame_count(second), 50u);
}

// Ids are given as offsets from the first id of the case: registration k takes first + k.
TEST(WavePool, IdsTable) {
    struct case_t {
        char const* text;
        std::vector<std::string> inserted;
        std::vector<std::string> names;
        std::vector<std::uint64_t> id_offsets;  // parallel to names
        std::vector<std::pair<std::string, std::optional<std::uint64_t>>> finds;
    };
    // In the four-song row, song_b takes offset 0, song 1, Song 2 and song_a 3. Sorting puts the
    // capital S first and the bare prefix "song" before "song_a", which gives the ids {2, 1, 3,
    // 0}.
    case_t const cases[] = {
        {"one wave", {"a"}, {"a"}, {0}, {{"a", 0}, {"b", std::nullopt}}},
        {"later name sorts first", {"b", "a"}, {"a", "b"}, {1, 0}, {{"a", 1}, {"b", 0}}},
        {"same name twice keeps the second", {"x", "x"}, {"x"}, {1}, {{"x", 1}}},
        {"byte-wise order, shorter first", {"song_b", "song", "Song", "song_a"},
         {"Song", "song", "song_a", "song_b"}, {2, 1, 3, 0}, {{"son", std::nullopt}, {"song_a", 3}}},
        {"re-registration in the middle", {"a", "b", "c", "b"}, {"a", "b", "c"}, {0, 3, 2}, {{"b", 3}}},
        {"empty name is a name", {"", "a"}, {"", "a"}, {0, 1}, {{"", 0}}},
    };
    for (case_t const& c : cases) {
        audio_handler audio;
        game::ns_audio::WavePool pool;
        std::optional<std::uint64_t> first;
        for (std::size_t k = 0; k < c.inserted.size(); ++k) {
            std::uint64_t const id = pool.Insert(audio, c.inserted[k], silent_wave(k + 1, 1));
            if (!first) first = id;
            // Offsets stay consecutive only while nothing else in the process draws an id during
            // the case.
            EXPECT_EQ(id, *first + k) << c.text;
        }
        std::vector<std::uint64_t> ids;
        for (std::uint64_t offset : c.id_offsets) ids.push_back(*first + offset);
        EXPECT_EQ(pool.Names(), c.names) << c.text;
        EXPECT_EQ(pool.Ids(), ids) << c.text;
        for (auto const& [name, offset] : c.finds) {
            std::optional<std::uint64_t> const expected =
                offset ? std::optional<std::uint64_t>(*first + *offset) : std::nullopt;
            EXPECT_EQ(pool.Find(name), expected) << c.text << " find " << name;
        }
        // Every registration adds its size, the replaced ones too: 1 + 2 + ... frames of one channel.
        std::uint64_t const n = c.inserted.size();
        EXPECT_EQ(pool.TotalBytes(), n * (n + 1) / 2 * sizeof(std::int16_t)) << c.text;
    }
}

// A wave that plays stays where the mixer reads it while later waves register.
TEST(WavePool, PlayingWaveStaysInPlaceWhileOthersRegister) {
    audio_handler audio;
    game::ns_audio::WavePool pool;
    wave_holder tone;
    tone.samples.assign(2048, 16384);
    tone.frame_count = 2048;
    tone.channels = 1;
    tone.sample_rate = kestel::audio::k_output_rate;
    std::uint64_t const id = pool.Insert(audio, "tone", std::move(tone));
    ASSERT_TRUE(audio.play(id, false, 1.0f, 0.0f, 0.0f).started);
    // These registrations fall between play and the first mix, so storage that moved the tone's
    // samples while growing would be caught below.
    for (int i = 0; i < 300; ++i) pool.Insert(audio, "filler" + std::to_string(i), silent_wave(64, 2));

    // 512 frames are a quarter of the tone's 2048, so the block ends well before the tone does.
    std::vector<float> out(512 * kestel::audio::k_output_channels);
    kestel::audio::mix_channels(&audio.state(), reinterpret_cast<std::uint8_t*>(out.data()),
                                static_cast<int>(out.size() * sizeof(float)));
    for (float v : out) ASSERT_NEAR(v, 16384.0f / 32767.0f, 1e-4f);
}

// The loaders register on the worker while lookups may come from another game thread.
TEST(WavePool, RegistrationDoesNotDisturbLookupsOnAnotherThread) {
    audio_handler audio;
    game::ns_audio::WavePool pool;
    constexpr int kWaves = 600;
    std::atomic<bool> done{false};
    std::size_t found = 0;
    std::thread reader([&] {
        while (!done.load()) {
            std::vector<std::string> const names = pool.Names();
            std::vector<std::uint64_t> const ids = pool.Ids();
            // "w0" is registered last, so this may never succeed before the loop ends; the count
            // is therefore not asserted.
            if (pool.Find("w0")) ++found;
            // Names and Ids are separate calls and a registration can land between them, so each
            // size is checked against the limit and not against the other.
            EXPECT_LE(names.size(), static_cast<std::size_t>(kWaves) + 1);
            EXPECT_LE(ids.size(), static_cast<std::size_t>(kWaves) + 1);
        }
    });
    // From w600 down to w100, each new name sorts before all the earlier ones.
    for (int i = 0; i < kWaves; ++i) pool.Insert(audio, "w" + std::to_string(kWaves - i), silent_wave(8, 1));
    pool.Insert(audio, "w0", silent_wave(8, 1));
    // The reader loops until it sees this flag, so it has to be set before the join.
    done.store(true);
    reader.join();
    EXPECT_EQ(pool.Names().size(), static_cast<std::size_t>(kWaves) + 1);
    EXPECT_TRUE(pool.Find("w0").has_value());
    (void)found;
}

}  // namespace
