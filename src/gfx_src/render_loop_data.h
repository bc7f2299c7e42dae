#pragma once
// The render loop's own GL resources, shared by every pass: the game's textures by name, its shared
// mesh buffers, the lit materials, the render targets and framebuffers of the passes, the ring of
// pixel-unpack buffers for ski-mark uploads, tiny fallback textures, the shared quads, and caches of
// per-use buffers and textures by name.
//
//   gfx::RenderLoopData loop;
//   loop.LoadGL();                                  // once while loading
//   gl::GLTextureHolder& map = loop.GetTexture("minimap", 2);
//
// Lives on the GL thread for the whole session: the loading sequence fills it, the passes read it
// (gfx_src/render_context.h borrows it for one pass). Unlike the frame's render data it owns GL
// objects, so it is never handed to the worker. Every holder queues its GL deletion on the GL task
// list when dropped; nothing is queued once the GL context is gone.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "gfx_src/mesh_map.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_fbo_holder.h"
#include "gl_src/gl_syncer.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_types.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_src/material_set.h"

namespace gfx {

// The pixel-unpack buffers of the ski-mark uploads, 4096 bytes each, used in turn. Move-only; the
// buffers are deleted on the GL thread (a name GL no longer knows as a buffer is logged and skipped).
class UnpackBufferRing {
public:
    static constexpr std::size_t kBuffers = 4;
    static constexpr std::size_t kBufferBytes = 4096;

    UnpackBufferRing() = default;
    UnpackBufferRing(UnpackBufferRing&& other) noexcept { swap(other); }
    UnpackBufferRing& operator=(UnpackBufferRing&& other) noexcept {
        swap(other);
        return *this;
    }
    ~UnpackBufferRing();
    void swap(UnpackBufferRing& other) noexcept {
        std::swap(ids_, other.ids_);
        std::swap(index_, other.index_);
    }

    // GL thread: creates the buffers that do not exist yet; throws gl::GLException on a GL error.
    void CreateGL();
    // The next buffer of the ring.
    gl::GLuint Advance() {
        index_ = (index_ + 1) % kBuffers;
        return ids_[index_];
    }
    std::array<gl::GLuint, kBuffers> const& ids() const { return ids_; }

private:
    std::array<gl::GLuint, kBuffers> ids_{};
    std::size_t index_ = 0;
};

struct fallback_texture_t {
    std::string_view name;
    gl::GLTextureHolder texture;
};

struct RenderLoopData {
    gfx::TexturePool textures;
    // The shared mesh buffers by name; renderers keep their models under "vnf".
    gfx::MeshMap meshes;
    gl::MaterialSet materials;
    // Bound as the occlusion depth texture when a pass has none with texels: a depth texture whose
    // depth is the far plane, so nothing is shadowed.
    gl::GLTextureHolder fallback_texture;
    // The unit square as a triangle fan of four corners, one stream of two floats ("aVertex").
    gl::GLVBOHolder sprite_quad;

