/*
 * Checks that misc::raw_compress and misc::raw_decompress undo each other, and that damaged
 * containers come back as an empty optional. A container is a 16-byte header followed by a PNG
 * whose pixels are the data, or the header alone for empty data. The helpers build headers and
 * PNGs by hand, so the expected layout does not depend on raw_compress. Refusals are told apart by
 * the log: bytes that are not a container stay silent, while a damaged container gives one
 * warning.
 */
#include "misc_src/raw_container.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

// Eight tag bytes, the checksum in four bytes and four zero bytes make 16 in total.
std::vector<unsigned char> header(std::uint32_t checksum) {
    std::vector<unsigned char> h = {'t', 'o', 'p', 'n', 'g', 'z', 'i', 'p'};
    // Shifting by 0, 8, 16 and 24 puts the low byte first on any host: 76500 = 0x00012AD4 becomes
    // D4 2A 01 00.
    for (int i = 0; i < 4; ++i)
        h.push_back(static_cast<unsigned char>(checksum >> (8 * i)));
    h.insert(h.end(), 4, 0);
    return h;
}

// The header is taken by value, so appending to it leaves the caller's vector alone.
std::vector<unsigned char> with_png(std::vector<unsigned char> h, std::vector<unsigned char> const& png) {
    h.insert(h.end(), png.begin(), png.end());
    return h;
}

// A PNG whose header claims `width` x `height`, with a valid header checksum and a tiny body: the
// reader must refuse it from the header alone.
std::vector<unsigned char> png_claiming(unsigned width, unsigned height) {
    std::vector<unsigned char> png;
    // Starting from a real 1 x 1 image keeps the signature and chunk structure valid, so only the
    // patched dimensions are false.
    EXPECT_EQ(lodepng::encode(png, std::vector<unsigned char>{7}, 1, 1, LCT_GREY, 8), 0u);
    // The PNG signature fills the first 8 bytes. From the chunk start, 4 length bytes and 4 type
    // bytes put the width at offset 8 and the height at 12.
    unsigned char* const ihdr = png.data() + 8;  // length, "IHDR", width, height, ...
    // PNG stores numbers high byte first, unlike the container's checksum: 100000 = 0x000186A0 is
    // written as 00 01 86 A0.
    for (int i = 0; i < 4; ++i) {
        ihdr[8 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        ihdr[12 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    // The CRC covers the dimensions, so it must be recomputed after the patch, or the image could
    // be refused for its CRC instead of its size.
    lodepng_chunk_generate_crc(ihdr);
    return png;
}

std::string bytes_0_to_255_twice() {
    std::string s;
    for (int i = 0; i < 512; ++i)
        s.push_back(static_cast<char>(i & 0xff));
    return s;
}

// The name becomes part of the test's name, so it must be unique in the suite and hold no blanks
// or punctuation.
struct round_trip_case_t {
    char const* name;
    std::string data;
};

void PrintTo(round_trip_case_t const& c, std::ostream* os) {
    *os << c.name;
}

class RawContainerRoundTrip : public ::testing::TestWithParam<round_trip_case_t> {};

TEST_P(RawContainerRoundTrip, GivesTheBytesBack) {
    std::string const& data = GetParam().data;
    std::vector<unsigned char> const container = misc::raw_compress(data);
    // This must stop the test on failure, because the memcmp below reads the first 8 bytes.
    ASSERT_GE(container.size(), 16u);
    EXPECT_EQ(std::memcmp(container.data(), "topngzip", 8), 0);
    // The capture starts after compression, so the silence checked at the end is that of
    // raw_decompress.
    test::LogCapture log;
    auto const back = misc::raw_decompress(container);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::string(back->begin(), back->end()), data);
    EXPECT_TRUE(log.text().empty()) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, RawContainerRoundTrip,
                         ::testing::Values(round_trip_case_t{"Empty", ""}, round_trip_case_t{"OneByte", "x"},
                                           round_trip_case_t{"KeyValueText",
                                                             "gfx_fps:60\nplayer_sport:ski\n"},
                                           round_trip_case_t{"EveryByteValue", bytes_0_to_255_twice()},
                                           round_trip_case_t{"LongRun", std::string(100000, 'a')}),
                         [](auto const& info) { return std::string(info.param.name); });

// PNG allows no image of zero width, so empty data has no image at all, and the bare header must
// decode to a present but empty vector.
TEST(RawContainer, EmptyDataIsExactlyTheHeader) {
    EXPECT_EQ(misc::raw_compress(""), header(0));
    auto const back = misc::raw_decompress(header(0));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->empty());
}

TEST(RawContainer, ChecksumIsTheByteSumLittleEndian) {
    // The sum needs more than 16 bits, and bytes of 0xff must count as 255: read as signed chars
    // they would add up to -300.
    std::string const data(300, '\xff');  // 300 * 255 = 76500 = 0x00012AD4
    std::vector<unsigned char> const container = misc::raw_compress(data);
    EXPECT_EQ(std::vector<unsigned char>(container.begin(), container.begin() + 16), header(76500));
}

TEST(RawContainer, ShortOrForeignBytesGiveNoneSilently) {
    test::LogCapture log;
    std::vector<unsigned char> fifteen = header(0);
    // One byte short of the smallest container.
    fifteen.pop_back();
    EXPECT_FALSE(misc::raw_decompress(fifteen).has_value());
    std::vector<unsigned char> foreign = misc::raw_compress("hello");
    foreign[0] = 'T';
    EXPECT_FALSE(misc::raw_decompress(foreign).has_value());
    EXPECT_TRUE(log.text().empty()) << log.text();
}

TEST(RawContainer, AlteredChecksumGivesNoneWithAWarning) {
    std::vector<unsigned char> container = misc::raw_compress("hello");
    // Byte 8 is the checksum's lowest: "hello" sums to 532 = 0x0214, and the flip makes it 533
    // while the image stays intact.
    container[8] ^= 1;
    test::LogCapture log;
    EXPECT_FALSE(misc::raw_decompress(container).has_value());
    EXPECT_EQ(log.lines_with("(w) Checksum error").size(), 1u) << log.text();
}

TEST(RawContainer, TheUnusedHeaderBytesAreNotExamined) {
    std::vector<unsigned char> container = misc::raw_compress("hello");
    container[13] = 0x5a;
    EXPECT_TRUE(misc::raw_decompress(container).has_value());
}

struct bad_png_case_t {
    char const* name;
    std::vector<unsigned char> container;
    char const* warning;
};

void PrintTo(bad_png_case_t const& c, std::ostream* os) {
    *os << c.name;
}

class RawContainerRefuses : public ::testing::TestWithParam<bad_png_case_t> {};

TEST_P(RawContainerRefuses, WithAWarning) {
    test::LogCapture log;
    EXPECT_FALSE(misc::raw_decompress(GetParam().container).has_value());
    EXPECT_EQ(log.lines_with(GetParam().warning).size(), 1u) << log.text();
}

std::vector<unsigned char> truncated_container() {
    std::vector<unsigned char> c = misc::raw_compress(std::string(1000, 'q'));
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 bytes of the
    // chunk before it.
    c.resize(c.size() - 20);
    return c;
}

std::vector<unsigned char> two_row_container() {
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, std::vector<unsigned char>{1, 2, 3, 4}, 2, 2, LCT_GREY, 8), 0u);
    // The checksum is right (1 + 2 + 3 + 4 = 10), so only the second row is left as a reason to
    // refuse.
    return with_png(header(10), png);
}

