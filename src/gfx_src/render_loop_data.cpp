/*
 * Creates the small GL objects that the passes share and answers lookups of them by name. LoadGL
 * runs first, on the GL thread: it fills the unpack ring, the 2 x 2 fallback textures, the quads
 * and the index streams. Afterwards passes fetch per-use buffers and textures from two caches
 * keyed by name and number. TextureOrFallback joins the two sides: it searches the texture pool
 * and turns to a fallback texture only when the pool lacks the name.
 */
#include "gfx_src/render_loop_data.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_vertex_layout.h"
#include "gl_src/sorted_names.h"
#include "util_src/log.h"

namespace gfx {
namespace {

// GL names die with their context, so once either flag is set there is nothing left to delete and
// no task should be queued.
bool GLContextAlive() { return !gl::detail::context_lost.load() && !gl::detail::state_destroyed.load(); }

// One row describes the upload of one fallback texture; LoadGL pairs rows and textures by index,
// so both lists must keep the same order.
struct fallback_fill_t {
    GLenum internal_format;
    GLenum format;
    GLenum type;
    int fill;  // every byte's value; -1: no data
};

// In the order of RenderLoopData::fallback_textures.
constexpr fallback_fill_t kFallbackFills[7] = {
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, -1},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, -1},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0},  // 0, 0, 0, 255 below
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 255},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, -1},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 255},
};

// Each corner takes 8 bytes, two floats. The order of the corners must suit the primitive of the
// draw: the post-process and sprite quads run around the outline for a fan, while the light quad
// zigzags as a strip does.
gl::GLVBOHolder MakeQuad(std::vector<math::Vec2<float>> const& corners) {
    gl::GLVBOHolder quad(gl::VertexData{
        .vertex_count = static_cast<std::uint32_t>(corners.size()), .streams = {{corners.data(), 8, 2, GL_FLOAT, 4}}});
    quad.flush_raw_dataGL_();
    return quad;
}

// One stream of `count` elements of one 4-byte component each, uploaded.
template <typename T>
gl::GLVBOHolder MakeIndexStream(std::uint32_t count, GLenum type) {
    // The stream below is described with 4 bytes per element, so a T of another size would be read
    // at wrong offsets. That `type` matches T is up to the caller.
    static_assert(sizeof(T) == 4);
    std::vector<T> values(count);
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = static_cast<T>(i);
    gl::GLVBOHolder stream(gl::VertexData{.vertex_count = count, .streams = {{values.data(), 4, 1, type, 4}}});
    stream.flush_raw_dataGL_();
    return stream;
}

// Equal to kLineShaderMaxVerts of the shader catalogue, but a separate constant.
constexpr std::uint32_t kIndexStreamLength = 120;

}  // namespace

UnpackBufferRing::~UnpackBufferRing() {
    // A default-made ring, or one that was swapped with such a ring, holds only zeros and queues
    // nothing.
    bool any = false;
    for (GLuint id : ids_)
        any = any || id != 0;
    if (!any || !GLContextAlive())
        return;
    // The ids are copied into the task because it may run after the ring is gone.
    gl::detail::queue_gl_task([ids = ids_] {
        for (GLuint id : ids) {
            if (id == 0)
                continue;
            // glDeleteBuffers silently ignores unknown names; asking first is what makes the
            // warning possible.
            if (glIsBuffer(id) == GL_TRUE)
                glDeleteBuffers(1, &id);
            else
                LOG_W << "GL: Tried deleting non-buffer" << id << " ";
        }
    });
}

// Slots that already have a name are skipped, so a repeated call creates only what is absent.
void UnpackBufferRing::CreateGL() {
    for (GLuint& id : ids_) {
        if (id != 0)
            continue;
        std::optional<GLuint> const name = gl::detail::GenGLName(glGenBuffers, GL_POS);
        gl::detail::ThrowGLErrors(GL_POS, "glGenBuffers");
        // Stored before the storage is allocated, so that the destructor still finds the name if
        // the check after glBufferData throws.
        id = name.value_or(0);
        gl::GLGlobalState::instance().bind_pixel_unpack_buffer(id);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, kBufferBytes, nullptr, GL_STREAM_DRAW);
        gl::detail::ThrowGLErrors(GL_POS, "glBufferData");
    }
    // Left bound, every later texture upload would read from the buffer instead of client memory.
    gl::GLGlobalState::instance().bind_pixel_unpack_buffer(0);
}

