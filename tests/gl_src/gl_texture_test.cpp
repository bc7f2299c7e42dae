#include "gl_src/gl_texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "etc2_writer.h"
#include "gl_call_log.h"
#include "gl_src/compressed_texture.h"
#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "gl_test_fixture.h"
#include "texture_readback.h"

namespace {

// Uploads into a headless context with the GL state object.
class TextureUpload : public test::GLStateTest {};

// Texel (x, y), channel c of a pattern in which neighbouring texels and channels all differ.
std::vector<std::uint8_t> pattern(int width, int height, int channels, int seed = 0) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                out[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                    static_cast<std::uint8_t>(x * 37 + y * 91 + c * 53 + seed);
    return out;
}

// What the read-back of texels with `channels` channels shows: missing colour 0, missing alpha 255.
std::vector<std::uint8_t> as_rgba(std::vector<std::uint8_t> const& texels, int channels) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < texels.size(); i += channels)
        for (int c = 0; c < 4; ++c) out.push_back(c < channels ? texels[i + c] : c == 3 ? 255 : 0);
    return out;
}

struct pixel_format_t {
    int channels;
    GLenum format;
    GLenum internal_format;
};
constexpr pixel_format_t kR{1, GL_RED, GL_R8};
constexpr pixel_format_t kRG{2, GL_RG, GL_RG8};
constexpr pixel_format_t kRGB{3, GL_RGB, GL_RGB8};
constexpr pixel_format_t kRGBA{4, GL_RGBA, GL_RGBA8};

std::vector<double> pixel_store_args(GLenum pname) {
    std::vector<double> values;
    for (test::gl_call_t const& c : test::gl_calls_named("glPixelStorei"))
        if (c.args[0] == pname) values.push_back(c.args[1]);
    return values;
}

// A container of `levels` levels of zero blocks (a valid, uniform image) of the right byte sizes.
gl::CompressedTexture zero_container(std::int32_t format, std::uint32_t width, std::uint32_t height,
                                      std::size_t levels) {
    std::size_t const block_bytes = format == 2 || format == 4 ? 16 : 8;
    gl::CompressedTexture c{.format = format, .width = width, .height = height, .levels = {}};
    for (auto const& s : gl::mip_level_sizes(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), levels))
        c.levels.emplace_back(static_cast<std::size_t>((s.x + 3) / 4) * ((s.y + 3) / 4) * block_bytes, 0);
    return c;
}

// The first use: pixels in, a mipmapped texture out, bound through the unit cache for a draw.
TEST_F(TextureUpload, UploadedPixelsReadBackTexelForTexel) {
    std::vector<std::uint8_t> const pixels = pattern(8, 4, 4);
    gl::GLTextureHolder tex;
    tex.upload_impl(0, {8, 4}, GL_UNSIGNED_BYTE, pixels.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "pattern_rgba");

    EXPECT_TRUE(tex.texture);
    EXPECT_EQ(tex.mip_count, 4);
    EXPECT_EQ(tex.width, 8);
    EXPECT_EQ(tex.height, 4);
    EXPECT_EQ(tex.target, GLenum{GL_TEXTURE_2D});
    EXPECT_EQ(test::gl_call_count("glGenerateMipmap"), 1u);
    EXPECT_EQ(test::read_texture_level(tex, 0), pixels);
}

