/*
 * Checks the PNG and JPEG loaders with images encoded on the spot by LodePNG and stb_image_write.
 * The helpers make a valid file and then patch or extend its headers, so that a single declared
 * size, table or chunk length is wrong. Three kinds of outcome are told apart: decoded pixels, an
 * empty 0 x 0 image, and a util::exception. load_png_grey_u8 returns the empty image for data that
 * cannot be decoded, but throws like the other loaders when the declared size is too large.
 */
#include "misc_src/png_io.h"

#include <gtest/gtest.h>
#include <lodepng.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <span>
#include <string_view>
#include <string>

#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

// The type and depth describe the pixels passed in, which must hold h rows of w pixels in that
// format. A failed encode is recorded but does not stop the caller.
std::vector<unsigned char> encode(std::vector<unsigned char> const& pixels, unsigned w, unsigned h,
                                  LodePNGColorType type, unsigned depth) {
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, pixels, w, h, type, depth), 0u);
    return png;
}

TEST(LoadPngRgbaF, SixteenBitChannelsBecomeUnitFloatsRowByRow) {
    // 2 x 3 pixels, 16-bit RGBA, high byte first. Pixel (x, y) has red = x, green = y (as 0 or full),
    // blue = 0x8000, alpha full.
    std::vector<unsigned char> pixels;
    // y is the outer loop, so the bytes are laid down row by row. Unequal sides and different red
    // and green patterns make swapped axes show up in the lookups below.
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 2; ++x)
            for (unsigned v : {x ? 0xffffu : 0u, y == 2 ? 0xffffu : 0u, 0x8000u, 0xffffu}) {
                pixels.push_back(static_cast<unsigned char>(v >> 8));
                pixels.push_back(static_cast<unsigned char>(v & 0xff));
            }
    math::marray<math::Vec4<float>> const image = misc::load_png_rgba_f(encode(pixels, 2, 3, LCT_RGBA, 16));
    ASSERT_EQ(image.size(), (math::marray_size_t{2, 3}));
    ASSERT_EQ(image.data().size(), 6u);
    // 0x8000 is 32768, and dividing by the 16-bit maximum 65535 maps full scale to exactly 1.
    EXPECT_EQ(image(0, 0), (math::Vec4<float>{0.0f, 0.0f, 32768.0f / 65535.0f, 1.0f}));
    EXPECT_EQ(image(1, 0).x, 1.0f);
    EXPECT_EQ(image(0, 2).y, 1.0f);
    EXPECT_EQ(image(1, 1).y, 0.0f);
}

TEST(LoadPngRgbaF, EightBitGreyIsWidenedToRgba) {
    math::marray<math::Vec4<float>> const image = misc::load_png_rgba_f(encode({0, 255}, 2, 1, LCT_GREY, 8));
    // The grey value is repeated in red, green and blue, and alpha becomes 1 because the source
    // has none.
    EXPECT_EQ(image(0, 0), (math::Vec4<float>{0, 0, 0, 1}));
    EXPECT_EQ(image(1, 0), (math::Vec4<float>{1, 1, 1, 1}));
}

TEST(LoadPngRgbaF, UndecodableBytesAreAnAssertionWithTheDecodersText) {
    test::LogCapture log;
    try {
        misc::load_png_rgba_f({1, 2, 3, 4});
        FAIL();
    } catch (util::exception const& e) {
        std::string const what = e.what();
        EXPECT_NE(what.find("error == 0"), std::string::npos) << what;
        EXPECT_NE(what.find("lode png decoder error"), std::string::npos) << what;
    }
}

TEST(LoadPngGreyU8, DecodesOneChannelRowByRow) {
    std::vector<unsigned char> const grey = {10, 20, 30, 40, 50, 60};
    math::marray<unsigned char> const image =
        misc::load_png_grey_u8_or_throw(encode(grey, 3, 2, LCT_GREY, 8));
    ASSERT_EQ(image.size(), (math::marray_size_t{3, 2}));
    EXPECT_EQ(image.data(), grey);
    // With a width of 3, pixel (0, 1) is element 1 * 3 + 0 = 3 of the data, which is 40.
    EXPECT_EQ(image(0, 1), 40);
}

