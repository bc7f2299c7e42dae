/*
 * Creates, fills and deletes GL buffers, textures, framebuffers and fences, and keeps the GL calls
 * of holders that die on other threads on the GL thread. Creation is lazy: flush, push and fence
 * calls make the GL object, while destructors and erase copy its name into a task on the list
 * inside GLGlobalState. Running that list deletes the objects and corrects the caches that may
 * still name them. Generations and identities from one id source tell apart objects whose GL names
 * are reused. Once teardown has begun, no deletion is queued.
 */
#include "gl_src/gl_holders.h"

#include <algorithm>
#include <cstring>

#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "util_src/exception.h"
#include "util_src/frame_thread.h"
#include "util_src/log.h"
#include "util_src/object_id.h"

namespace gl {
namespace {

std::atomic<GLuint> g_default_framebuffer{0};

// Swapping with an empty temporary gives the memory back at once; clear() would keep the capacity
// allocated.
template <typename T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// Integer division drops the remainder, so 13 with multiple 4 gives 16 / 4 * 4 = 16, while 12
// stays 12 (15 / 4 = 3). The multiple must not be zero.
std::uint64_t round_up(std::uint64_t value, std::uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

// The count rises under the same lock as the push, so discard, which subtracts the list's size
// under that lock, cannot subtract a task not yet counted.
void GLTaskList::queue(task_t task) {
    std::lock_guard const lock(lock_);
    tasks_.push_back(std::move(task));
    pending_.fetch_add(1);
}

void GLTaskList::run() {
    // Read without the lock: a task being queued at this moment may be missed here and is picked
    // up by the next call.
    if (pending_.load() == 0) return;
    std::vector<task_t> batch;
    {
        std::lock_guard const lock(lock_);
        batch.swap(tasks_);
    }
    // Outside the lock: a task may queue another, which lands in the fresh list and runs next time.
    for (task_t& task : batch) {
        task();
        // Counted down after each task rather than per batch, so pending() includes the task now
        // running: with three queued, it reads 2 during the second.
        pending_.fetch_sub(1);
    }
}

void GLTaskList::discard() {
    std::vector<task_t> dropped;
    {
        std::lock_guard const lock(lock_);
        dropped.swap(tasks_);
        // Subtracts just what was dropped here. A batch that run has already taken is no longer in
        // the list and counts itself down.
        pending_.fetch_sub(static_cast<std::int64_t>(dropped.size()));
    }
    // The tasks die here, outside the lock, in case something they captured queues work as it dies.
}

namespace detail {

bool gl_teardown_begun() { return context_lost.load() || state_destroyed.load(); }

void queue_gl_task(std::function<void()> task) {
    // Tested before the state is looked up, so drops during teardown are silent and the warning
    // below is kept for work queued when no state exists.
    if (gl_teardown_begun()) return;
    GLGlobalState* state = GLGlobalState::instance_if_constructed();
    if (state == nullptr) {
        LOG_W << "GL: No GL state, dropped a GL task";
        return;
    }
    state->tasks_.queue(std::move(task));
}

void run_gl_tasks() {
    if (GLGlobalState* state = GLGlobalState::instance_if_constructed()) state->tasks_.run();
}

// Asks whether the frame thread has been recorded; GL itself is not queried, so the call works on
// any thread.
bool has_gl_context() { return util::frame_thread().has_value(); }

void set_default_framebuffer(GLuint name) { g_default_framebuffer.store(name); }

GLuint default_framebuffer() { return g_default_framebuffer.load(); }

void forget_bound_framebuffer() {
    if (GLGlobalState* state = GLGlobalState::instance_if_constructed())
        state->bound_framebuffer_ = GLGlobalState::kUnknownFramebuffer;
}

}  // namespace detail

GLVBOHolder::GLVBOHolder() : generation_(util::next_object_id()) {}

// Members are initialised in declaration order, and stride_ is declared before raw_data_, so the
// size is read before the bytes are moved out. Swapping those two declarations would make the
// stride 0. Example: 72 bytes for 6 vertices give a stride of 12.
GLVBOHolder::GLVBOHolder(std::vector<std::uint8_t> raw_data, std::uint32_t vertex_count,
                         std::vector<VertexAttribLayout> layout)
    : vertex_count_(vertex_count),
      target_(GL_ARRAY_BUFFER),
      usage_(GL_STATIC_DRAW),
      layout_(std::move(layout)),
      stride_(vertex_count == 0 ? 0 : static_cast<std::uint32_t>(raw_data.size() / vertex_count)),
      raw_data_(std::move(raw_data)),
      generation_(util::next_object_id()) {}

// Works in two passes: the first lays out one vertex, the second copies each stream into its
// slots. Example: three floats (12 bytes, component size 4) then three bytes (component size 1)
// get offsets 0 and 12; the running total 15 rounds up to a stride of 16, leaving one padding
// byte.
GLVBOHolder::GLVBOHolder(VertexData const& data) : GLVBOHolder() {
    target_ = GL_ARRAY_BUFFER;
    usage_ = GL_STATIC_DRAW;
    std::uint64_t running = 0;
    for (VertexStream const& s : data.streams) {
        // The component size is the divisor in round_up, so zero must not get there. layout_ grows
        // by one entry per stream, so its size is the index of the stream being checked.
        KESTEL_ASSERT_MSG(s.component_size > 0, "stream:" << layout_.size());
        // A null pointer is accepted only when there is nothing to copy from it.
        KESTEL_ASSERT_MSG(s.data != nullptr || data.vertex_count == 0 || s.element_size == 0,
                          "stream:" << layout_.size());
        std::uint64_t const offset = round_up(running, s.component_size);
        layout_.push_back(VertexAttribLayout{.offset = offset,
                                             .component_count = s.component_count,
                                             .byte_size = s.element_size,
                                             .component_type = s.component_type});
        running = offset + s.element_size;
    }
    // front() needs at least one stream, hence the separate case for none.
    std::uint64_t const stride = data.streams.empty() ? 0 : round_up(running, data.streams.front().component_size);
    // Filling with zeros first is what makes the padding bytes defined, since the copy below
    // writes only the elements.
    raw_data_.assign(data.vertex_count * stride, 0);
    for (std::size_t j = 0; j < data.streams.size(); ++j) {
        VertexStream const& s = data.streams[j];
        auto const* src = static_cast<std::uint8_t const*>(s.data);
        // Vertex i of stream j goes to i * stride + offset; the source is tightly packed, so it
        // advances by element_size instead.
        for (std::uint64_t i = 0; i < data.vertex_count; ++i)
            std::memcpy(raw_data_.data() + i * stride + layout_[j].offset, src + i * s.element_size, s.element_size);
    }
    vertex_count_ = data.vertex_count;
    // With no vertices the stride is reported as 0 even though the layout entries remain.
    stride_ = vertex_count_ == 0 ? 0 : static_cast<std::uint32_t>(raw_data_.size() / vertex_count_);
}

GLVBOHolder GLVBOHolder::FromVec3(std::vector<math::Vec3<float>> const& positions) {
    // The element size of 12 below is written out by hand and the positions are copied as raw
    // bytes, so padding in Vec3 would shift every vertex after the first.
    static_assert(sizeof(math::Vec3<float>) == 12, "three packed floats");
    return GLVBOHolder(VertexData{
        .vertex_count = static_cast<std::uint32_t>(positions.size()),
        .streams = {VertexStream{.data = positions.data(), .element_size = 12, .component_count = 3,
                                 .component_type = GL_FLOAT, .component_size = 4}},
    });
}

// Starts from an empty holder so that the source is left valid, with a generation of its own
// instead of sharing one with the new holder.
GLVBOHolder::GLVBOHolder(GLVBOHolder&& other) noexcept : GLVBOHolder() { swap(other); }

GLVBOHolder& GLVBOHolder::operator=(GLVBOHolder&& other) noexcept {
    swap(other);
    return *this;
}

GLVBOHolder::~GLVBOHolder() { erase(); }

// Both moves rest on this list: a new member must be added here, or it stays behind when the
// holder is moved.
void GLVBOHolder::swap(GLVBOHolder& other) noexcept {
    using std::swap;
    swap(vertex_count_, other.vertex_count_);
    swap(target_, other.target_);
    swap(usage_, other.usage_);
    swap(layout_, other.layout_);
    swap(stride_, other.stride_);
    swap(raw_data_, other.raw_data_);
    swap(buffer_, other.buffer_);
    swap(generation_, other.generation_);
    swap(flushed_, other.flushed_);
    swap(uploaded_, other.uploaded_);
}

void GLVBOHolder::erase() {
    // Raw bytes not yet flushed survive this call, because a holder without a buffer returns
    // before any field is reset.
    if (!buffer_ || detail::gl_teardown_begun()) return;
    // The bound-buffer cache is GL-thread state, so the task (not this thread) corrects it: GL
    // unbinds a deleted buffer, and the cache must say so.
    detail::queue_gl_task([name = *buffer_, target = target_] {
        if (glIsBuffer(name) != GL_TRUE) {
            LOG_W << "GL: Tried deleting non-buffer" << name;
            return;
        }
        glDeleteBuffers(1, &name);
        GLGlobalState* state = GLGlobalState::instance_if_constructed();
        // Only a cache entry for this very target and name is cleared; a different buffer bound
        // since then stays recorded. GL may hand the deleted name out again, so a stale entry
        // could pass for the new buffer.
        if (state && target && state->bound_buffer_ == std::pair{*target, name}) state->bound_buffer_ = {*target, 0};
    });
    // The task holds its own copies of the name and target, so the fields can be reset before it
    // runs, or the holder destroyed.
    flushed_ = false;
    uploaded_ = false;
    target_.reset();
    usage_.reset();
    buffer_.reset();
    vertex_count_ = 0;
    stride_ = 0;
    release(layout_);
    release(raw_data_);
    generation_ = util::next_object_id();
}

void GLVBOHolder::flush_raw_dataGL_() {
    // An empty holder creates no buffer and stays unflushed.
    if (raw_data_.empty() || flushed_) return;
    detail::run_gl_tasks();  // deletions first, so freed names can be reused
    // Renewed before the upload, so anything remembered under the old generation no longer matches
    // this buffer.
    generation_ = util::next_object_id();
    if (!buffer_) {
        detail::LogGLErrors(GL_POS);
        GLuint name = 0;
        glGenBuffers(1, &name);
        // Stored before the error check, so a name GL did hand out belongs to the holder even if
        // the check throws. Zero is never a buffer name.
        if (name != 0) buffer_ = name;
        detail::ThrowGLErrors(GL_POS, "glGenBuffers");
    }
    GLenum const target = target_.value_or(GL_ARRAY_BUFFER);
    GLGlobalState::instance().bind_buffer(target, *buffer_);
    glBufferData(target, static_cast<GLsizeiptr>(raw_data_.size()), raw_data_.data(), usage_.value_or(GL_STATIC_DRAW));
    uploaded_ = true;
    // glBufferData has copied the bytes by the time it returns, so the CPU copy can go.
    release(raw_data_);
    flushed_ = true;
}

GLTextureHolder::GLTextureHolder() : generation(util::next_object_id()) {}

GLTextureHolder::GLTextureHolder(GLTextureHolder&& other) noexcept : GLTextureHolder() { swap(other); }

GLTextureHolder& GLTextureHolder::operator=(GLTextureHolder&& other) noexcept {
    swap(other);
    return *this;
}

GLTextureHolder::~GLTextureHolder() { erase(); }

void GLTextureHolder::swap(GLTextureHolder& other) noexcept {
    using std::swap;
    swap(kind, other.kind);
    swap(width, other.width);
    swap(height, other.height);
    swap(texture, other.texture);
    swap(gl_type, other.gl_type);
    swap(format, other.format);
    swap(internal_format, other.internal_format);
    swap(target, other.target);
    swap(mip_count, other.mip_count);
    swap(generation, other.generation);
}

// Unlike the vertex buffer's erase, this resets the fields and renews the generation even when
// there is no texture. After teardown has begun it changes nothing.
void GLTextureHolder::erase() {
    if (detail::gl_teardown_begun()) return;
    // Whatever its recorded size: an upload that failed in glTexStorage2D leaves a name with a size
    // GL refused (zero or negative), and that name is ours to delete all the same.
    if (texture) {
        // Unbinding touches GL, so it happens in the task on the GL thread. Until then the units
        // still name (texture, old generation), which no holder uses any more.
        detail::queue_gl_task([name = *texture, gen = generation] {
            if (GLGlobalState* state = GLGlobalState::instance_if_constructed()) state->texture_units_.unbind(name, gen);
            if (glIsTexture(name) != GL_TRUE) {
                LOG_W << "GL: Tried deleting non-texture" << name;
                return;
            }
            glDeleteTextures(1, &name);
        });
    }
    generation = util::next_object_id();
    kind = 2;
    width = 0;
    height = 0;
    texture.reset();
    gl_type = 0;
    format = 0;
    internal_format = 0;
    target = 0;
    mip_count = 0;
}

GLFBOHolder::GLFBOHolder() : identity_(util::next_object_id()) {}

GLFBOHolder::GLFBOHolder(GLFBOHolder&& other) noexcept : GLFBOHolder() { swap(other); }

GLFBOHolder& GLFBOHolder::operator=(GLFBOHolder&& other) noexcept {
    swap(other);
    return *this;
}

GLFBOHolder::~GLFBOHolder() {
    if (!framebuffer_ || detail::gl_teardown_begun()) return;
    // The bound-framebuffer cache may still name this identity; identities are never reused, so the
    // next push of any holder rebinds.
    detail::queue_gl_task([name = *framebuffer_] {
        if (glIsFramebuffer(name) != GL_TRUE) {
            LOG_W << "GL: Tried deleting non-framebuffer" << name;
            return;
        }
        glDeleteFramebuffers(1, &name);
    });
}

void GLFBOHolder::swap(GLFBOHolder& other) noexcept {
    using std::swap;
    swap(framebuffer_, other.framebuffer_);
    swap(identity_, other.identity_);
    swap(texture_attachments_, other.texture_attachments_);
    swap(renderbuffer_attachments_, other.renderbuffer_attachments_);
    swap(dirty_, other.dirty_);
}

// Records a snapshot of the texture's name, generation and size. If the texture is later
// reallocated, the entry still describes the old one until this is called again. A texture without
// a GL name is recorded as 0, which attaches nothing.
void GLFBOHolder::set_texture_attachment(GLenum point, GLTextureHolder const& texture) {
    fbo_texture_attachment_t const entry{.point = point,
                                         .texture = texture.texture.value_or(0),
                                         .generation = texture.generation,
                                         .target = GL_TEXTURE_2D,
                                         .width = texture.width,
                                         .height = texture.height};
    auto const same_point = [point](fbo_texture_attachment_t const& a) { return a.point == point; };
    auto existing = std::find_if(texture_attachments_.begin(), texture_attachments_.end(), same_point);
    // The generation takes part in the comparison, so a new texture that got a reused name still
    // counts as a change.
    if (existing != texture_attachments_.end() && *existing == entry) return;
    dirty_ = true;
    // The old entry is removed before the insert, so replacing a point works even with all four
    // slots in use.
    if (existing != texture_attachments_.end()) texture_attachments_.erase(existing);
    // Finds the first entry whose point is not below the new one, which keeps the list sorted.
    // Depth (0x8D00) set before colour 0 (0x8CE0) still ends up after it.
    auto const at = std::lower_bound(texture_attachments_.begin(), texture_attachments_.end(), point,
                                     [](fbo_texture_attachment_t const& a, GLenum p) { return a.point < p; });
    texture_attachments_.insert(at, entry);  // throws when four other points are attached
}

void GLFBOHolder::set_renderbuffer_attachment(GLenum point, GLuint renderbuffer) {
    fbo_renderbuffer_attachment_t const entry{.point = point, .renderbuffer = renderbuffer};
    auto existing = std::find_if(renderbuffer_attachments_.begin(), renderbuffer_attachments_.end(),
                                 [point](fbo_renderbuffer_attachment_t const& a) { return a.point == point; });
    if (existing != renderbuffer_attachments_.end() && *existing == entry) return;
    dirty_ = true;
    if (existing != renderbuffer_attachments_.end()) renderbuffer_attachments_.erase(existing);
    // Appended without sorting, so a replaced point moves to the end of the list.
    renderbuffer_attachments_.push_back(entry);  // throws when four other points are attached
}

void GLFBOHolder::push() {
    GLGlobalState& state = GLGlobalState::instance();
    // All three conditions are needed: the cache may name this holder while attachments changed
    // since, and a holder without a framebuffer has nothing bound yet.
    if (state.bound_framebuffer_ == identity_ && !dirty_ && framebuffer_) return;
    if (!framebuffer_) {
        detail::LogGLErrors(GL_POS);
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        if (name != 0) framebuffer_ = name;
        detail::ThrowGLErrors(GL_POS, "glGenFramebuffers");
    }
    // The attachment calls below act on whichever framebuffer is bound, so the bind must come
    // first.
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer_);
    // Recorded at once, so the cache matches GL even when an attachment below throws; the holder
    // stays dirty and the next push retries.
    state.bound_framebuffer_ = identity_;
    if (!dirty_) return;
    detail::LogGLErrors(GL_POS);
    // The whole list is applied again, not just the changed points, so a retry after a failure
    // needs no record of how far the last push got.
    for (fbo_texture_attachment_t const& a : texture_attachments_) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, a.point, GL_TEXTURE_2D, a.texture, 0);
        detail::ThrowGLErrors(GL_POS, "glFramebufferTexture2D");
    }
    for (fbo_renderbuffer_attachment_t const& a : renderbuffer_attachments_) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, a.point, GL_RENDERBUFFER, a.renderbuffer);
        detail::ThrowGLErrors(GL_POS, "glFramebufferRenderbuffer");
    }
    // Reached only when every attachment call passed its check.
    dirty_ = false;
}

