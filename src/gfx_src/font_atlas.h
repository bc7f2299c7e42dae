#pragma once
// A font's atlas texture ("<font>_rgba.png": white, glyph coverage in alpha), decoded off the GL
// thread and uploaded on it. Decoding the largest atlas ("mplus", 2048 x 2048) is most of the font
// loading's cost, so it runs in the fonts' parallel parse tasks; the GL step only uploads.
//
//   gfx::FontAtlas atlas = gfx::DecodeFontAtlas("lobster", asset_read_lock);   // any thread
//   gl::GLTextureHolder texture = gfx::UploadFontAtlasGL(atlas);             // GL thread

#include <mutex>
#include <string>
#include <string_view>

#include "misc_src/png_io.h"

namespace gl {
class GLTextureHolder;
}

namespace gfx {

struct FontAtlas {
    std::string name;  // the texture's first name, "<font>_rgba"
    util::rgba8_image_t image;
};

// "<font>_rgba.png" from the assets, read under `asset_read_lock` and decoded to 8-bit RGBA. A file
// not in the assets or that does not decode throws kestel::exception naming the file.
FontAtlas DecodeFontAtlas(std::string_view font_name, std::mutex& asset_read_lock);

// An RGBA8 texture with its mipmap chain holding the atlas, labelled with its name. GL thread.
gl::GLTextureHolder UploadFontAtlasGL(FontAtlas const& atlas);

}  // namespace gfx
