#pragma once
// Owners of OpenGL ES objects, and the deferred deletion that lets them be dropped on any thread.
//
// GL calls are made on the GL thread only, but holders are built and dropped everywhere (loading
// tasks build meshes off the GL thread). So a holder never deletes its GL object itself: it queues
// a deletion task on the GL task list, which the GL thread runs at its next opportunity (every
// frame, and before any holder creates a GL object). GL objects are created lazily on the GL thread
// the first time a holder is flushed, pushed or uploaded.
//
//   gl::GLVBOHolder quad(std::move(bytes), 6, std::move(layout));  // any thread
//   quad.flush_raw_dataGL_();                                      // GL thread: glBufferData
//   // ~GLVBOHolder on a loading thread queues the glDeleteBuffers ...
//   gl::detail::run_gl_tasks();                                    // ... which runs here
//
// Holders are move-only; a move swaps every member, so the moved-from holder releases whatever
// the destination held.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "gl_src/gl_types.h"
#include "math_src/vec.h"

namespace gfx {
struct CompressedTexture;
}

namespace gl {

struct TextureSampling;

// GL work deferred to the GL thread: queued from any thread, run in queue order by the GL thread.
// A member of GLGlobalState; reached through the free functions of gl::detail below.
class GLTaskList {
public:
    using task_t = std::function<void()>;

    // Any thread.
    void queue(task_t task);
    // GL thread. Runs the tasks queued so far, outside the lock; tasks they queue run at the next
    // call. Costs one atomic load when nothing is queued. Tasks must not throw.
    void run();
    // Drops every queued task without running it.
    void discard();
    // Queued tasks not yet run. Any thread.
    std::int64_t pending() const { return pending_.load(); }

private:
    std::atomic<std::int64_t> pending_{0};
    std::mutex lock_;  // guards tasks_; never held while a task runs
    std::vector<task_t> tasks_;
};

namespace detail {

// Set by GLGlobalState::teardown once the context is gone: no GL work may be queued any more.
inline std::atomic<bool> context_lost{false};
// Set by the destructor of GLGlobalState: the task list no longer exists.
inline std::atomic<bool> state_destroyed{false};

// Either teardown flag is set: holders forget their GL objects instead of queueing deletions.
bool gl_teardown_begun();

// Appends a task to the GL task list. Any thread. Dropped when a teardown flag is set; dropped with
// a warning when no GL state exists.
void queue_gl_task(std::function<void()> task);

// Runs the queued GL tasks. GL thread only; does nothing when no GL state exists.
void run_gl_tasks();

// True once the thread that runs the frame (and owns the context) is known.
bool has_gl_context();

// The framebuffer of the window: 0 under SDL/EGL. Set once by whoever creates the context, from
// GL_FRAMEBUFFER_BINDING right after creation; 0 until then. Any thread.
void set_default_framebuffer(GLuint name);
GLuint default_framebuffer();

// For code that binds a framebuffer with GL directly (a screenshot): the bound-framebuffer cache
// becomes unknown, so the next push or BindScreenAndClear binds again. GL thread; nothing happens
// when no GL state exists.
void forget_bound_framebuffer();

}  // namespace detail

// One attribute of an interleaved vertex.
struct VertexAttribLayout {
    std::uint64_t offset = 0;           // bytes from the start of a vertex
    std::uint64_t component_count = 0;  // 1..4
    std::uint64_t byte_size = 0;        // bytes of the attribute per vertex
    GLenum component_type = 0;          // e.g. GL_FLOAT

