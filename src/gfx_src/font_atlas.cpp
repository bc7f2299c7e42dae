#include "gfx_src/font_atlas.h"

#include <optional>
#include <vector>

#include "gfx_src/mip_chain.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_texture_swizzle.h"
#include "misc_src/png_io.h"
#include "kestel_src/assets.h"
#include "util_src/exception.h"

namespace gfx {

void MakeFontAtlasMips(FontAtlas& atlas) {
    atlas.mips = MakeMipChain(atlas.coverage, atlas.width, atlas.height, 1);
}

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
        FontAtlas atlas{.name = name,
                        .width = grey.size().width,
                        .height = grey.size().height,
                        .coverage = grey.data(),
                        .mips = {}};
        MakeFontAtlasMips(atlas);
        return atlas;
    } catch (std::exception const& e) {
        throw kestel::exception(file + ": " + e.what());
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