    // Render targets, made and resized by the passes: "camera_color_ref", "camera_depth_ref",
    // "depthblur_color_0", "depthblur_color_1".
    gl::GLTextureHolder camera_color;
    gl::GLTextureHolder camera_depth;
    std::array<gl::GLTextureHolder, 2> depthblur_color;
    // The scene colour the passes after the scene draw on and the post-process pass reads: the scene
    // target ("ocamera_color") once the scene pass has bound it, depth-blur target 0 once the depth
    // blur has drawn. Set by the passes every frame; null before the first.
    gl::GLTextureHolder const* scene_colour = nullptr;
    // The game menu draws into depth-blur target 0: its id and width, taken every frame.
    gl::GLuint menu_color_texture = 0;
    std::int32_t menu_color_width = 0;
    gl::GLTextureHolder spare_texture;
    // The third is the game menu's, the fourth the scene pass's.
    std::array<gl::GLFBOHolder, 8> framebuffers;
    gl::GLSyncer skimarks_fence;
    // Alternated by the frame number's parity.
    std::array<gl::GLFBOHolder, 2> occlusion_framebuffers;
    std::array<gl::GLTextureHolder, 2> occlusion_depth;
    // Whether each occlusion depth texture holds nothing but the cleared depth, so that a frame in
    // which nothing casts a shadow can leave it as it is: the texture and storage generation that
    // was cleared without casters (GL reuses names; new storage renews the generation), 0 for none.
    struct cleared_depth_t {
        std::uint32_t texture = 0;
        std::int32_t generation = 0;
        friend bool operator==(cleared_depth_t const&, cleared_depth_t const&) = default;
    };
    std::array<cleared_depth_t, 2> occlusion_depth_cleared{};
    UnpackBufferRing unpack_ring;
    // The full-screen quad of post-processing (x, y in -1..1, triangle fan), the light-line quad
    // with "aUV", one spare, the index buffer of the line pass.
    gl::GLVBOHolder postprocess_quad;
    gl::GLVBOHolder light_quad;
    gl::GLVBOHolder spare_quad;
    gl::GLVBOHolder line_indices;
    // The unit square as a triangle strip ((1,1), (0,1), (1,0), (0,0), z 0) and the vertex-index
    // streams 0..119, as 32-bit unsigned integers and as floats, for passes that build their
    // vertices from the index in the shader.
    gl::GLVBOHolder unit_square_strip;
    gl::GLVBOHolder vertex_index_stream;
    gl::GLVBOHolder vertex_index_stream_float;
    // 2 x 2 textures: "emptyDepthTexture", "emptyTexture2D_RGBA", "emptyTexture2D_RGBA_Fill0",
    // "emptyTexture2D_RGBA_Fill1", "emptyTexture2D_RGB", "emptyTexture2D_R_Fill0",
    // "emptyTexture2D_R_Fill1".
    std::array<fallback_texture_t, 7> fallback_textures{{{"emptyDepthTexture", {}},
                                                         {"emptyTexture2D_RGBA", {}},
                                                         {"emptyTexture2D_RGBA_Fill0", {}},
                                                         {"emptyTexture2D_RGBA_Fill1", {}},
                                                         {"emptyTexture2D_RGB", {}},
                                                         {"emptyTexture2D_R_Fill0", {}},
                                                         {"emptyTexture2D_R_Fill1", {}}}};
    std::map<std::string, gl::GLVBOHolder, std::less<>> vbo_cache;
    std::map<std::string, gl::GLTextureHolder, std::less<>> texture_cache;
    bool loaded = false;  // LoadGL has made everything above that it makes

    // GL thread, once while loading: the unpack ring, the fallback textures, the shared quads and
    // index streams.
    // Throws gl::GLException on a GL error.
    void LoadGL();
    // The buffer kept for render number `n`; an empty holder the first time. The reference stays
    // valid while the render-loop data lives.
    gl::GLVBOHolder& GetVBO(std::uint64_t n);
    // The texture kept for (name, n); an empty holder the first time. Distinct pairs never share a
    // holder ("x" with 10 and "x1" with 0 are two).
    gl::GLTextureHolder& GetTexture(std::string_view name, std::uint64_t n);
    // The fallback texture of that name, or null.
    gl::GLTextureHolder const* FallbackTexture(std::string_view name) const;
};

// The texture of that name in `pool`. A name the pool lacks gets the render loop's fallback texture
// of the name `fallback` instead (one warning per missing name and process), so a draw never samples
// whatever texture a unit held before; null when that fallback has no texels either. GL thread.
gl::GLTextureHolder const* TextureOrFallback(RenderLoopData const& loop, gfx::TexturePool const& pool,
                                             std::string_view name, std::string_view fallback);

// The cache key of (name, n): the name, a '#', the number in decimal. The number has no '#', so the
// last '#' splits any key back into its pair.
std::string RenderLoopCacheKey(std::string_view name, std::uint64_t n);

}  // namespace gfx
