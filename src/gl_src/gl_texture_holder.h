#pragma once
// A GL texture and what its last upload made of it. The uploads (gl_texture.h) fill the fields
// on the GL thread; everyone else reads them. Dropping or erasing the holder queues the texture's
// deletion on the GL task list (gl_task_list.h).
//
// Move-only; a move swaps the whole state, so the moved-from holder releases whatever the
// destination held.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "gl_src/gl_types.h"
#include "math_src/vec.h"

namespace gl {

struct CompressedTexture;
struct TextureSampling;

// Everything a GLTextureHolder owns, in one record so that a move swaps it whole.
struct texture_state_t {
    std::int32_t kind = 2;  // 2 for every texture holder
    std::int32_t width = 0;  // texels of level 0; 0 x 0 when empty
    std::int32_t height = 0;
    std::optional<GLuint> texture;
    GLenum gl_type = 0;  // pixel component type of the last upload; 0 for compressed data
    GLenum format = 0;
    GLenum internal_format = 0;
    GLenum target = 0;  // GL_TEXTURE_2D once uploaded
    std::int32_t mip_count = 0;
    // Renewed by every erase and every storage (re)allocation: the texture-unit cache tells
    // textures apart by (texture, generation), because GL reuses names.
    std::int32_t generation = 0;
};

class GLTextureHolder : public texture_state_t {
public:
    GLTextureHolder();
    GLTextureHolder(GLTextureHolder&& other) noexcept : GLTextureHolder() { swap(other); }
    GLTextureHolder& operator=(GLTextureHolder&& other) noexcept { swap(other); return *this; }
    ~GLTextureHolder();

    void swap(GLTextureHolder& other) noexcept { std::swap<texture_state_t>(*this, other); }

    // Queues the deletion of the texture, whatever size a failed upload left (which also unbinds it
    // from every texture unit on the GL thread) and resets the holder with a fresh generation. Any thread.
    void erase();

    // Uploads (gl_texture.cpp). GL thread only; they bind through the texture-unit cache and throw
    // GLException naming `label` when GL fails.
    //
    // Immutable storage of mip_count levels (0: the full chain) of size (width, height), then,
    // when `data` is given, level 0 from it (rows of `format` x `gl_type`, tightly packed) and the
    // generated mipmaps. Storage of the same shape (mips, size, formats, target) is kept with its
    // GL name and generation; without data that costs no GL call at all. Another shape replaces
    // the texture.
    void upload_impl(std::int32_t mip_count, math::Vec2<std::int32_t> size, GLenum gl_type, void const* data,
                     GLenum format, GLenum internal_format, GLenum target, std::string_view label);
    // The texels [origin, origin + size) of `level` from `data` (rows of `format` x `gl_type`,
    // tightly packed) into the existing storage, which must cover the region (GL error otherwise).
    // The holder's fields do not change, so this is const like bind.
    void upload_region(math::Vec2<std::int32_t> origin, math::Vec2<std::int32_t> size, GLenum gl_type,
                       void const* data, GLenum format, std::string_view label, std::int32_t level = 0) const;
    // Every level below 0 generated anew from level 0; nothing when the texture has one level.
    void generate_mipmaps(std::string_view label) const;
    // A new texture from the container's ETC2/EAC levels, each level half the size of the one
    // before. Throws before any level is uploaded when the format is unknown or the level count
    // is 0 or longer than the full chain; the half-built texture is released.
    static GLTextureHolder upload_compressed(gl::CompressedTexture const& container, std::string_view label);
    // Binds the texture on a unit of the texture-unit cache with `sampling` (trilinear filtering
    // needs mip_count > 1) and makes that unit active. Returns the unit.
    std::int32_t bind(TextureSampling const& sampling) const;
};

}  // namespace gl
