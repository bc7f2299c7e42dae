#pragma once
// Textures by first name: the file name without folder and extension ("minimap_icon_star",
// "icon_play_r"). A first name with an ".etc2" container in the assets loads its compressed mip
// levels; otherwise "<first name>.png" is decoded, and the name's channel suffix picks the storage:
//
//   "_r.png"   -> GL_RED  / GL_R8     one byte: (r + g + b) / 3
//   "_rg.png"  -> GL_RGB  / GL_RGB8   (a two-channel texture gets a blue channel too)
//   "_rgb.png" -> GL_RGB  / GL_RGB8
//   anything else, "_rgba.png" included -> GL_RGBA / GL_RGBA8, colour not multiplied by alpha
//
//   gl::GLTextureHolder tex = game::LoadTextureByFirstnameGL("icon_play_r");   // GL thread
//
// PNG textures get the full mip chain, generated from level 0; rows upload in file order (row 0 of
// the PNG is t = 0). Every failure throws util::exception naming the first name: a name the
// assets do not know ("vpath.has_value()"), a listed container that cannot be read
// ("raw.has_value()"), and the decoders' own errors.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "misc_src/png_io.h"

namespace gl {
class GLTextureHolder;
}

namespace game {

// Where the loader finds its files; the game's are the assets (AssetTextureFiles), tests hand in
// files of their own.
struct texture_files_t {
    // A file name to its vpath; none when the files do not hold it.
    std::function<std::optional<std::string>(std::string_view name)> find_vpath;
    // A vpath's whole file; none when it cannot be read.
    std::function<std::optional<std::vector<unsigned char>>(std::string_view vpath)> load_raw;
};
texture_files_t AssetTextureFiles();

// GL thread only: creates the texture.
gl::GLTextureHolder LoadTextureByFirstnameGL(std::string_view first_name);
gl::GLTextureHolder LoadTextureByFirstnameGL(std::string_view first_name, texture_files_t const& files);

// A texture's full mip chain as plain bytes, rows in order: made on any thread, uploaded on the GL
// thread. The GL unpacks nothing, so a software renderer's upload is a copy.
struct texture_pixels_t {
    std::int32_t width = 0;  // of level 0
    std::int32_t height = 0;
    std::int32_t bytes_per_texel = 0;  // 1 R8, 2 RG8, 3 RGB8, 4 RGBA8
    std::vector<unsigned char> level0;
    std::vector<std::vector<unsigned char>> mips;  // levels 1, 2, ... (gfx::MakeMipChain's layout)
};

// Any thread: the texture of a first name as LoadTextureByFirstnameGL resolves it, with the same
// failures, as plain bytes: an ".etc2" container's levels unpacked (R11 to R8, RG11 to RG8, RGB8 and
// RGBA8 as they are), a PNG converted by its channel rule with the mip chain made from level 0.
texture_pixels_t DecodeTextureByFirstname(std::string_view first_name, texture_files_t const& files);
// GL thread: the texture of decoded pixels, labelled `first_name`.
gl::GLTextureHolder UploadTexturePixelsGL(texture_pixels_t const& pixels, std::string_view first_name);

namespace ns_texture_pixels {

// 1, 2, 3 or 4 from the first of "_r.png", "_rg.png", "_rgb.png" found in `vpath`, ignoring ASCII
// case; 4 when none is.
std::int32_t ChannelCountOfPath(std::string_view vpath);

// The upload bytes of a decoded PNG for `channels` (1..4), rows in image order: 1 byte a pixel for
// one channel, 3 for two and three, 4 for four. Floats in [0, 1]: one channel is
// round-half-away(clamp((r + g + b) / 3 * 255)), the others round-half-even(clamp(v * 255)).
std::vector<unsigned char> UploadBytes(math::marray<math::Vec4<float>> const& image, std::int32_t channels);
// The same from 8-bit RGBA, for PNGs of 8 bits a sample: it gives exactly the bytes the float form
// of the same file gives, without the 16-bit decode and the float conversion.
std::vector<unsigned char> UploadBytes(misc::rgba8_image_t const& image, std::int32_t channels);

// The bit depth in the PNG header; none when the bytes do not start with a PNG signature and header.
std::optional<std::int32_t> PngBitDepth(std::vector<unsigned char> const& bytes);

}  // namespace ns_texture_pixels
}  // namespace game
