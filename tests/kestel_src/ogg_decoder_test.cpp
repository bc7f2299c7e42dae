#include "kestel_src/ogg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kestel_src/audio_handler.h"
#include "kestel_src/sound_files.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using kestel::ogg_decode_all_s16;
using kestel::ogg_decoder;
using kestel::audio::k_output_rate;
using kestel::audio::wave_holder;

wave_holder decode_all(std::vector<std::uint8_t> bytes) {
    std::optional<wave_holder> wave = ogg_decode_all_s16(std::move(bytes));
    EXPECT_TRUE(wave.has_value());
    return wave ? std::move(*wave) : wave_holder{};
}

// The window after fill_window(start, count) must hold exactly these samples of a whole decode;
// frames past the end of the whole decode are silence.
void expect_window(ogg_decoder& decoder, wave_holder const& whole, std::uint64_t start, std::uint64_t count) {
    decoder.fill_window(start, count);
    ASSERT_EQ(decoder.window_start(), start);
    ASSERT_EQ(decoder.window_frames(), count);
    auto const ch = static_cast<std::uint64_t>(whole.channels);
    std::int16_t const* window = decoder.window_samples();
    for (std::uint64_t i = 0; i < count * ch; ++i) {
        std::uint64_t const at = start * ch + i;
        std::int16_t const expected = at < whole.samples.size() ? whole.samples[at] : 0;
        if (window[i] != expected) {
            FAIL() << "window (" << start << ", " << count << ") differs at frame " << start + i / ch
                   << " channel " << i % ch << ": " << window[i] << " instead of " << expected;
        }
    }
}

