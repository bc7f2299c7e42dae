/*
 * Turns a font's atlas file into one coverage byte per texel with its mip chain, and later into a
 * GL texture. Decoding prefers a raw ".r8" file over the PNG and holds the shared lock only for
 * the asset lookup and read, so parsing and mip building can overlap between fonts. The FontAtlas
 * it returns owns its pixels and carries them to the upload, which needs the GL thread.
 */
#include "gfx_src/font_atlas.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "gfx_src/mip_chain.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_texture_swizzle.h"
#include "misc_src/png_io.h"
#include "kestel_src/assets.h"
#include "util_src/exception.h"

namespace gfx {

// Needs coverage, width and height already set. The upload chooses its path by whether the mips
// are empty.
void MakeFontAtlasMips(FontAtlas& atlas) {
    atlas.mips = MakeMipChain(atlas.coverage, atlas.width, atlas.height, 1);
}

// Takes the bytes by value so that the file's own buffer ends up as the coverage. The mips stay
// empty here; DecodeFontAtlas fills them.
FontAtlas ParseRawFontAtlas(std::vector<unsigned char> bytes, std::string_view name, std::string_view file) {
    auto const fail = [&](std::string const& what) { throw util::exception(std::string(file) + ": " + what); };
    // The length is tested first, so a file shorter than the header is rejected before its
    // contents are compared.
    if (bytes.size() < kRawAtlasHeaderBytes || !std::equal(kRawAtlasMagic.begin(), kRawAtlasMagic.end(), bytes.begin()))
        fail("not a raw atlas (no \"" + std::string(kRawAtlasMagic) + "\" header)");
    // Reads a little-endian value whatever the host's byte order: bytes 00 10 00 00 give 16 << 8 =
    // 4096.
    auto const u32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
               std::uint32_t{bytes[at + 3]} << 24;
    };
    std::uint32_t const width = u32(4);
    std::uint32_t const height = u32(8);
    auto const max_side = static_cast<std::uint32_t>(misc::max_image_side);
    if (width == 0 || height == 0 || width > max_side || height > max_side)
        fail("atlas of " + std::to_string(width) + " x " + std::to_string(height) + " texels");
    // Widened before multiplying, so the product is computed in size_t: 4096 x 2048 gives 8388608
    // texels.
    std::size_t const texels = std::size_t{width} * height;
    // The subtraction cannot wrap, since the length was checked against the header above. The
    // match must be exact: missing and surplus bytes are both errors.
    if (bytes.size() - kRawAtlasHeaderBytes != texels)
        fail(std::to_string(bytes.size() - kRawAtlasHeaderBytes) + " bytes of coverage for " + std::to_string(width) +
             " x " + std::to_string(height) + " texels");
    // Shifts the coverage to the front of the same buffer, which needs no second allocation.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kRawAtlasHeaderBytes));
    return FontAtlas{.name = std::string(name),
                     .width = static_cast<std::int32_t>(width),
                     .height = static_cast<std::int32_t>(height),
                     .coverage = std::move(bytes),
                     .mips = {}};
}

FontAtlas DecodeFontAtlas(std::string_view font_name, std::mutex& asset_read_lock) {
    std::string const name = std::string(font_name) + "_rgba";
    std::string const raw_file = name + ".r8";
    std::string const file = name + ".png";
    std::optional<std::vector<unsigned char>> bytes;
    bool raw = false;
    {
        std::lock_guard lock(asset_read_lock);
        raw = kestel::assets::can_find_vpath(raw_file);
        bytes = kestel::assets::load_raw_found(raw ? raw_file : file);
    }
    // Once the raw file is found, a failed read or parse is an error; the PNG is not tried
    // instead.
    if (raw) {
        if (!bytes)
            throw util::exception("Could not read: " + raw_file);
        FontAtlas atlas = ParseRawFontAtlas(std::move(*bytes), name, raw_file);
        MakeFontAtlasMips(atlas);
        return atlas;
    }
    if (!bytes)
        throw util::exception("Could not find: " + file);
    // Decoder errors are rethrown with the file name in front. The raw path needs no such wrapper
    // for parsing, as its parser names the file itself.
    try {
        math::marray<unsigned char> grey = misc::load_png_grey_u8_or_throw(std::move(*bytes));
        FontAtlas atlas{.name = name,
                        .width = grey.size().width,
                        .height = grey.size().height,
                        .coverage = grey.data(),
                        .mips = {}};
        MakeFontAtlasMips(atlas);
        return atlas;
    } catch (std::exception const& e) {
        throw util::exception(file + ": " + e.what());
    }
}

gl::GLTextureHolder UploadFontAtlasGL(FontAtlas const& atlas) {
    gl::GLTextureHolder texture;
    if (atlas.mips.empty())
        texture.upload_impl(0, {atlas.width, atlas.height}, GL_UNSIGNED_BYTE, atlas.coverage.data(), GL_RED,
                            GL_R8, GL_TEXTURE_2D, atlas.name);
    else
        UploadMipChainGL(texture, {atlas.width, atlas.height}, atlas.coverage.data(), atlas.mips, GL_RED, GL_R8,
                         atlas.name);
    gl::SwizzleRedToAlphaGL(texture, atlas.name.c_str());
    return texture;
}

}  // namespace gfx