// Each channel count, with rows that are not a multiple of 4 bytes long, one after the other so
// that each upload meets the pixel-store alignment the previous one left.
TEST_F(TextureUpload, UploadsPixelsOfEveryChannelCount) {
    struct case_t {
        pixel_format_t f;
        int width, height;
        std::int32_t mips;
    };
    for (case_t const c : {case_t{kRGBA, 5, 3, 1}, case_t{kRGB, 5, 3, 0}, case_t{kR, 7, 3, 0}, case_t{kRG, 3, 5, 1},
                           case_t{kRGB, 4, 2, 1}, case_t{kR, 1, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.f.channels) + " channels, " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        std::vector<std::uint8_t> const pixels = pattern(c.width, c.height, c.f.channels, c.width);
        gl::GLTextureHolder tex;
        tex.upload_impl(c.mips, {c.width, c.height}, GL_UNSIGNED_BYTE, pixels.data(), c.f.format, c.f.internal_format,
                        GL_TEXTURE_2D, "channels");
        EXPECT_EQ(tex.format, c.f.format);
        EXPECT_EQ(tex.internal_format, c.f.internal_format);
        EXPECT_EQ(tex.gl_type, GLenum{GL_UNSIGNED_BYTE});
        EXPECT_EQ(test::read_texture_level(tex, 0), as_rgba(pixels, c.f.channels));
    }
}

TEST_F(TextureUpload, MipCountZeroMeansTheFullChain) {
    struct case_t {
        int width, height;
        double levels;
        std::size_t mipmap_calls;
    };
    for (case_t const c : {case_t{1024, 512, 11, 1}, case_t{1, 1, 1, 0}, case_t{300, 200, 9, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<std::uint8_t> const pixels(static_cast<std::size_t>(c.width) * c.height, 200);
        test::clear_gl_calls();
        gl::GLTextureHolder tex;
        tex.upload_impl(0, {c.width, c.height}, GL_UNSIGNED_BYTE, pixels.data(), GL_RED, GL_R8, GL_TEXTURE_2D, "chain");
        EXPECT_EQ(tex.mip_count, static_cast<std::int32_t>(c.levels));
        auto const storage = test::gl_calls_named("glTexStorage2D");
        ASSERT_EQ(storage.size(), 1u);
        EXPECT_EQ(storage[0].args, (std::vector<double>{GL_TEXTURE_2D, c.levels, GL_R8, double(c.width), double(c.height)}));
        EXPECT_EQ(test::gl_call_count("glGenerateMipmap"), c.mipmap_calls);
        // The smallest level holds the (uniform) image too: the chain was generated.
        EXPECT_EQ(test::read_texture_level(tex, tex.mip_count - 1)[0], 200);
    }
}

TEST_F(TextureUpload, StorageOfTheSameShapeWithoutDataCostsNoGLCall) {
    gl::GLTextureHolder target;
    target.upload_impl(1, {64, 32}, GL_UNSIGNED_BYTE, nullptr, GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "depth_aware_temptex");
    ASSERT_TRUE(target.texture);
    GLuint const name = *target.texture;
    std::int32_t const generation = target.generation;
    EXPECT_EQ(glIsTexture(name), GL_TRUE);

    test::clear_gl_calls();
    // The GL type is not part of the shape.
    target.upload_impl(1, {64, 32}, GL_FLOAT, nullptr, GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "depth_aware_temptex");
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
    EXPECT_EQ(target.texture, name);
    EXPECT_EQ(target.generation, generation);
}

TEST_F(TextureUpload, NewDataRefreshesInPlaceAndANewSizeReplacesTheTexture) {
    std::vector<std::uint8_t> const first = pattern(4, 4, 4, 1);
    std::vector<std::uint8_t> const second = pattern(4, 4, 4, 2);
    gl::GLTextureHolder tex;
    tex.upload_impl(0, {4, 4}, GL_UNSIGNED_BYTE, first.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "occlusion_soft_");
    GLuint const name = *tex.texture;
    std::int32_t const generation = tex.generation;

    test::clear_gl_calls();
    tex.upload_impl(0, {4, 4}, GL_UNSIGNED_BYTE, second.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "occlusion_soft_");
    EXPECT_EQ(tex.texture, name);
    EXPECT_EQ(tex.generation, generation);
    EXPECT_EQ(test::gl_call_count("glGenTextures"), 0u);
    EXPECT_EQ(test::gl_call_count("glTexStorage2D"), 0u);
    EXPECT_EQ(test::gl_call_count("glTexSubImage2D"), 1u);
    EXPECT_EQ(test::gl_call_count("glGenerateMipmap"), 1u);
    EXPECT_EQ(test::read_texture_level(tex, 0), second);

    test::clear_gl_calls();
    std::vector<std::uint8_t> const larger = pattern(8, 4, 4, 3);
    tex.upload_impl(0, {8, 4}, GL_UNSIGNED_BYTE, larger.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "occlusion_soft_");
    EXPECT_NE(tex.generation, generation);
    // The old texture is deleted before its replacement is made (GL may then hand out its name again).
    auto const deleted = test::gl_calls_named("glDeleteTextures");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].args[0], double(name));
    EXPECT_EQ(test::gl_call_count("glGenTextures"), 1u);
    for (gl::texture_unit_t const& u : state().texture_units_.units())
        EXPECT_FALSE(u.occupied && u.generation == generation) << "a unit still holds the replaced texture";
    EXPECT_EQ(tex.width, 8);
    EXPECT_EQ(test::read_texture_level(tex, 0), larger);
}

TEST_F(TextureUpload, FailedUploadNamesTheTextureAndItsShape) {
    gl::GLTextureHolder depth;
    std::string text;
    try {
        // Wider than any texture GL allows: glTexStorage2D fails.
        depth.upload_impl(1, {100000, 4}, GL_UNSIGNED_INT, nullptr, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT24,
                          GL_TEXTURE_2D, "io_occlusion_depth");
        FAIL() << "no exception";
    } catch (gl::GLException const& e) {
        text = e.what();
    }
    EXPECT_NE(text.find("GL_INVALID_VALUE:1281,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("msg:io_occlusion_depth\n num_mipmaps:1 size:100000x4\n gl_type:GL_UNSIGNED_INT "
                        "format:GL_DEPTH_COMPONENT internalformat:GL_DEPTH_COMPONENT24"),
              std::string::npos)
        << text;
    // The holder keeps its name and the requested shape.
    EXPECT_TRUE(depth.texture);
    EXPECT_EQ(depth.width, 100000);
    EXPECT_EQ(depth.internal_format, GLenum{GL_DEPTH_COMPONENT24});
}

// Whatever shape a failed upload left in the holder (a size GL refused, a zero or negative side),
// erasing it deletes the GL name the upload generated.
TEST_F(TextureUpload, ErasingAFailedUploadDeletesItsName) {
    struct case_t {
        char const* name;
        math::Vec2<std::int32_t> size;
    };
    case_t const cases[] = {{"too wide", {100000, 4}}, {"no width", {0, 4}}, {"no height", {4, 0}}, {"negative", {-2, 4}}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        test::clear_gl_calls();
        gl::GLTextureHolder tex;
        EXPECT_THROW(tex.upload_impl(1, c.size, GL_UNSIGNED_BYTE, nullptr, GL_RED, GL_R8, GL_TEXTURE_2D, "failed"),
                     gl::GLException);
        ASSERT_EQ(test::gl_call_count("glTexStorage2D"), 1u);
        ASSERT_EQ(test::gl_call_count("glGenTextures"), 1u);
        ASSERT_TRUE(tex.texture);
        GLuint const name = *tex.texture;

        tex.erase();
        gl::detail::run_gl_tasks();
        auto const deleted = test::gl_calls_named("glDeleteTextures");
        ASSERT_EQ(deleted.size(), 1u);
        EXPECT_EQ(deleted[0].args[0], double(name));
        EXPECT_FALSE(tex.texture);
    }
}

// A compressed container of zero width fails its storage; the local holder's destructor releases
// the name all the same.
TEST_F(TextureUpload, FailedCompressedUploadOfNoWidthReleasesItsName) {
    test::clear_gl_calls();
    EXPECT_THROW(gl::GLTextureHolder::upload_compressed(zero_container(1, 0, 8, 1), "flat_r"), gl::GLException);
    gl::detail::run_gl_tasks();
    EXPECT_EQ(test::gl_call_count("glGenTextures"), 1u);
    EXPECT_EQ(test::gl_call_count("glDeleteTextures"), 1u);
}

TEST(GLEnumName, NamesTheListedEnumsAndWritesOthersInDecimal) {
    struct case_t {
        GLenum value;
        char const* name;
    };
    for (case_t const c : {case_t{GL_COMPRESSED_R11_EAC, "GL_COMPRESSED_R11_EAC"},
                           case_t{GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, "GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2"},
                           case_t{GL_DEPTH_COMPONENT32F, "GL_DEPTH_COMPONENT32F"}, case_t{GL_RED, "GL_RED"},
                           case_t{GL_RGBA_INTEGER, "GL_RGBA_INTEGER"}, case_t{GL_TEXTURE_2D, "GL_TEXTURE_2D"},
                           case_t{GL_UNSIGNED_SHORT, "GL_UNSIGNED_SHORT"}, case_t{GL_LUMINANCE, "GL_LUMINANCE"},
                           case_t{GL_UNSIGNED_BYTE, "5121"}, case_t{GL_RGB, "6407"}, case_t{0, "0"}})
        EXPECT_EQ(gl::GLEnumName(c.value), c.name);
}

TEST_F(TextureUpload, ThreeChannelRowsKeepTheAlignmentUnlessGLWouldReadPastThem) {
    std::vector<std::uint8_t> const rgba = pattern(2, 2, 4);
    gl::GLTextureHolder first;
    first.upload_impl(1, {2, 2}, GL_UNSIGNED_BYTE, rgba.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "rgba");
    ASSERT_EQ(state().pixel_store_alignment_, 4);

    // Rows of 4 RGB texels are 12 bytes: alignment 4 fits them and is left as it was.
    std::vector<std::uint8_t> const fits = pattern(4, 3, 3);
    test::clear_gl_calls();
    gl::GLTextureHolder even;
    even.upload_impl(1, {4, 3}, GL_UNSIGNED_BYTE, fits.data(), GL_RGB, GL_RGB8, GL_TEXTURE_2D, "rgb4");
    EXPECT_EQ(test::gl_call_count("glPixelStorei"), 0u);
    EXPECT_EQ(test::read_texture_level(even, 0), as_rgba(fits, 3));

    // Rows of 5 are 15 bytes: with alignment 4, GL would read past the pixels, so it drops to 1.
    std::vector<std::uint8_t> const odd_pixels = pattern(5, 3, 3);
    test::clear_gl_calls();
    gl::GLTextureHolder odd;
    odd.upload_impl(1, {5, 3}, GL_UNSIGNED_BYTE, odd_pixels.data(), GL_RGB, GL_RGB8, GL_TEXTURE_2D, "rgb5");
    EXPECT_EQ(pixel_store_args(GL_UNPACK_ALIGNMENT), std::vector<double>{1});
    EXPECT_EQ(state().pixel_store_alignment_, 1);
    EXPECT_EQ(test::read_texture_level(odd, 0), as_rgba(odd_pixels, 3));
}

TEST_F(TextureUpload, BindGoesThroughTheTextureUnitCache) {
    std::vector<std::uint8_t> const pixels = pattern(4, 4, 1);
    gl::GLTextureHolder mipmapped;
    test::clear_gl_calls();
    mipmapped.upload_impl(0, {4, 4}, GL_UNSIGNED_BYTE, pixels.data(), GL_RED, GL_R8, GL_TEXTURE_2D, "a");
    // The upload binds with no filter: trilinear for a mipmapped texture.
    auto const has_param = [](GLenum pname, GLenum value) {
        for (test::gl_call_t const& c : test::gl_calls_named("glTexParameteri"))
            if (c.args[1] == pname && c.args[2] == value) return true;
        return false;
    };
    EXPECT_TRUE(has_param(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_TRUE(has_param(GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE));

    gl::GLTextureHolder single;
    test::clear_gl_calls();
    single.upload_impl(1, {4, 4}, GL_UNSIGNED_BYTE, pixels.data(), GL_RED, GL_R8, GL_TEXTURE_2D, "b");
    EXPECT_TRUE(has_param(GL_TEXTURE_MIN_FILTER, GL_LINEAR));

    gl::TextureSampling const sampling{.filter = GL_NEAREST, .wrap = GL_REPEAT};
    std::int32_t const unit_a = mipmapped.bind(sampling);
    std::int32_t const unit_b = single.bind(sampling);
    EXPECT_NE(unit_a, unit_b);
    EXPECT_EQ(state().texture_units_.active_unit(), unit_b);
    EXPECT_EQ(state().texture_units_.units()[unit_a].texture, *mipmapped.texture);
    EXPECT_EQ(state().texture_units_.units()[unit_a].generation, mipmapped.generation);

    // Bound already with this sampling: only the active unit changes.
    test::clear_gl_calls();
    EXPECT_EQ(mipmapped.bind(sampling), unit_a);
    EXPECT_EQ(test::to_string(test::gl_calls()), "glActiveTexture(" + std::to_string(GL_TEXTURE0 + unit_a) + ")\n");
    test::clear_gl_calls();
    EXPECT_EQ(mipmapped.bind(sampling), unit_a);
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
}

// The smallest level sizes of compressed uploads follow integer halving, never below 1.
TEST_F(TextureUpload, CompressedLevelsHalveDownToOneTexel) {
    gl::CompressedTexture const c = zero_container(3, 300, 200, 9);
    test::clear_gl_calls();
    gl::GLTextureHolder const tex = gl::GLTextureHolder::upload_compressed(c, "occlusion_soft_compressed_");

    std::vector<std::pair<double, double>> sizes;
    for (test::gl_call_t const& call : test::gl_calls_named("glCompressedTexSubImage2D")) {
        EXPECT_EQ(call.args[6], GL_COMPRESSED_RGB8_ETC2);
        sizes.emplace_back(call.args[4], call.args[5]);
    }
    std::vector<std::pair<double, double>> const expected = {{300, 200}, {150, 100}, {75, 50}, {37, 25}, {18, 12},
                                                             {9, 6},     {4, 3},     {2, 1},   {1, 1}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(tex.mip_count, 9);
    EXPECT_EQ(tex.width, 300);
    EXPECT_EQ(tex.height, 200);
    EXPECT_EQ(tex.gl_type, 0u);
    EXPECT_EQ(tex.format, GLenum{GL_COMPRESSED_RGB8_ETC2});
    EXPECT_EQ(tex.internal_format, GLenum{GL_COMPRESSED_RGB8_ETC2});
    EXPECT_EQ(tex.target, GLenum{GL_TEXTURE_2D});
    // Wrapping comes from the unit cache's sampling only.
    for (test::gl_call_t const& call : test::gl_calls_named("glTexParameteri")) EXPECT_NE(call.args[1], GL_TEXTURE_WRAP_R);
}

// Blocks made by the encoder decode on the GPU to (nearly) the image they were made from, for each
// channel count, at level 0 and at the smallest level.
TEST_F(TextureUpload, CompressedTexturesDecodeToTheirImage) {
    struct case_t {
        std::int32_t channels;
        GLenum internal_format;
        int tolerance;  // per channel, of 255: the encoders' worst case on smooth content
    };
    for (case_t const c : {case_t{1, GL_COMPRESSED_R11_EAC, 2}, case_t{2, GL_COMPRESSED_RG11_EAC, 2},
                           case_t{3, GL_COMPRESSED_RGB8_ETC2, 12}, case_t{4, GL_COMPRESSED_RGBA8_ETC2_EAC, 12}}) {
        SCOPED_TRACE(c.channels);
        // Smooth ramps, 12 x 8 texels (3 x 2 blocks). ETC2 colour blocks share one brightness
        // offset between red, green and blue, so those three ramp the same way; the EAC channels
        // (R, G of RG11, alpha) are independent and ramp across each other.
        etc2::image_u8_t img{.width = 12, .height = 8, .channels = c.channels, .texels = {}};
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                for (int ch = 0; ch < c.channels; ++ch) {
                    bool const across = (c.channels <= 2 && ch == 1) || ch == 3;
                    img.texels.push_back(static_cast<std::uint8_t>(across ? 230 - y * 25 : 10 + 20 * ch + x * 15));
                }
        gl::CompressedTexture const container = etc2::compress_with_mips(img);
        ASSERT_EQ(container.levels.size(), 4u);

        gl::GLTextureHolder const tex = gl::GLTextureHolder::upload_compressed(container, "ramp");
        EXPECT_EQ(tex.internal_format, c.internal_format);
        std::vector<std::uint8_t> const got = test::read_texture_level(tex, 0);
        std::vector<std::uint8_t> const want = as_rgba(img.texels, c.channels);
        ASSERT_EQ(got.size(), want.size());
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
        EXPECT_LE(worst, c.tolerance);

        // The 1 x 1 level: the image halved down to one texel, within the same tolerance.
        etc2::image_u8_t smallest = img;
        while (smallest.width > 1 || smallest.height > 1) smallest = etc2::half_size(smallest);
        std::vector<std::uint8_t> const last = test::read_texture_level(tex, 3);
        std::vector<std::uint8_t> const mean = as_rgba(smallest.texels, c.channels);
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(last[ch], mean[ch], c.tolerance) << "channel " << ch;
    }
}

TEST_F(TextureUpload, CompressedContainersGLCannotStoreFailBeforeAnyLevel) {
    struct case_t {
        char const* name;
        gl::CompressedTexture container;
    };
    std::vector<case_t> const cases = {
        {"unknown format", zero_container(7, 8, 8, 4)},
        {"no levels", zero_container(1, 8, 8, 0)},
        {"more levels than the chain", zero_container(3, 4, 4, 4)},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        test::clear_gl_calls();
        std::string text;
        try {
            gl::GLTextureHolder const tex = gl::GLTextureHolder::upload_compressed(c.container, "occlusion_hard_r");
            ADD_FAILURE() << "no exception";
        } catch (gl::GLException const& e) {
            text = e.what();
        }
        EXPECT_NE(text.find("msg:occlusion_hard_r"), std::string::npos) << text;
        EXPECT_EQ(test::gl_call_count("glCompressedTexSubImage2D"), 0u);
        // The half-built texture is released.
        gl::detail::run_gl_tasks();
        EXPECT_EQ(test::gl_call_count("glDeleteTextures"), 1u);
    }
}

}  // namespace