// Frequency of a sine from its rising zero crossings (first channel).
double measured_hz(wave_holder const& wave) {
    auto const ch = static_cast<std::size_t>(wave.channels);
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = 1; i < wave.frame_count; ++i) {
        if (wave.samples[(i - 1) * ch] < 0 && wave.samples[i * ch] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * double(wave.sample_rate) / double(last - first);
}

struct shipped_t {
    char const* name;
    int channels;
    double seconds;
};

void PrintTo(shipped_t const& s, std::ostream* os) { *os << s.name; }

class ShippedSound : public ::testing::TestWithParam<shipped_t> {};

TEST_P(ShippedSound, DecodesWholeAtTheOutputRate) {
    shipped_t const& s = GetParam();
    std::vector<std::uint8_t> const bytes = test::read_baked_sound(s.name);
    wave_holder const wave = decode_all(bytes);

    EXPECT_EQ(wave.channels, s.channels);
    EXPECT_EQ(wave.sample_rate, k_output_rate);
    // Exact lengths matter: a loop with a frame too many or too few clicks at its seam.
    EXPECT_EQ(wave.frame_count, static_cast<std::uint64_t>(std::lround(s.seconds * k_output_rate)));
    EXPECT_EQ(wave.samples.size(), wave.frame_count * static_cast<std::uint64_t>(s.channels));
    EXPECT_EQ(wave.decoder, nullptr);

    // Audible, and with headroom left below full scale.
    int peak = 0;
    for (std::int16_t v : wave.samples) peak = std::max(peak, std::abs(int{v}));
    EXPECT_GT(peak, 32767 / 10);
    EXPECT_LT(peak, 32767 * 95 / 100);

    // A streamed decoder states the same shape.
    ogg_decoder streamed{std::vector<std::uint8_t>(bytes)};
    EXPECT_EQ(streamed.total_frames(), wave.frame_count);
    EXPECT_EQ(streamed.channels(), static_cast<std::uint64_t>(s.channels));
    EXPECT_EQ(streamed.sample_rate(), std::uint64_t{k_output_rate});
    EXPECT_EQ(streamed.source_rate(), std::uint64_t{k_output_rate});
}

INSTANTIATE_TEST_SUITE_P(OggDecoder, ShippedSound,
                         ::testing::Values(shipped_t{"loop_skiing_normal", 1, 2.0}, shipped_t{"loop_wind", 2, 12.0},
                                           shipped_t{"player_landed_soft", 1, 0.4}, shipped_t{"menu_click0", 1, 0.05},
                                           shipped_t{"inventoryitem_collected", 2, 1.0}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(OggDecoder, StreamedWindowsMatchTheWholeDecode) {
    std::vector<std::uint8_t> const bytes = test::read_baked_sound("loop_wind");
    wave_holder const whole = decode_all(bytes);
    ASSERT_EQ(whole.channels, 2);
    ogg_decoder decoder{std::vector<std::uint8_t>(bytes)};

    // The mixer's pattern: one device buffer after another, the last one cut at the end.
    for (std::uint64_t start = 0; start < whole.frame_count; start += 1024) {
        expect_window(decoder, whole, start, std::min<std::uint64_t>(1024, whole.frame_count - start));
    }
    // Jumps: back to the start after a later window, into the middle, single frames, the last frame.
    expect_window(decoder, whole, 1024, 1024);
    expect_window(decoder, whole, 0, 1024);
    expect_window(decoder, whole, 300001, 777);
    expect_window(decoder, whole, 5, 1);
    expect_window(decoder, whole, whole.frame_count - 1, 1);
}

// A streamed sound that has not played holds its file, not libvorbis's decoding state; its first
// play opens the state on the playing thread, and several threads asking at once open it once.
TEST(OggDecoder, DecodingStateOpensOnTheFirstPlayOnly) {
    std::vector<std::uint8_t> const bytes = test::read_baked_sound("church_bells");
    wave_holder const whole = decode_all(bytes);
    kestel::audio::audio_handler audio;
    auto decoder = std::make_unique<ogg_decoder>(std::vector<std::uint8_t>(bytes));
    ogg_decoder& streamed = *decoder;
    EXPECT_FALSE(streamed.stream_open());
    EXPECT_EQ(streamed.total_frames(), whole.frame_count);
    ASSERT_TRUE(audio.insert_wave(1, kestel::ogg_streamed_wave(std::move(decoder))));
    EXPECT_FALSE(streamed.stream_open()) << "registering must not open it";

    std::vector<std::thread> players;
    for (int i = 0; i < 4; ++i)
        players.emplace_back([&] { audio.play(1, true, 0.5f, 0.0f, 0.0f); });
    for (std::thread& t : players)
        t.join();
    EXPECT_TRUE(streamed.stream_open());
    for (std::uint64_t start = 0; start < 8 * 1024; start += 1024)
        expect_window(streamed, whole, start, 1024);
    expect_window(streamed, whole, whole.frame_count / 2, 1000);
}

// A stereo file mixed down delivers the mean of its two sides, truncated toward zero, in every
// window; a mono file, a file at another rate and a decoder already read from are left as they are.
TEST(OggDecoder, MixedDownWindowsAreTheMeanOfBothSides) {
    std::vector<std::uint8_t> const bytes = test::encode_sine(k_output_rate, 2, 440.0, 1.0);
    wave_holder const stereo = decode_all(bytes);
    ASSERT_EQ(stereo.channels, 2);
    wave_holder mono;
    mono.channels = 1;
    mono.frame_count = stereo.frame_count;
    for (std::uint64_t i = 0; i < stereo.frame_count; ++i)
        mono.samples.push_back(
            static_cast<std::int16_t>((stereo.samples[2 * i] + stereo.samples[2 * i + 1]) / 2));
    ASSERT_NE(mono.samples[5], stereo.samples[10]);

    ogg_decoder decoder{std::vector<std::uint8_t>(bytes)};
    ASSERT_TRUE(decoder.mix_down_to_one_channel());
    EXPECT_EQ(decoder.channels(), 1u);
    EXPECT_EQ(decoder.total_frames(), stereo.frame_count);
    for (std::uint64_t start = 0; start < stereo.frame_count; start += 1024)
        expect_window(decoder, mono, start, std::min<std::uint64_t>(1024, stereo.frame_count - start));
    expect_window(decoder, mono, 777, 333);

    ogg_decoder read{std::vector<std::uint8_t>(bytes)};
    read.fill_window(0, 16);
    EXPECT_FALSE(read.mix_down_to_one_channel());
    EXPECT_EQ(read.channels(), 2u);
    ogg_decoder one{test::encode_sine(k_output_rate, 1, 440.0, 0.2)};
    EXPECT_FALSE(one.mix_down_to_one_channel());
    ogg_decoder other_rate{test::encode_sine(44100, 2, 440.0, 0.2)};
    EXPECT_FALSE(other_rate.mix_down_to_one_channel());
    EXPECT_EQ(other_rate.channels(), 2u);
}

TEST(OggDecoder, FramesPastTheEndAreSilenceNotStaleSamples) {
    std::vector<std::uint8_t> const bytes = test::read_baked_sound("menu_click0");
    wave_holder const whole = decode_all(bytes);
    ogg_decoder decoder{std::vector<std::uint8_t>(bytes)};

    // A first window full of sound, so stale samples would show in the next one.
    decoder.fill_window(0, 1024);
    ASSERT_TRUE(std::any_of(decoder.window_samples(), decoder.window_samples() + 1024, [](auto v) { return v != 0; }));

    expect_window(decoder, whole, whole.frame_count - 100, 1024);
    expect_window(decoder, whole, 0, 1024);
    expect_window(decoder, whole, whole.frame_count + 10, 512);
}

struct rate_case_t {
    int rate;
    int channels;
};

void PrintTo(rate_case_t const& c, std::ostream* os) { *os << c.rate << " Hz, " << c.channels << " channels"; }

class OggResampling : public ::testing::TestWithParam<rate_case_t> {};

TEST_P(OggResampling, FileAtAnotherRatePlaysAtItsPitch) {
    rate_case_t const& c = GetParam();
    constexpr double hz = 500.0;
    constexpr double seconds = 0.5;
    std::vector<std::uint8_t> const bytes = test::encode_sine(c.rate, c.channels, hz, seconds);
    auto const source_frames = static_cast<std::uint64_t>(seconds * c.rate);

    wave_holder const whole = decode_all(bytes);
    EXPECT_EQ(whole.channels, c.channels);
    EXPECT_EQ(whole.sample_rate, k_output_rate);
    std::uint64_t const expected_frames = (source_frames * k_output_rate + c.rate - 1) / c.rate;
    EXPECT_EQ(whole.frame_count, expected_frames);
    // Played one to one at the output rate, an unresampled 44100 Hz file would sound at 544 Hz.
    EXPECT_NEAR(measured_hz(whole), hz, 1.0);

    ogg_decoder decoder{std::vector<std::uint8_t>(bytes)};
    EXPECT_EQ(decoder.source_rate(), static_cast<std::uint64_t>(c.rate));
    EXPECT_EQ(decoder.sample_rate(), std::uint64_t{k_output_rate});
    EXPECT_EQ(decoder.total_frames(), expected_frames);
    for (std::uint64_t start = 0; start < expected_frames; start += 1024) {
        expect_window(decoder, whole, start, std::min<std::uint64_t>(1024, expected_frames - start));
    }
    expect_window(decoder, whole, 7777, 1000);
    expect_window(decoder, whole, 0, 1024);
    expect_window(decoder, whole, expected_frames - 3, 1024);
}

INSTANTIATE_TEST_SUITE_P(OggDecoder, OggResampling,
                         ::testing::Values(rate_case_t{22050, 1}, rate_case_t{32000, 1}, rate_case_t{44100, 2},
                                           rate_case_t{96000, 1}),
                         [](auto const& info) {
                             return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.channels) + "ch";
                         });

TEST(OggDecoder, IdenticalStereoChannelsBecomeOneChannel) {
    wave_holder const wave = decode_all(test::encode_sine(k_output_rate, 2, 440.0, 0.25, /*identical=*/true));
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.frame_count, std::uint64_t{k_output_rate / 4});
    EXPECT_EQ(wave.samples.size(), wave.frame_count);
}

struct bad_file_t {
    char const* name;
    std::vector<std::uint8_t> bytes;
    char const* expected_text;
};

TEST(OggDecoder, RefusesFilesItCannotPlay) {
    std::string const text = "this is not an ogg vorbis stream";
    std::vector<std::uint8_t> const real = test::read_baked_sound("menu_click0");
    bad_file_t const cases[] = {
        {"empty", {}, "ogg vorbis open error"},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end()), "ogg vorbis open error"},
        {"first page only", std::vector<std::uint8_t>(real.begin(), real.begin() + 58),
         "ogg vorbis open error"},
        {"three channels", test::encode_sine(k_output_rate, 3, 440.0, 0.1),
         "the mixer plays 1 or 2 channels"},
    };
    test::LogCapture log;
    for (bad_file_t const& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool whole : {false, true}) {
            try {
                if (whole) {
                    ogg_decode_all_s16(c.bytes);
                } else {
                    ogg_decoder decoder{std::vector<std::uint8_t>(c.bytes)};
                }
                ADD_FAILURE() << "no exception";
            } catch (util::exception const& e) {
                EXPECT_NE(std::string(e.what()).find(c.expected_text), std::string::npos) << e.what();
            }
        }
    }
}