TEST(LoadPngGreyU8, UndecodableBytesThrowOrGiveAnEmptyImage) {
    EXPECT_THROW(misc::load_png_grey_u8_or_throw({1, 2, 3}), util::exception);
    EXPECT_THROW(misc::load_png_grey_u8_or_throw({}), util::exception);
    // The same kind of bytes that makes the other function throw gives an empty image here, so
    // callers of this one must check for emptiness.
    math::marray<unsigned char> const empty = misc::load_png_grey_u8({1, 2, 3});
    EXPECT_EQ(empty.size(), (math::marray_size_t{0, 0}));
    EXPECT_TRUE(empty.empty());
}

std::vector<unsigned char> encode_jpeg(int w, int h) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> jpeg;
    // stb_image_write may deliver the file in several pieces, so each call appends to the vector
    // passed as context.
    auto const append = [](void* out, void* data, int size) {
        auto const* b = static_cast<unsigned char const*>(data);
        static_cast<std::vector<unsigned char>*>(out)->insert(
            static_cast<std::vector<unsigned char>*>(out)->end(), b, b + size);
    };
    EXPECT_NE(stbi_write_jpg_to_func(append, &jpeg, w, h, 1, pixels.data(), 90), 0);
    return jpeg;
}

// Where the first segment with this marker starts (its 0xFF).
std::size_t find_marker(std::vector<unsigned char> const& jpeg, unsigned char marker) {
    // Starts after the two-byte start-of-image marker. The scan goes byte by byte and does not
    // step over segment lengths, so it takes the first matching pair wherever it lies.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    }
    ADD_FAILURE() << "no marker " << int{marker};
    return 0;
}

// `jpeg` with one more Huffman-table segment before its own: table 0 of the DC class with these
// 16 code counts and as many symbols as they add up to (or `symbols` of them when given). The file's
// own tables follow and replace it, so stb_image, reading past its tables' ends, would still decode.
std::vector<unsigned char> with_extra_table(std::vector<unsigned char> jpeg,
                                            std::vector<unsigned char> const& counts,
                                            std::size_t symbols = ~std::size_t{0}) {
    std::size_t sum = 0;
    for (unsigned char c : counts)
        sum += c;
    // Without an argument, symbols is the largest size_t and the minimum is the sum. A smaller
    // value leaves the segment with fewer symbols than its counts announce.
    symbols = std::min(symbols, sum);
    // The length covers its own 2 bytes, 1 byte for class and table number, the 16 counts and the
    // symbols, but not the marker. For 256 symbols it is 275, stored as 0x01 0x13.
    std::size_t const length = 2 + 17 + symbols;
    std::vector<unsigned char> segment = {0xFF, 0xC4, static_cast<unsigned char>(length >> 8),
                                          static_cast<unsigned char>(length & 0xFF), 0x00};
    segment.insert(segment.end(), counts.begin(), counts.end());
    segment.resize(segment.size() + symbols, 0);
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(find_marker(jpeg, 0xC4)), segment.begin(),
                segment.end());
    return jpeg;
}

TEST(LoadPngGreyU8, DecodesJpegs) {
    math::marray<unsigned char> const image = misc::load_png_grey_u8_or_throw(encode_jpeg(24, 16));
    EXPECT_EQ(image.size(), (math::marray_size_t{24, 16}));
    // A table of 256 codes (all of length 9) is the largest stb_image holds.
    std::vector<unsigned char> full(16, 0);
    // Entry i counts the codes of length i + 1. A count is a single byte and cannot hold 256, so
    // 255 codes have length 9 and one has length 10.
    full[8] = 255;
    full[9] = 1;
    EXPECT_EQ(misc::load_png_grey_u8(with_extra_table(encode_jpeg(24, 16), full)).size(),
              (math::marray_size_t{24, 16}));
}

