#include "gfx_src/font_atlas.h"

#include <optional>
#include <vector>

#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"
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
        return FontAtlas{.name = name, .image = util::load_png_rgba8_or_throw(std::move(*bytes))};
    } catch (std::exception const& e) {
        throw kestel::exception(file + ": " + e.what());
    }
}

gl::GLTextureHolder UploadFontAtlasGL(FontAtlas const& atlas) {
    gl::GLTextureHolder texture;
    texture.upload_impl(0, {atlas.image.width, atlas.image.height}, GL_UNSIGNED_BYTE, atlas.image.texels.data(),
                        GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, atlas.name);
    return texture;
}

}  // namespace gfx