TEST(OggDecoder, TruncatedFileGivesTheAudioThatIsThere) {
    std::vector<std::uint8_t> const bytes = test::read_baked_sound("loop_skiing_normal");
    wave_holder const whole = decode_all(bytes);
    std::vector<std::uint8_t> const half(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));

    wave_holder const cut = decode_all(half);
    EXPECT_GT(cut.frame_count, 0u);
    EXPECT_LT(cut.frame_count, whole.frame_count);
    ASSERT_EQ(cut.channels, whole.channels);
    EXPECT_TRUE(std::equal(cut.samples.begin(), cut.samples.end(), whole.samples.begin()));

    // Streaming states the shorter length too and reads silence past it.
    ogg_decoder decoder{std::vector<std::uint8_t>(half)};
    EXPECT_EQ(decoder.total_frames(), cut.frame_count);
    expect_window(decoder, cut, cut.frame_count - 10, 1024);
}

// Where each Ogg page of a file starts.
std::vector<std::size_t> ogg_pages(std::vector<std::uint8_t> const& file) {
    std::vector<std::size_t> pages;
    for (std::size_t at = 0; at + 27 <= file.size() && std::memcmp(&file[at], "OggS", 4) == 0;) {
        pages.push_back(at);
        std::size_t const segments = file[at + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += file[at + 27 + i];
        at += 27 + segments + body;
    }
    return pages;
}

// Recomputes the checksum of the page at `at` (CRC-32, polynomial 0x04c11db7, MSB first, over the
// page with its checksum field zero), so that a change inside the page is read, not dropped.
void reseal_page(std::vector<std::uint8_t>& file, std::size_t at) {
    std::size_t const segments = file[at + 26];
    std::size_t end = at + 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        end += file[at + 27 + i];
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(at + 22),
              file.begin() + static_cast<std::ptrdiff_t>(at + 26), 0);
    std::uint32_t crc = 0;
    for (std::size_t i = at; i < end; ++i) {
        crc ^= std::uint32_t{file[i]} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        file[at + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Writes a little-endian 32-bit value at `at` and reseals the page holding it.
void patch_u32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    std::vector<std::size_t> const pages = ogg_pages(file);
    reseal_page(file, *std::prev(std::upper_bound(pages.begin(), pages.end(), at)));
}

// Damaged data after intact headers: every read either decodes or throws the platform's exception;
// nothing crashes, hangs or reads outside the file.
TEST(OggDecoder, DamagedDataNeverCrashes) {
    std::vector<std::uint8_t> const bytes = test::read_baked_sound("inventoryitem_collected");
    test::LogCapture log;
    int decoded = 0;
    for (std::size_t variant = 0; variant < 24; ++variant) {
        std::vector<std::uint8_t> damaged = bytes;
        // A deterministic scatter of flipped bytes; the first variants spare the headers' pages (the
        // first two: identification, then comments and codebooks).
        std::size_t const from = variant < 16 ? ogg_pages(bytes).at(2) : 0;
        for (std::size_t i = from + variant * 37; i < damaged.size(); i += 401 + variant * 13) {
            damaged[i] ^= static_cast<std::uint8_t>(0x5a + variant);
        }
        try {
            wave_holder const wave = decode_all(damaged);
            EXPECT_EQ(wave.samples.size(), wave.frame_count * static_cast<std::uint64_t>(wave.channels));
            ogg_decoder decoder{std::move(damaged)};
            for (std::uint64_t start = 0; start < decoder.total_frames(); start += 1024) decoder.fill_window(start, 1024);
            decoder.fill_window(0, 1024);
            ++decoded;
        } catch (util::exception const&) {
        }
    }
    // Damage in the audio pages leaves a decodable stream: pages whose checksum fails are dropped.
    EXPECT_GT(decoded, 0);
}

// The comment header's lengths and count are read from the file: each is checked against the
// packet before anything is allocated or copied for it (stb_vorbis allocated length + 1 bytes, which
// wraps to 0 for 2^32 - 1, then copied the length into them).
TEST(OggDecoder, CommentHeaderLengthsAreChecked) {
    std::vector<std::uint8_t> const real = test::read_baked_sound("menu_click0");
    // The comment packet: type 3, "vorbis", vendor length and vendor, comment count, then each
    // comment's length and text. The baked sounds carry one comment.
    std::string_view const magic("\x03vorbis", 7);
    auto const packet = std::search(real.begin(), real.end(), magic.begin(), magic.end());
    ASSERT_NE(packet, real.end());
    std::size_t const vendor_at = static_cast<std::size_t>(packet - real.begin()) + 7;
    std::uint32_t vendor_length = 0;
    std::memcpy(&vendor_length, &real[vendor_at], 4);
    std::size_t const count_at = vendor_at + 4 + vendor_length;
    ASSERT_EQ(real[count_at], 1);
    struct case_t {
        char const* name;
        std::size_t at;
        std::uint32_t value;
    };
    case_t const cases[] = {
        {"vendor length 2^32 - 1", vendor_at, 0xffffffffu},
        {"vendor length past the packet", vendor_at, 5000},
        {"comment count 2^31 - 1", count_at, 0x7fffffffu},
        {"comment count 2^32 - 1", count_at, 0xffffffffu},
        {"comment length 2^32 - 1", count_at + 4, 0xffffffffu},
        {"comment length past the packet", count_at + 4, 5000},
    };
    test::LogCapture log;
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> damaged = real;
        patch_u32(damaged, c.at, c.value);
        EXPECT_THROW(ogg_decode_all_s16(damaged), util::exception);
        EXPECT_THROW(ogg_decoder{std::move(damaged)}, util::exception);
    }
}

// Adds `frames` to the granule position (the frame count at the page's end) of the page at `at`.
void shift_granule(std::vector<std::uint8_t>& file, std::size_t at, std::int64_t frames) {
    std::int64_t granule = 0;
    std::memcpy(&granule, &file[at + 6], 8);
    granule += frames;
    std::memcpy(&file[at + 6], &granule, 8);
    reseal_page(file, at);
}

// Damaged pages: streamed playback reads silence where the data fails and finds the stream again
// after it, whatever order the mixer asks for windows in; nothing aborts or hangs. (stb_vorbis's seek
// loops for ever on the positions of the last case, and has an assertion for others.)
TEST(OggDecoder, DamagedPagesStreamAsSilence) {
    std::vector<std::uint8_t> const real = test::read_baked_sound("loop_skiing_normal");
    wave_holder const whole = decode_all(real);
    std::vector<std::size_t> const pages = ogg_pages(real);
    ASSERT_EQ(pages.size(), 7u);  // identification, comments and codebooks, five of audio
    std::size_t const middle = pages[3];
    std::size_t const last = pages[6];
    struct case_t {
        char const* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    case_t const cases[] = {
        {"checksum wrong", [&](auto& f) { f[middle + 22] ^= 0x5a; }},
        {"granule position 2^32 - 1", [&](auto& f) { shift_granule(f, middle, 0xffffffffll); }},
        {"granule position negative", [&](auto& f) { shift_granule(f, middle, -(1ll << 62)); }},
        {"granule position back to 0", [&](auto& f) { shift_granule(f, middle, -44736); }},
        {"page sequence number skips", [&](auto& f) { patch_u32(f, middle + 18, 1000); }},
        {"audio packet garbled",
         [&](auto& f) { patch_u32(f, middle + 27 + f[middle + 26] + 10, 0xdeadbeefu); }},
        {"last page's granule position 0", [&](auto& f) { shift_granule(f, last, -96000); }},
        {"a middle and the last page far past the audio",
         [&](auto& f) {
             shift_granule(f, middle, 78ll << 24);
             shift_granule(f, last, 88ll << 24);
         }},
    };
    test::LogCapture log;
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> damaged = real;
        c.damage(damaged);
        ogg_decoder decoder{std::vector<std::uint8_t>(damaged)};
        ASSERT_EQ(decoder.channels(), 1u);
        // The first window lies before the damage.
        expect_window(decoder, whole, 0, 1024);
        for (std::uint64_t start = 1024; start < whole.frame_count + 4096; start += 1024) {
            decoder.fill_window(start, 1024);
            ASSERT_EQ(decoder.window_frames(), 1024u);
        }
        for (std::uint64_t start :
             {whole.frame_count / 2, std::uint64_t{5}, whole.frame_count - 3, std::uint64_t{1} << 31}) {
            decoder.fill_window(start, 1024);
        }
        expect_window(decoder, whole, 0, 1024);
        // Whole, the file decodes or is refused as too long.
        try {
            std::optional<wave_holder> const decoded = ogg_decode_all_s16(damaged);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->samples.size(),
                      decoded->frame_count * static_cast<std::uint64_t>(decoded->channels));
        } catch (util::exception const& e) {
            EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