void RenderLoopData::LoadGL() {
    // Comes first and ends with no unpack buffer bound, which the texture uploads below rely on.
    unpack_ring.CreateGL();
    for (std::size_t i = 0; i < fallback_textures.size(); ++i) {
        fallback_fill_t const& fallback = kFallbackFills[i];
        std::vector<std::uint8_t> pixels;
        if (fallback.fill >= 0) {
            // The rows with a fill are RGBA or single-channel; the RGB row has none and never gets
            // here. For an RGBA row this makes 16 bytes, with alpha at 3, 7, 11 and 15.
            std::size_t const channels = fallback.format == GL_RGBA ? 4 : 1;
            pixels.assign(2 * 2 * channels, static_cast<std::uint8_t>(fallback.fill));
            if (channels == 4)
                for (std::size_t p = 3; p < pixels.size(); p += 4)
                    pixels[p] = 255;  // opaque black, or all 255
        }
        fallback_textures[i].texture.upload_impl(1, {2, 2}, fallback.type, pixels.empty() ? nullptr : pixels.data(),
                                                 fallback.format, fallback.internal_format, GL_TEXTURE_2D,
                                                 fallback_textures[i].name);
    }
    postprocess_quad = MakeQuad({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    // A sprite quad that was uploaded before this call is kept; the other quads are made anew.
    if (!sprite_quad.flushed())
        sprite_quad = MakeQuad({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    light_quad = MakeQuad({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    unit_square_strip = gl::GLVBOHolder::FromVec3({{1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    unit_square_strip.flush_raw_dataGL_();
    vertex_index_stream = MakeIndexStream<std::uint32_t>(kIndexStreamLength, GL_UNSIGNED_INT);
    vertex_index_stream_float = MakeIndexStream<float>(kIndexStreamLength, GL_FLOAT);
    // Set last, so an exception from any step above leaves it false.
    loaded = true;
}

std::string RenderLoopCacheKey(std::string_view name, std::uint64_t n) {
    std::string key(name);
    key += '#';
    key += std::to_string(n);
    return key;
}

// The name part is fixed, so the number alone selects the buffer: 7 gives "doRender#7".
// try_emplace leaves an existing holder untouched, and map nodes do not move when others are
// inserted.
gl::GLVBOHolder& RenderLoopData::GetVBO(std::uint64_t n) {
    return vbo_cache.try_emplace(RenderLoopCacheKey("doRender", n)).first->second;
}

gl::GLTextureHolder& RenderLoopData::GetTexture(std::string_view name, std::uint64_t n) {
    return texture_cache.try_emplace(RenderLoopCacheKey(name, n)).first->second;
}

// Also returns a holder that LoadGL has not filled yet; TextureOrFallback therefore checks the
// size itself.
gl::GLTextureHolder const* RenderLoopData::FallbackTexture(std::string_view name) const {
    for (fallback_texture_t const& f : fallback_textures)
        if (f.name == name)
            return &f.texture;
    return nullptr;
}

gl::GLTextureHolder const* TextureOrFallback(RenderLoopData const& loop, gfx::TexturePool const& pool,
                                             std::string_view name, std::string_view fallback) {
    // The binary search needs the pool's names sorted, and the index found is used for the
    // parallel list of textures.
    auto const [index, found] = gl::BinarySearchByName(pool.names(), name);
    if (found)
        return &pool.textures()[index];
    {
        // Any thread may draw a test frame; the game draws on the GL thread only.
        static std::mutex lock;
        // Shared by all callers in the process and searched only on a miss. It owns copies of the
        // names, since a view may not outlive the call.
        static std::vector<std::string> reported;
        std::lock_guard const guard(lock);
        if (std::find(reported.begin(), reported.end(), name) == reported.end()) {
            reported.emplace_back(name);
            LOG_W << "Texture not loaded, the fallback texture stands in:" << name << "->" << fallback;
        }
    }
    gl::GLTextureHolder const* stand_in = loop.FallbackTexture(fallback);
    // One side is widened to 64 bits first so that the product of two large sizes cannot overflow.
    if (stand_in == nullptr || static_cast<std::int64_t>(stand_in->width) * stand_in->height < 1)
        return nullptr;
    return stand_in;
}

}  // namespace gfx