void GLFBOHolder::push_and_clear() {
    push();
    GLbitfield mask = 0;
    // Renderbuffer attachments add no bits, so a depth renderbuffer is not cleared here. Example:
    // textures at colour 0 and depth give the colour and depth bits.
    for (fbo_texture_attachment_t const& a : texture_attachments_) {
        if (a.point == GL_COLOR_ATTACHMENT0) mask |= GL_COLOR_BUFFER_BIT;
        if (a.point == GL_DEPTH_ATTACHMENT) mask |= GL_DEPTH_BUFFER_BIT;
        if (a.point == GL_STENCIL_ATTACHMENT) mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask == 0) return;
    // glClear obeys the scissor and write masks, so the requested state must reach GL before the
    // clear.
    GLGlobalState::instance().apply_render_state();
    glClear(mask);
}

GLSyncer::GLSyncer(GLSyncer&& other) noexcept { swap(other); }

GLSyncer& GLSyncer::operator=(GLSyncer&& other) noexcept {
    swap(other);
    return *this;
}

GLSyncer::~GLSyncer() {
    if (!fence_ || detail::gl_teardown_begun()) return;
    GLsync const fence = *fence_;
    fence_.reset();
    // The handle is captured by value, as the holder is gone when the task runs.
    detail::queue_gl_task([fence] {
        if (glIsSync(fence) != GL_TRUE) {
            LOG_W << "GL: Tried deleting non-sync" << reinterpret_cast<std::uintptr_t>(fence);
            return;
        }
        glDeleteSync(fence);
    });
}

void GLSyncer::swap(GLSyncer& other) noexcept { fence_.swap(other.fence_); }

void GLSyncer::client_waitGL() {
    // The flush bit submits the fence to the GPU along with the commands before it; without that
    // the wait could run to its timeout on a fence still sitting in the command queue.
    if (fence_) (void)glClientWaitSync(*fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 10'000'000);  // ns
}

void GLSyncer::fenceGL() {
    if (fence_) {
        glDeleteSync(*fence_);
        fence_.reset();
    }
    // glFenceSync returns 0 on failure; the holder then stays empty and the next client_waitGL
    // returns at once.
    if (GLsync const fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) fence_ = fence;
}

void BindScreenAndClear() {
    GLGlobalState& state = GLGlobalState::instance();
    // The cache stores 0 for the screen whatever the window framebuffer's GL name is. Holder
    // identities are never 0, so the next push of any holder binds again.
    state.bound_framebuffer_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, detail::default_framebuffer());
    state.apply_render_state();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace gl