    friend bool operator==(VertexAttribLayout const&, VertexAttribLayout const&) = default;
};

// One stream of packed per-vertex elements, borrowed while a GLVBOHolder is built from it.
struct VertexStream {
    void const* data = nullptr;        // vertex_count elements of element_size bytes
    std::uint64_t element_size = 0;    // bytes per element, e.g. 12 for three floats
    std::uint64_t component_count = 0;
    GLenum component_type = 0;
    std::uint64_t component_size = 0;  // bytes per component; the element's alignment, > 0
};

struct VertexData {
    std::uint32_t vertex_count = 0;
    std::vector<VertexStream> streams;  // in stream order
};

// A GL vertex buffer and the interleaved vertex bytes waiting to be uploaded to it.
class GLVBOHolder {
public:
    // Empty: no target, no usage, no data; a fresh generation.
    GLVBOHolder();
    // Interleaved bytes of vertex_count vertices: GL_ARRAY_BUFFER, GL_STATIC_DRAW, stride =
    // bytes / vertex_count (0 when there are no vertices). Any thread.
    GLVBOHolder(std::vector<std::uint8_t> raw_data, std::uint32_t vertex_count,
                std::vector<VertexAttribLayout> layout);
    // Interleaves the streams: each stream's offset is the running byte count rounded up to its
    // component size, the stride is the total rounded up to the first stream's component size,
    // padding bytes are zero. Any thread.
    explicit GLVBOHolder(VertexData const& data);
    // One stream of three floats per vertex. Any thread.
    static GLVBOHolder FromVec3(std::vector<math::Vec3<float>> const& positions);

    GLVBOHolder(GLVBOHolder&& other) noexcept;
    GLVBOHolder& operator=(GLVBOHolder&& other) noexcept;
    GLVBOHolder(GLVBOHolder const&) = delete;
    GLVBOHolder& operator=(GLVBOHolder const&) = delete;
    ~GLVBOHolder();

    void swap(GLVBOHolder& other) noexcept;

    // Queues the deletion of the GL buffer and empties the holder; a fresh generation. A holder
    // without a buffer (never flushed) is left exactly as it is. Any thread.
    void erase();
    // Uploads the raw data once, creating the buffer if needed, then frees the CPU copy. Throws
    // GLException when GL fails. GL thread only.
    void flush_raw_dataGL_();

    std::uint32_t vertex_count() const { return vertex_count_; }
    std::optional<GLenum> target() const { return target_; }
    std::optional<GLenum> usage() const { return usage_; }
    std::vector<VertexAttribLayout> const& layout() const { return layout_; }
    std::uint32_t stride() const { return stride_; }
    std::vector<std::uint8_t> const& raw_data() const { return raw_data_; }
    std::optional<GLuint> buffer() const { return buffer_; }
    // Renewed whenever the GL content changes.
    std::int32_t generation() const { return generation_; }
    bool flushed() const { return flushed_; }
    bool uploaded() const { return uploaded_; }

private:
    std::uint32_t vertex_count_ = 0;
    std::optional<GLenum> target_;
    std::optional<GLenum> usage_;
    std::vector<VertexAttribLayout> layout_;
    std::uint32_t stride_ = 0;
    std::vector<std::uint8_t> raw_data_;  // released once GL has it
    std::optional<GLuint> buffer_;        // created at the first flush
    std::int32_t generation_ = 0;
    bool flushed_ = false;   // a flushed holder ignores further flushes
    bool uploaded_ = false;  // set by every upload, cleared only by erase
};

// A GL texture. The uploads fill the fields (GL thread); everyone else reads them.
class GLTextureHolder {
public:
    GLTextureHolder();
    GLTextureHolder(GLTextureHolder&& other) noexcept;
    GLTextureHolder& operator=(GLTextureHolder&& other) noexcept;
    GLTextureHolder(GLTextureHolder const&) = delete;
    GLTextureHolder& operator=(GLTextureHolder const&) = delete;
    ~GLTextureHolder();