// stb_image fills a Huffman table's 257 code lengths and 256 symbols without checking the counts.
TEST(LoadPngGreyU8, JpegHuffmanTablesThatDoNotFitAreRefused) {
    struct case_t {
        char const* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> over(16, 0);  // 510 codes of lengths 15 and 16: valid lengths, too many
    over[14] = 255;
    over[15] = 255;
    std::vector<unsigned char> few(16, 0);
    // Ten codes of length 4, but the case below supplies 4 symbols: the segment declares 23 bytes
    // where its counts call for 29.
    few[3] = 10;
    case_t const cases[] = {
        {"more than 256 codes", with_extra_table(encode_jpeg(24, 16), over)},
        {"symbols past the segment", with_extra_table(encode_jpeg(24, 16), few, 4)},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(misc::load_png_grey_u8(c.bytes).size(), (math::marray_size_t{0, 0}));
        EXPECT_THROW(misc::load_png_grey_u8_or_throw(c.bytes), util::exception);
    }
}

// A one-pixel PNG whose header declares another size (stb_image does not check the header's CRC).
std::vector<unsigned char> png_declaring(std::uint32_t w, std::uint32_t h) {
    // A PNG has an 8-byte signature, then the header chunk's 4-byte length and 4-byte type, which
    // puts the width at byte 16 and the height at 20, both big-endian. 8193 is written as 00 00 20
    // 01. The pixel data and the header's CRC stay those of the one-pixel image.
    std::vector<unsigned char> png = encode({0}, 1, 1, LCT_GREY, 8);
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
    return png;
}

// Decoding costs in proportion to the declared size: a small file may declare a huge image.
TEST(LoadPngGreyU8, ImagesLargerThanAPartAreRefusedBeforeDecoding) {
    struct case_t {
        char const* name;
        std::vector<unsigned char> bytes;
        char const* size_text;
    };
    std::vector<unsigned char> wide_jpeg = encode_jpeg(24, 16);
    std::size_t const sof = find_marker(wide_jpeg, 0xC0);
    // Height, then width, big-endian, after the length and the sample precision.
    for (auto [at, value] : {std::pair{sof + 5, 721}, std::pair{sof + 7, 46340}}) {
        wide_jpeg[at] = static_cast<unsigned char>(value >> 8);
        wide_jpeg[at + 1] = static_cast<unsigned char>(value & 0xFF);
    }
    // The 8193 x 1 image has few pixels and is refused for its side. The 4097 x 4096 one has both
    // sides below 8192, so its 16781312 pixels are what is refused.
    case_t const cases[] = {
        {"a JPEG of 46340 x 721", wide_jpeg, "image of 46340 x 721 pixels"},
        {"a PNG one pixel high, wider than a side may be", png_declaring(8193, 1),
         "image of 8193 x 1 pixels"},
        {"a PNG of more pixels than an image may have", png_declaring(4097, 4096),
         "image of 4097 x 4096 pixels"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions must throw for an oversized image, including the one that returns an
        // empty image for undecodable data.
        for (bool throwing : {true, false}) {
            try {
                if (throwing)
                    misc::load_png_grey_u8_or_throw(c.bytes);
                else
                    misc::load_png_grey_u8(c.bytes);
                // Records the failure without leaving the test, so the remaining cases still run.
                ADD_FAILURE() << "decoded";
            } catch (util::exception const& e) {
                EXPECT_NE(std::string(e.what()).find(c.size_text), std::string::npos) << e.what();
            }
        }
    }
    // A side of exactly 8192 is still accepted, which fixes the limit between 8192 and 8193.
    EXPECT_EQ(
        misc::load_png_grey_u8_or_throw(encode(std::vector<unsigned char>(8192 * 2), 8192, 2, LCT_GREY, 8))
            .size(),
        (math::marray_size_t{8192, 2}));
}

TEST(LoadPngRgbaF, ImagesLargerThanAnImageMayBeAreRefusedBeforeDecoding) {
    for (auto [w, h] : {std::pair{8193, 1}, std::pair{4097, 4096}}) {
        std::vector<unsigned char> png = png_declaring(w, h);
        // The header chunk starts after the 8-byte signature. With the old CRC the file could be
        // rejected for its checksum, and the size text expected below would not appear.
        lodepng_chunk_generate_crc(png.data() + 8);  // LodePNG checks the header's CRC
        try {
            misc::load_png_rgba_f(png);
            ADD_FAILURE() << "decoded " << w << " x " << h;
        } catch (util::exception const& e) {
            std::string const size = "image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
            EXPECT_NE(std::string(e.what()).find(size), std::string::npos) << e.what();
        }
    }
}

// stb_image grows its buffer to the length a chunk declares before reading the chunk: a 100-byte file
// must not cost a gigabyte.
TEST(LoadPngGreyU8, ChunksReachingPastTheFileAreRefusedBeforeDecoding) {
    std::vector<unsigned char> png = encode({1, 2, 3, 4}, 2, 2, LCT_GREY, 8);
    std::string_view const text(reinterpret_cast<char const*>(png.data()), png.size());
    std::size_t const idat = text.find("IDAT");
    // Guards the subtraction below, which needs a real position. A chunk's length is the 4 bytes
    // just before its type.
    ASSERT_NE(idat, std::string_view::npos);
    // Sets the declared length to 0x7F7F7F7F, which is 2139062143 bytes, far past the end of this
    // small file.
    for (unsigned char& b : std::span(png).subspan(idat - 4, 4))
        b = 0x7F;
    EXPECT_EQ(misc::load_png_grey_u8(png).size(), (math::marray_size_t{0, 0}));
    EXPECT_THROW(misc::load_png_grey_u8_or_throw(png), util::exception);
}

}  // namespace

namespace {

// The expected texels show the widening: RGBA passes through with its own alpha, grey is repeated
// three times, and both grey and RGB get alpha 255.
TEST(LoadPngRgba8, AnyColourTypeBecomesFourBytesPerPixelRowByRow) {
    struct case_t {
        char const* name;
        std::vector<unsigned char> png;
        std::vector<unsigned char> want;  // 2 x 1 pixels
    };
    case_t const cases[] = {
        {"RGBA", encode({1, 2, 3, 4, 250, 251, 252, 253}, 2, 1, LCT_RGBA, 8), {1, 2, 3, 4, 250, 251, 252, 253}},
        {"grey", encode({0, 200}, 2, 1, LCT_GREY, 8), {0, 0, 0, 255, 200, 200, 200, 255}},
        {"RGB", encode({9, 8, 7, 6, 5, 4}, 2, 1, LCT_RGB, 8), {9, 8, 7, 255, 6, 5, 4, 255}},
    };
    for (case_t const& c : cases) {
        misc::rgba8_image_t const image = misc::load_png_rgba8_or_throw(c.png);
        EXPECT_EQ(image.width, 2) << c.name;
        EXPECT_EQ(image.height, 1) << c.name;
        EXPECT_EQ(image.texels, c.want) << c.name;
    }
    // Rows top to bottom.
    misc::rgba8_image_t const tall = misc::load_png_rgba8_or_throw(encode({10, 20}, 1, 2, LCT_GREY, 8));
    EXPECT_EQ(tall.texels, (std::vector<unsigned char>{10, 10, 10, 255, 20, 20, 20, 255}));
}

TEST(LoadPngRgba8, BadAndOversizedFilesThrow) {
    EXPECT_THROW(misc::load_png_rgba8_or_throw({}), util::exception);
    EXPECT_THROW(misc::load_png_rgba8_or_throw({1, 2, 3}), util::exception);
    try {
        // The header's CRC is not recomputed here, and the message about the size is expected all
        // the same.
        misc::load_png_rgba8_or_throw(png_declaring(8193, 1));
        ADD_FAILURE() << "decoded";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("image of 8193 x 1 pixels"), std::string::npos) << e.what();
    }
}

}  // namespace
