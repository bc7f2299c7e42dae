/*
 * Creates 2D textures with immutable storage, fills them with plain or compressed pixels, and
 * binds them through the shared texture unit cache. The upload functions first bind the texture,
 * which also makes its unit active, because the GL calls that follow act on the active unit. Plain
 * uploads send level 0 and let GL build the other levels, while compressed uploads send each level
 * from the container. GL errors are checked after the main steps and thrown with a message that
 * names the upload.
 */
#include "gl_src/gl_texture.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "gl_src/compressed_texture.h"
#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "util_src/object_id.h"

namespace gl {
namespace {

// The # operator takes the argument before macro expansion, so the text is the GL name and not its
// number.
#define ZUV_ENUM_NAME(e) std::pair<GLenum, std::string_view>{e, #e}
constexpr std::array kEnumNames = {
    ZUV_ENUM_NAME(GL_COMPRESSED_R11_EAC),
    ZUV_ENUM_NAME(GL_COMPRESSED_RG11_EAC),
    ZUV_ENUM_NAME(GL_COMPRESSED_RGB8_ETC2),
    ZUV_ENUM_NAME(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2),
    ZUV_ENUM_NAME(GL_COMPRESSED_RGBA8_ETC2_EAC),
    ZUV_ENUM_NAME(GL_COMPRESSED_SIGNED_R11_EAC),
    ZUV_ENUM_NAME(GL_COMPRESSED_SIGNED_RG11_EAC),
    ZUV_ENUM_NAME(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC),
    ZUV_ENUM_NAME(GL_COMPRESSED_SRGB8_ETC2),
    ZUV_ENUM_NAME(GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2),
    ZUV_ENUM_NAME(GL_DEPTH_COMPONENT),
    ZUV_ENUM_NAME(GL_DEPTH_COMPONENT24),
    ZUV_ENUM_NAME(GL_DEPTH_COMPONENT32F),
    ZUV_ENUM_NAME(GL_FLOAT),
    ZUV_ENUM_NAME(GL_INT),
    ZUV_ENUM_NAME(GL_LUMINANCE),
    ZUV_ENUM_NAME(GL_R16F),
    ZUV_ENUM_NAME(GL_RED),
    ZUV_ENUM_NAME(GL_R8),
    ZUV_ENUM_NAME(GL_RG),
    ZUV_ENUM_NAME(GL_RG8),
    ZUV_ENUM_NAME(GL_RGB8),
    ZUV_ENUM_NAME(GL_RGBA),
    ZUV_ENUM_NAME(GL_RGBA16F),
    ZUV_ENUM_NAME(GL_RGBA8),
    ZUV_ENUM_NAME(GL_RGBA32F),
    ZUV_ENUM_NAME(GL_RGBA_INTEGER),
    ZUV_ENUM_NAME(GL_TEXTURE_2D),
    ZUV_ENUM_NAME(GL_UNSIGNED_INT),
    ZUV_ENUM_NAME(GL_UNSIGNED_SHORT),
};
#undef ZUV_ENUM_NAME
// Adding or removing an entry above means changing this number too.
static_assert(kEnumNames.size() == 30);

// Every upload samples clamped to the edge, unfiltered by request: the unit cache then picks
// trilinear for mipmapped textures and linear for the others.
TextureSampling const kUploadSampling{.filter = std::nullopt, .wrap = GL_CLAMP_TO_EDGE, .depth_compare = false};

// GL reads the rows of level 0 padded to the unpack alignment. The alignment that the channel
// count gives is only sent when it is 1, 2, 4 or 8, so three-channel rows keep whatever GL had:
// when that does not divide the tightly packed row, GL would read past the caller's pixels, so
// the alignment drops to 1 for this upload.
void set_unpack_alignment(GLGlobalState& gs, GLenum gl_type, GLenum format, std::int32_t width) {
    std::int32_t const channels = format_channel_count(format);
    gs.set_pixel_store_alignment(gl_type, channels);
    // Computed in 64 bits so that a wide row cannot overflow. Five GL_RGB pixels of unsigned bytes
    // take 5 x 3 x 1 = 15 bytes.
    std::int64_t const row_bytes = std::int64_t{width} * channels * bytes_per_component(gl_type);
    // With an alignment of 4, a 15-byte row leaves remainder 3 and the alignment drops to 1, while
    // a 12-byte row of four pixels keeps it. An alignment not yet known is handled like one that
    // does not fit.
    if (!gs.pixel_store_alignment_ || row_bytes % *gs.pixel_store_alignment_ != 0)
        gs.set_pixel_store_alignment(GL_UNSIGNED_BYTE, 1);
}

// The message text of upload_impl's error checks: the label, then the requested shape by name.
std::string upload_message(std::string_view label, std::int32_t mip_count, math::Vec2<std::int32_t> size,
                           GLenum gl_type, GLenum format, GLenum internal_format) {
    std::string text(label);
    text += "\n num_mipmaps:" + std::to_string(mip_count);
    text += " size:" + std::to_string(size.x) + "x" + std::to_string(size.y);
    text += "\n gl_type:" + GLEnumName(gl_type);
    text += " format:" + GLEnumName(format);
    text += " internalformat:" + GLEnumName(internal_format);
    return text;
}

}  // namespace

// Values missing from the table come out as decimal numbers, so GL_UNSIGNED_BYTE reads as "5121".
std::string GLEnumName(GLenum value) {
    for (auto const& [e, name] : kEnumNames)
        if (e == value) return std::string(name);
    return std::to_string(value);
}

std::int32_t format_channel_count(GLenum format) {
    switch (format) {
        case GL_RGB:
        case GL_COMPRESSED_RGB8_ETC2: return 3;
        case GL_RGBA:
        case GL_COMPRESSED_RGBA8_ETC2_EAC: return 4;
        case GL_LUMINANCE_ALPHA:
        case GL_RG:
        case GL_COMPRESSED_RG11_EAC:
        case GL_COMPRESSED_SIGNED_RG11_EAC: return 2;
        // Anything unlisted counts as one channel, which suits GL_RED and GL_DEPTH_COMPONENT. A
        // sized format such as GL_RGBA8 also ends up here, so pass the pixel format and not the
        // storage format.
        default: return 1;
    }
}

GLenum compressed_format_for_channels(std::int32_t channels) {
    switch (channels) {
        case 1: return GL_COMPRESSED_R11_EAC;
        case 2: return GL_COMPRESSED_RG11_EAC;
        case 3: return GL_COMPRESSED_RGB8_ETC2;
        case 4: return GL_COMPRESSED_RGBA8_ETC2_EAC;
        // Zero is no valid storage format, so glTexStorage2D rejects it in upload_compressed.
        default: return 0;
    }
}

std::int32_t full_mip_chain_length(std::int32_t width, std::int32_t height) {
    std::int32_t levels = 1;
    // Halves the longer side, rounding down, until it reaches 1: 256x64 takes 8 halvings and gives
    // 9 levels, 5x3 goes 5, 2, 1 and gives 3. A size of 0 still gives 1.
    for (std::int32_t m = std::max(width, height); m > 1; m /= 2) ++levels;
    return levels;
}

std::vector<math::Vec2<std::int32_t>> mip_level_sizes(std::int32_t width, std::int32_t height, std::size_t levels) {
    std::vector<math::Vec2<std::int32_t>> sizes;
    sizes.reserve(levels);
    math::Vec2<std::int32_t> size{width, height};
    for (std::size_t i = 0; i < levels; ++i) {
        sizes.push_back(size);
        // Each side stops at 1 on its own, so 8x2 with four levels gives 8x2, 4x1, 2x1, 1x1.
        // Asking for more levels repeats 1x1.
        size = {std::max(size.x / 2, 1), std::max(size.y / 2, 1)};
    }
    return sizes;
}

void GLTextureHolder::upload_impl(std::int32_t requested_mips, math::Vec2<std::int32_t> size, GLenum type,
                                  void const* data, GLenum pixel_format, GLenum storage_format, GLenum tex_target,
                                  std::string_view label) {
    // A request of 0 means the full chain. It is resolved first so that the comparison below sees
    // the real level count: 0 and 9 are the same shape for a 256x256 texture.
    std::int32_t const mips = requested_mips == 0 ? full_mip_chain_length(size.x, size.y) : requested_mips;
    // The GL type is not part of the shape: the same storage takes pixels of any matching type.
    bool const keep = texture.has_value() && mip_count == mips && width == size.x && height == size.y &&
                      format == pixel_format && internal_format == storage_format && target == tex_target;
    // The storage already fits and there are no pixels to send. Without a fitting texture, null
    // data still allocates storage and leaves its contents undefined.
    if (keep && data == nullptr) return;

    std::string const message = upload_message(label, mips, size, type, pixel_format, storage_format);
    GLGlobalState& gs = GLGlobalState::instance();

    if (!keep) {
        // Storage made by glTexStorage2D cannot be resized or change format, so a new shape needs
        // a new texture name.
        erase();
        detail::run_gl_tasks();  // the old texture goes now, before its replacement is created
        detail::LogGLErrors(GL_POS);
        GLuint name = 0;
        glGenTextures(1, &name);
        detail::ThrowGLErrors(GL_POS, message);
        // Stored before the storage call, so the holder already owns the name if a later check
        // throws.
        texture = name;
        kind = 2;
        mip_count = mips;
        width = size.x;
        height = size.y;
        gl_type = type;
        format = pixel_format;
        internal_format = storage_format;
        target = tex_target;
        // GL may hand out a freed name again; the new generation tells this texture from an
        // earlier one with the same name. Reusing the storage keeps the old generation.
        generation = util::next_object_id();
    }

    // Must precede the parameter, storage and pixel calls, which all act on the texture bound to
    // the active unit.
    bind(kUploadSampling);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    if (!keep) {
        detail::LogGLErrors(GL_POS);
        glTexStorage2D(target, mips, storage_format, size.x, size.y);
        detail::ThrowGLErrors(GL_POS, message);
    }

    if (data == nullptr) return;
    detail::LogGLErrors(GL_POS);
    set_unpack_alignment(gs, type, pixel_format, size.x);
    detail::ThrowGLErrors(GL_POS, message);
    detail::LogGLErrors(GL_POS);
    // While an unpack buffer is bound, GL takes the data pointer as an offset into it, so it is
    // unbound before client memory is passed.
    gs.bind_pixel_unpack_buffer(0);
    detail::ThrowGLErrors(GL_POS, message);
    glTexSubImage2D(target, 0, 0, 0, size.x, size.y, pixel_format, type, data);
    detail::ThrowGLErrors(GL_POS, message);
    // Only level 0 was sent, so the smaller levels are rebuilt from it on each upload, including
    // one that reuses the storage.
    if (mips != 1) glGenerateMipmap(target);
}

// Changes pixels only; the holder's shape and generation stay as they were. The texture must
// already have storage covering the region at this level. Other levels are not rebuilt, so after
// changing level 0 of a mipmapped texture call generate_mipmaps.
void GLTextureHolder::upload_region(math::Vec2<std::int32_t> origin, math::Vec2<std::int32_t> size, GLenum type,
                                    void const* data, GLenum pixel_format, std::string_view label,
                                    std::int32_t level) const {
    GLGlobalState& gs = GLGlobalState::instance();
    bind(kUploadSampling);
    detail::LogGLErrors(GL_POS);
    // Uses the width of the region, not of the texture, because data is expected to hold tightly
    // packed rows of the region.
    set_unpack_alignment(gs, type, pixel_format, size.x);
    gs.bind_pixel_unpack_buffer(0);
    glTexSubImage2D(target, level, origin.x, origin.y, size.x, size.y, pixel_format, type, data);
    detail::ThrowGLErrors(GL_POS, label);
}

void GLTextureHolder::generate_mipmaps(std::string_view label) const {
    if (mip_count <= 1) return;
    bind(kUploadSampling);
    detail::LogGLErrors(GL_POS);
    glGenerateMipmap(target);
    detail::ThrowGLErrors(GL_POS, label);
}

GLTextureHolder GLTextureHolder::upload_compressed(gl::CompressedTexture const& container, std::string_view label) {
    // A local: when a step throws, its destructor erases the half-built texture.
    GLTextureHolder holder;
    auto const w = static_cast<std::int32_t>(container.width);
    auto const h = static_cast<std::int32_t>(container.height);
    std::size_t const level_count = container.levels.size();
    std::vector<math::Vec2<std::int32_t>> const sizes = mip_level_sizes(w, h, level_count);
    // The container's format field is used as a channel count from 1 to 4.
    GLenum const compressed = compressed_format_for_channels(container.format);

    holder.erase();
    detail::run_gl_tasks();
    detail::LogGLErrors(GL_POS);
    GLuint name = 0;
    glGenTextures(1, &name);
    detail::ThrowGLErrors(GL_POS, label);
    holder.texture = name;

    holder.kind = 2;
    holder.width = w;
    holder.height = h;
    holder.gl_type = 0;
    holder.format = compressed;
    holder.internal_format = compressed;
    holder.target = GL_TEXTURE_2D;
    // The chain is exactly as long as the container provides, as no smaller levels are generated
    // here.
    holder.mip_count = static_cast<std::int32_t>(level_count);
    holder.generation = util::next_object_id();

    // Wrap S and T come from the sampling; unlike upload_impl no wrap parameters are sent here.
    holder.bind(kUploadSampling);

    // Unknown formats, no levels and more levels than the full chain all fail here, before any
    // level is sent.
    detail::LogGLErrors(GL_POS);
    glTexStorage2D(GL_TEXTURE_2D, holder.mip_count, compressed, w, h);
    detail::ThrowGLErrors(GL_POS, label);

    GLGlobalState& gs = GLGlobalState::instance();
    for (std::size_t i = 0; i < level_count; ++i) {
        std::vector<std::uint8_t> const& bytes = container.levels[i];
        gs.bind_pixel_unpack_buffer(0);
        // GL requires the byte count to match what the format needs for this level's size, so a
        // level that is too short or too long raises an error that the next check throws.
        glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, sizes[i].x, sizes[i].y, compressed,
                                  static_cast<GLsizei>(bytes.size()), bytes.data());
        detail::ThrowGLErrors(GL_POS, label);
    }
    return holder;
}

std::int32_t GLTextureHolder::bind(TextureSampling const& sampling) const {
    TextureUnitStateHolder& units = GLGlobalState::instance().texture_units_;
    // A holder without a texture binds name 0. The mip_count test tells the unit cache whether
    // smaller levels exist, which decides the default filter.
    std::int32_t const unit = units.bind(texture.value_or(0), generation, mip_count > 1, sampling);
    // The unit found may not be the active one, and callers go on to make GL calls that act on the
    // active unit.
    units.make_active(unit);
    return unit;
}

}  // namespace gl