    void swap(GLTextureHolder& other) noexcept;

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
    // A new texture from the container's ETC2/EAC levels, each level half the size of the one
    // before. Throws before any level is uploaded when the format is unknown or the level count
    // is 0 or longer than the full chain; the half-built texture is released.
    static GLTextureHolder upload_compressed(gfx::CompressedTexture const& container, std::string_view label);
    // Binds the texture on a unit of the texture-unit cache with `sampling` (trilinear filtering
    // needs mip_count > 1) and makes that unit active. Returns the unit.
    std::int32_t bind(TextureSampling const& sampling) const;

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

struct fbo_texture_attachment_t {
    GLenum point = 0;  // e.g. GL_COLOR_ATTACHMENT0
    GLuint texture = 0;
    std::int32_t generation = 0;
    GLenum target = 0;  // always GL_TEXTURE_2D
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(fbo_texture_attachment_t const&, fbo_texture_attachment_t const&) = default;
};

struct fbo_renderbuffer_attachment_t {
    GLenum point = 0;
    GLuint renderbuffer = 0;

    friend bool operator==(fbo_renderbuffer_attachment_t const&, fbo_renderbuffer_attachment_t const&) = default;
};

// A GL framebuffer and the attachments it should have. Attachments are recorded on any thread and
// applied by the next push on the GL thread.
class GLFBOHolder {
public:
    static constexpr std::size_t kMaxAttachments = 4;

    // No framebuffer, no attachments, dirty, a fresh identity.
    GLFBOHolder();
    GLFBOHolder(GLFBOHolder&& other) noexcept;
    GLFBOHolder& operator=(GLFBOHolder&& other) noexcept;
    GLFBOHolder(GLFBOHolder const&) = delete;
    GLFBOHolder& operator=(GLFBOHolder const&) = delete;
    ~GLFBOHolder();

    void swap(GLFBOHolder& other) noexcept;

    // Attaches level 0 of the texture at the point (any thread, no GL call). Setting the same
    // texture (name, generation, size) again keeps the holder clean. A fifth point throws the
    // fixed-capacity container's allocation exception and inserts nothing.
    void set_texture_attachment(GLenum point, GLTextureHolder const& texture);
    // Attaches a renderbuffer the caller owns at the point (any thread, no GL call); same capacity
    // rule.
    void set_renderbuffer_attachment(GLenum point, GLuint renderbuffer);

    // Binds the framebuffer, creating it and applying changed attachments first. Costs no GL call
    // when it is bound and clean. Throws GLException when an attachment fails. GL thread only.
    void push();
    // push, then clears the colour, depth and stencil buffers that have texture attachments,
    // under the requested render state (masks and viewport govern the clear). GL thread only.
    void push_and_clear();

    std::optional<GLuint> framebuffer() const { return framebuffer_; }
    // Never 0, which stands for the screen in the bound-framebuffer cache.
    std::int32_t identity() const { return identity_; }
    // Sorted ascending by attachment point.
    auto const& texture_attachments() const { return texture_attachments_; }
    auto const& renderbuffer_attachments() const { return renderbuffer_attachments_; }
    bool dirty() const { return dirty_; }

private:
    std::optional<GLuint> framebuffer_;
    std::int32_t identity_ = 0;
    boost::container::static_vector<fbo_texture_attachment_t, kMaxAttachments> texture_attachments_;
    boost::container::static_vector<fbo_renderbuffer_attachment_t, kMaxAttachments> renderbuffer_attachments_;
    bool dirty_ = true;  // attachments changed since the last push
};

// One GL fence, used to keep the CPU from running more than a frame ahead of the GPU.
class GLSyncer {
public:
    GLSyncer() = default;
    GLSyncer(GLSyncer&& other) noexcept;
    GLSyncer& operator=(GLSyncer&& other) noexcept;
    GLSyncer(GLSyncer const&) = delete;
    GLSyncer& operator=(GLSyncer const&) = delete;
    ~GLSyncer();

    void swap(GLSyncer& other) noexcept;

    // Waits up to 10 ms for the held fence; the result is ignored. GL thread only.
    void client_waitGL();
    // Replaces the held fence (deleted at once) by a new one after the commands issued so far.
    // GL thread only.
    void fenceGL();

    std::optional<GLsync> fence() const { return fence_; }

private:
    std::optional<GLsync> fence_;
};

// Binds the window's framebuffer (detail::default_framebuffer) and clears its colour and depth
// under the requested render state. GL thread only.
void BindScreenAndClear();

}  // namespace gl
