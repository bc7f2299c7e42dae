/*
 * Turns a texture's first name into a GL texture or into plain bytes. ResolveTextureFile picks the
 * file, an ETC2 container before a PNG, and both entry points branch on that choice. A PNG takes
 * the same path either way: DecodePngTexture makes level 0 and its mips, and UploadTexturePixelsGL
 * creates the texture from them. A container is uploaded still compressed by
 * LoadTextureByFirstnameGL, but unpacked level by level by DecodeTextureByFirstname. The bytes per
 * texel settled while decoding also size the mips and select the GL format, so these must agree.
 */
#include "game_src/loading/game_texture_loader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>

#include "gfx_src/compress_texture.h"
#include "gfx_src/etc2_decode.h"
#include "gfx_src/mip_chain.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"
#include "kestel_src/assets.h"
#include "math_src/vertex_pack.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game {
namespace ns_texture_pixels {
namespace {

// Folds A to Z only, so the result does not depend on the locale. The needle may stand anywhere in
// the text, not just at its end.
bool ContainsIgnoringCase(std::string_view text, std::string_view needle) {
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// Bytes of one pixel in the upload for `channels`.
std::size_t UploadStride(std::int32_t channels) {
    // Two channels take 3 bytes because blue is kept, so later steps must use this stride and not
    // the channel count.
    return channels == 1 ? 1 : channels == 4 ? 4 : 3;
}

unsigned char ByteHalfEven(float v) {
    // Under the default rounding mode nearbyint takes ties to the even neighbour: 0.5 gives 127.5
    // and so 128. Clamping before the cast keeps values outside 0..1 within a byte.
    return static_cast<unsigned char>(std::clamp(std::nearbyint(static_cast<double>(v) * 255.0), 0.0, 255.0));
}

}  // namespace

std::int32_t ChannelCountOfPath(std::string_view vpath) {
    // Each suffix includes the dot, so "_r.png" does not match inside "_rg.png", and "_rgba.png"
    // matches none and falls through to 4. The order matters only for a path that holds several of
    // them.
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 3> kSuffixes = {
        {{"_r.png", 1}, {"_rg.png", 2}, {"_rgb.png", 3}}};
    for (auto const& [suffix, channels] : kSuffixes)
        if (ContainsIgnoringCase(vpath, suffix))
            return channels;
    return 4;
}

std::vector<unsigned char> UploadBytes(math::marray<math::Vec4<float>> const& image, std::int32_t channels) {
    std::size_t const stride = UploadStride(channels);
    std::vector<unsigned char> out(image.data().size() * stride);
    unsigned char* dst = out.data();
    for (math::Vec4<float> const& p : image.data()) {
        if (channels == 1) {
            // Summed in double and remapped from 0..3 in one step, so rounding happens once: a sum
            // of 1.5 becomes 127.5, which lround takes to 128.
            double const sum = static_cast<double>(p.x) + p.y + p.z;
            *dst++ = static_cast<unsigned char>(std::lround(math::remap_clamped_d(sum, 0.0, 3.0, 0.0, 255.0)));
            continue;
        }
        *dst++ = ByteHalfEven(p.x);
        *dst++ = ByteHalfEven(p.y);
        *dst++ = ByteHalfEven(p.z);
        if (channels == 4)
            *dst++ = ByteHalfEven(p.w);
    }
    return out;
}

std::vector<unsigned char> UploadBytes(misc::rgba8_image_t const& image, std::int32_t channels) {
    std::size_t const stride = UploadStride(channels);
    std::size_t const pixels = image.texels.size() / 4;
    // Four channels already have the upload layout, so the texels are copied whole, alpha
    // included.
    if (stride == 4)
        return image.texels;
    std::vector<unsigned char> out(pixels * stride);
    unsigned char const* src = image.texels.data();
    unsigned char* dst = out.data();
    for (std::size_t i = 0; i < pixels; ++i, src += 4) {
        // Adding 1 before the integer division rounds to nearest: a sum of 31 gives 32 / 3 = 10, a
        // sum of 32 gives 33 / 3 = 11. The largest sum, 765, still gives 255.
        if (stride == 1) {
            // (r + g + b) / 3 is never halfway between two bytes, so this is the rounded value.
            *dst++ = static_cast<unsigned char>((src[0] + src[1] + src[2] + 1) / 3);
        } else {
            *dst++ = src[0];
            *dst++ = src[1];
            *dst++ = src[2];
        }
    }
    return out;
}

std::optional<std::int32_t> PngBitDepth(std::vector<unsigned char> const& bytes) {
    static constexpr std::array<unsigned char, 16> kSignatureAndHeader = {
        0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The 8-byte signature, the chunk's length and type (4 bytes each), then width and height (4
    // bytes each) come before the bit depth: 8 + 8 + 8 = 24.
    constexpr std::size_t kBitDepthOffset = 24;
    // The length test must come first: it guarantees the 16 bytes that std::equal reads and the
    // byte at offset 24.
    if (bytes.size() <= kBitDepthOffset || !std::equal(kSignatureAndHeader.begin(), kSignatureAndHeader.end(), bytes.begin()))
        return std::nullopt;
    return bytes[kBitDepthOffset];
}

}  // namespace ns_texture_pixels

namespace {

using namespace ns_texture_pixels;

// Level 0 only; DecodePngTexture derives the mips from it.
struct decoded_png_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<unsigned char> bytes;  // UploadBytes for the channel count
};

// Files of 8 bits a sample take the 8-bit decoder: the same bytes as the float decode at a fraction
// of its cost (most of the game's textures load through here at start-up). Other depths (1, 2, 4 and
// 16 bits) scale differently in the 8-bit decoder and keep the float path.
decoded_png_t DecodePng(std::vector<unsigned char> bytes, std::int32_t channels) {
    // An empty result does not equal 8, so bytes without a PNG header go to the float decoder as
    // well.
    if (PngBitDepth(bytes) == 8) {
        misc::rgba8_image_t const image = misc::load_png_rgba8_or_throw(std::move(bytes));
        return {image.width, image.height, UploadBytes(image, channels)};
    }
    math::marray<math::Vec4<float>> const image = misc::load_png_rgba_f(std::move(bytes));
    return {image.size().width, image.size().height, UploadBytes(image, channels)};
}

// Hands the container's levels to the GL as they are stored; DecodeCompressed is the counterpart
// that unpacks them.
gl::GLTextureHolder LoadCompressed(std::string_view first_name, std::string const& vpath, texture_files_t const& files) {
    std::optional<std::vector<unsigned char>> raw = files.load_raw(vpath);
    KESTEL_ASSERT_MSG(raw.has_value(), first_name);
    gl::CompressedTexture const container = gfx::CompressTexture::LoadCompressedTexture(*raw, vpath);
    return gl::GLTextureHolder::upload_compressed(container, first_name);
}

// Writes a log line only; the decode does not depend on the outcome. Both kinds of path separator
// are recognised.
void LogIsFont(std::string const& vpath) {
    std::string lowered(vpath);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    bool const is_font = lowered.find("fonts/") != std::string::npos || lowered.find("fonts\\") != std::string::npos;
    LOG_I << "is_font" << (is_font ? 1 : 0) << vpath;
}

texture_pixels_t DecodeCompressed(std::string_view first_name, std::string const& vpath, texture_files_t const& files) {
    std::optional<std::vector<unsigned char>> raw = files.load_raw(vpath);
    KESTEL_ASSERT_MSG(raw.has_value(), first_name);
    gl::CompressedTexture const container = gfx::CompressTexture::LoadCompressedTexture(*raw, vpath);
    // Without this check an empty container would give a texture with a size but no level 0 bytes.
    KESTEL_ASSERT_MSG(!container.levels.empty(), first_name);
    // The container's format number serves directly as the bytes per texel, which works because
    // both count 1 to 4 for R, RG, RGB and RGBA.
    texture_pixels_t out{.width = static_cast<std::int32_t>(container.width),
                         .height = static_cast<std::int32_t>(container.height),
                         .bytes_per_texel = container.format,
                         .level0 = {},
                         .mips = {}};
    math::Vec2<std::int32_t> size{out.width, out.height};
    // Levels are stored largest first, and size must step down once per level so that each is
    // decoded at its own dimensions: a 64x32 container has its second level read as 32x16.
    for (std::size_t i = 0; i < container.levels.size(); ++i) {
        std::vector<unsigned char> texels =
            gfx::DecodeEtc2Level(container.format, static_cast<std::uint32_t>(size.x),
                                 static_cast<std::uint32_t>(size.y), container.levels[i], vpath);
        if (i == 0)
            out.level0 = std::move(texels);
        else
            out.mips.push_back(std::move(texels));
        size = gfx::NextMipSize(size);
    }
    return out;
}

texture_pixels_t DecodePngTexture(std::string_view first_name, std::string const& vpath, texture_files_t const& files) {
    std::int32_t const channels = ChannelCountOfPath(vpath);
    if (channels == 4)
        LogIsFont(vpath);
    std::optional<std::vector<unsigned char>> raw = files.load_raw(vpath);
    KESTEL_ASSERT_MSG(raw.has_value(), first_name);
    decoded_png_t png;
    // The decoder sees only bytes and cannot tell which file they came from, so the first name and
    // path are put in front of its message. Other exception types pass through unchanged.
    try {
        png = DecodePng(std::move(*raw), channels);
    } catch (util::exception const& e) {
        throw util::exception(std::string(first_name) + " (" + vpath + "): " + e.what());
    }
    KESTEL_ASSERT_MSG(png.width > 0 && png.height > 0, png.width << "x" << png.height);
    auto const stride = static_cast<std::int32_t>(UploadStride(channels));
    texture_pixels_t out{.width = png.width, .height = png.height, .bytes_per_texel = stride, .level0 = {}, .mips = {}};
    // The chain is built from png.bytes, so this has to come before the bytes are moved into
    // level0.
    out.mips = gfx::MakeMipChain(png.bytes, png.width, png.height, stride);
    out.level0 = std::move(png.bytes);
    return out;
}

gl::GLTextureHolder LoadPng(std::string_view first_name, std::string const& vpath, texture_files_t const& files) {
    // The chain is halved here rather than generated by the GL (mip_chain.h).
    return UploadTexturePixelsGL(DecodePngTexture(first_name, vpath, files), first_name);
}

}  // namespace

texture_files_t AssetTextureFiles() {
    return {.find_vpath = [](std::string_view name) { return kestel::assets::find_vpath(name); },
            .load_raw = [](std::string_view vpath) { return kestel::assets::load_raw(vpath); }};
}

gl::GLTextureHolder LoadTextureByFirstnameGL(std::string_view first_name) {
    return LoadTextureByFirstnameGL(first_name, AssetTextureFiles());
}

namespace {

// The file a first name resolves to: the compressed container when there is one, else the PNG.
struct texture_file_t {
    std::string vpath;
    bool compressed = false;
};

texture_file_t ResolveTextureFile(std::string const& name, texture_files_t const& files) {
    // An empty name skips both lookups and fails at the assertion below, instead of asking for a
    // file called just ".etc2" or ".png".
    std::optional<std::string> const vpath_etc2 = name.empty() ? std::nullopt : files.find_vpath(name + ".etc2");
    std::optional<std::string> const vpath_png = name.empty() ? std::nullopt : files.find_vpath(name + ".png");
    std::optional<std::string> const vpath = vpath_etc2 ? vpath_etc2 : vpath_png;
    KESTEL_ASSERT_MSG(vpath.has_value(), name);
    return {*vpath, vpath_etc2.has_value()};
}

}  // namespace

texture_pixels_t DecodeTextureByFirstname(std::string_view first_name, texture_files_t const& files) {
    std::string const name(first_name);
    texture_file_t const file = ResolveTextureFile(name, files);
    return file.compressed ? DecodeCompressed(name, file.vpath, files) : DecodePngTexture(name, file.vpath, files);
}

gl::GLTextureHolder UploadTexturePixelsGL(texture_pixels_t const& pixels, std::string_view first_name) {
    static constexpr GLenum kFormats[4][2] = {{GL_RED, GL_R8}, {GL_RG, GL_RG8}, {GL_RGB, GL_RGB8}, {GL_RGBA, GL_RGBA8}};
    // Guards the table index below: 3 bytes per texel reads row 2, GL_RGB with GL_RGB8. The GL_RG
    // row is reached by unpacked containers only, since a PNG has a stride of 1, 3 or 4.
    KESTEL_ASSERT_MSG(pixels.bytes_per_texel >= 1 && pixels.bytes_per_texel <= 4, first_name);
    auto const [format, internal_format] = kFormats[pixels.bytes_per_texel - 1];
    gl::GLTextureHolder texture;
    gfx::UploadMipChainGL(texture, {pixels.width, pixels.height}, pixels.level0.data(), pixels.mips, format,
                          internal_format, first_name);
    return texture;
}

gl::GLTextureHolder LoadTextureByFirstnameGL(std::string_view first_name, texture_files_t const& files) {
    std::string const name(first_name);
    texture_file_t const file = ResolveTextureFile(name, files);
    return file.compressed ? LoadCompressed(name, file.vpath, files) : LoadPng(name, file.vpath, files);
}

}  // namespace game
