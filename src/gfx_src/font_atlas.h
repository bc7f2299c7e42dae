#pragma once
// A font's atlas texture ("<font>_rgba.png": the glyph coverage as one grey channel), decoded off the
// GL thread and uploaded on it as a one-channel texture that reads as white with the coverage in
// alpha. Decoding and uploading the largest atlas ("mplus", 4096 x 2048) is most of the font
// loading's cost, so the decode runs in the fonts' parallel parse tasks and the GL step only
// uploads; one channel instead of RGBA quarters both (benchmarks/startup_bench.cpp).
//
//   gfx::FontAtlas atlas = gfx::DecodeFontAtlas("lobster", asset_read_lock);   // any thread
//   gl::GLTextureHolder texture = gfx::UploadFontAtlasGL(atlas);             // GL thread

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gl {
class GLTextureHolder;
}

namespace gfx {

struct FontAtlas {
    std::string name;  // the texture's first name, "<font>_rgba"
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<unsigned char> coverage;  // one byte per texel, rows top to bottom
};

// "<font>_rgba.png" from the assets, read under `asset_read_lock` and decoded to one 8-bit channel.
// A file not in the assets or that does not decode throws kestel::exception naming the file.
FontAtlas DecodeFontAtlas(std::string_view font_name, std::mutex& asset_read_lock);

// An R8 texture with its mipmap chain holding the atlas, labelled with its name, sampled as
// (1, 1, 1, coverage). GL thread.
gl::GLTextureHolder UploadFontAtlasGL(FontAtlas const& atlas);

}  // namespace gfx