// header(7) matches the single pixel of png_claiming, which rules out the checksum as the cause.
// HugeImage claims PNG's largest dimension both ways, so the pixel count, near 2^62, would
// overflow 32-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawContainerRefuses,
    ::testing::Values(
        bad_png_case_t{"NotAPng", with_png(header(0), {1, 2, 3, 4, 5, 6, 7, 8, 9}), "lode png decoder error"},
        bad_png_case_t{"TruncatedPng", truncated_container(), "lode png decoder error"},
        bad_png_case_t{"TwoRows", two_row_container(), "topngzip image out of bounds"},
        bad_png_case_t{"TallSingleColumn", with_png(header(7), png_claiming(1, 100000)),
                       "topngzip image out of bounds"},
        bad_png_case_t{
            "RowWiderThanTheBound",
            with_png(header(7), png_claiming(static_cast<unsigned>(misc::raw_container_max_bytes) + 1, 1)),
            "topngzip image out of bounds"},
        bad_png_case_t{"HugeImage", with_png(header(7), png_claiming(0x7fffffffu, 0x7fffffffu)),
                       "topngzip image out of bounds"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(RawContainer, RowAtTheBoundPassesTheHeaderCheck) {
    // A claimed width of exactly the bound passes the header check and then fails on the tiny body:
    // the refusal above is the bound, not the decoder.
    test::LogCapture log;
    std::vector<unsigned char> const c =
        with_png(header(7), png_claiming(static_cast<unsigned>(misc::raw_container_max_bytes), 1));
    EXPECT_FALSE(misc::raw_decompress(c).has_value());
    EXPECT_TRUE(log.lines_with("out of bounds").empty()) << log.text();
    EXPECT_EQ(log.lines_with("lode png decoder error").size(), 1u) << log.text();
}

}  // namespace
