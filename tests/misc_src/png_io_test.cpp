#include "misc_src/png_io.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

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
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 2; ++x)
            for (unsigned v : {x ? 0xffffu : 0u, y == 2 ? 0xffffu : 0u, 0x8000u, 0xffffu}) {
                pixels.push_back(static_cast<unsigned char>(v >> 8));
                pixels.push_back(static_cast<unsigned char>(v & 0xff));
            }
    util::marray<math::Vec4<float>> const image = util::load_png_rgba_f(encode(pixels, 2, 3, LCT_RGBA, 16));
    ASSERT_EQ(image.size(), (util::marray_size_t{2, 3}));
    ASSERT_EQ(image.data().size(), 6u);
    EXPECT_EQ(image(0, 0), (math::Vec4<float>{0.0f, 0.0f, 32768.0f / 65535.0f, 1.0f}));
    EXPECT_EQ(image(1, 0).x, 1.0f);
    EXPECT_EQ(image(0, 2).y, 1.0f);
    EXPECT_EQ(image(1, 1).y, 0.0f);
}

TEST(LoadPngRgbaF, EightBitGreyIsWidenedToRgba) {
    util::marray<math::Vec4<float>> const image = util::load_png_rgba_f(encode({0, 255}, 2, 1, LCT_GREY, 8));
    EXPECT_EQ(image(0, 0), (math::Vec4<float>{0, 0, 0, 1}));
    EXPECT_EQ(image(1, 0), (math::Vec4<float>{1, 1, 1, 1}));
}

TEST(LoadPngRgbaF, UndecodableBytesAreAnAssertionWithTheDecodersText) {
    test::LogCapture log;
    try {
        util::load_png_rgba_f({1, 2, 3, 4});
        FAIL();
    } catch (kestel::exception const& e) {
        std::string const what = e.what();
        EXPECT_NE(what.find("error == 0"), std::string::npos) << what;
        EXPECT_NE(what.find("lode png decoder error"), std::string::npos) << what;
    }
}

TEST(LoadPngGreyU8, DecodesOneChannelRowByRow) {
    std::vector<unsigned char> const grey = {10, 20, 30, 40, 50, 60};
    util::marray<unsigned char> const image =
        util::load_png_grey_u8_or_throw(encode(grey, 3, 2, LCT_GREY, 8));
    ASSERT_EQ(image.size(), (util::marray_size_t{3, 2}));
    EXPECT_EQ(image.data(), grey);
    EXPECT_EQ(image(0, 1), 40);
}

TEST(LoadPngGreyU8, UndecodableBytesThrowOrGiveAnEmptyImage) {
    EXPECT_THROW(util::load_png_grey_u8_or_throw({1, 2, 3}), kestel::exception);
    EXPECT_THROW(util::load_png_grey_u8_or_throw({}), kestel::exception);
    util::marray<unsigned char> const empty = util::load_png_grey_u8({1, 2, 3});
    EXPECT_EQ(empty.size(), (util::marray_size_t{0, 0}));
    EXPECT_TRUE(empty.empty());
}

}  // namespace
