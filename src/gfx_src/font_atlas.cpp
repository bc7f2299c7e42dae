#include "gfx_src/font_atlas.h"

#include <optional>
#include <vector>

#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_texture_swizzle.h"
#include "misc_src/png_io.h"
#include "kestel_src/assets.h"
#include "util_src/exception.h"

namespace gfx {

FontAtlas DecodeFontAtlas(std::string_view font_name, std::mutex& asset_read_lock) {
    std::string const name = std::string(font_name) + "_rgba";
    std::string const file = name + ".png";
    std::optional<std::vector<unsigned char>> bytes;
    {
        std::lock_guard lock(asset_read_lock);
        bytes = kestel::assets::load_raw_found(file);
    }
    if (!bytes)
        throw kestel::exception("Could not find: " + file);
    try {
        util::marray<unsigned char> grey = util::load_png_grey_u8_or_throw(std::move(*bytes));
        return FontAtlas{.name = name,
                         .width = grey.size().width,
                         .height = grey.size().height,
                         .coverage = grey.data()};
    } catch (std::exception const& e) {
        throw kestel::exception(file + ": " + e.what());
    }
}

gl::GLTextureHolder UploadFontAtlasGL(FontAtlas const& atlas) {
    gl::GLTextureHolder texture;
    texture.upload_impl(0, {atlas.width, atlas.height}, GL_UNSIGNED_BYTE, atlas.coverage.data(), GL_RED, GL_R8,
                        GL_TEXTURE_2D, atlas.name);
    gl::SwizzleRedToAlphaGL(texture, atlas.name.c_str());
    return texture;
}

}  // namespace gfx
