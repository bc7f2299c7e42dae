#pragma once
// A GL vertex buffer and the interleaved vertex bytes waiting to be uploaded to it.
//
// Built and dropped on any thread; the buffer is created lazily on the GL thread at the first
// flush, and dropping the holder queues its deletion on the GL task list (gl_task_list.h).
//
//   gl::GLVBOHolder quad(std::move(bytes), 6, std::move(layout));  // any thread
//   quad.flush_raw_dataGL_();                                      // GL thread: glBufferData
//   // ~GLVBOHolder on a loading thread queues the glDeleteBuffers ...
//   gl::detail::run_gl_tasks();                                    // ... which runs here
//
// Move-only; a move swaps the whole state, so the moved-from holder releases whatever the
// destination held.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gl_src/gl_types.h"
#include "gl_src/gl_vertex_layout.h"
#include "math_src/vec.h"

namespace gl {

namespace detail {

// Everything a GLVBOHolder owns, in one record so that a move swaps it whole.
struct vbo_state_t {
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

}  // namespace detail

// What a vertex buffer holds before its upload, field by field as a scene file carries it.
struct vbo_contents_t {
    std::vector<std::uint8_t> raw_data;  // interleaved, vertex_count x stride bytes
    std::uint32_t vertex_count = 0;
    std::uint32_t stride = 0;      // bytes per vertex
    std::optional<GLenum> target;  // absent: GL_ARRAY_BUFFER at the upload
    std::optional<GLenum> usage;   // absent: GL_STATIC_DRAW at the upload
    std::vector<VertexAttribLayout> layout;
};

// The buffer targets vertex data may be uploaded to: the array and the element-array buffer.
bool is_vertex_buffer_target(GLenum target);
// The buffer usages of OpenGL ES 3: stream, static or dynamic, each for draw, read or copy.
bool is_buffer_usage(GLenum usage);
// Whether glVertexAttribPointer may be given the attribute for vertices of `stride` bytes: a
// component count of 1 to 4 of a vertex attribute type of OpenGL ES 3 (4 for the packed 2_10_10_10
// types), and the bytes GL reads for it, as well as its byte size, inside one vertex from its offset.
// A stride beyond the GLsizei range fits nothing. For readers of files that carry layouts.
bool attribute_fits_vertex(VertexAttribLayout const& attribute, std::uint64_t stride);

class GLVBOHolder : private detail::vbo_state_t {
public:
    // Empty: no target, no usage, no data; a fresh generation.
    GLVBOHolder();
    // Interleaved bytes of vertex_count vertices: GL_ARRAY_BUFFER, GL_STATIC_DRAW, stride =
    // bytes / vertex_count (0 when there are no vertices). Any thread.
    GLVBOHolder(std::vector<std::uint8_t> raw_data, std::uint32_t vertex_count,
                std::vector<VertexAttribLayout> layout);
    // Exactly these contents (target, usage and stride as given; the caller has checked them). Any
    // thread.
    explicit GLVBOHolder(vbo_contents_t contents);
    // Interleaves the streams: each stream's offset is the running byte count rounded up to its
    // component size, the stride is the total rounded up to the first stream's component size,
    // padding bytes are zero. Any thread.
    explicit GLVBOHolder(VertexData const& data);
    // One stream of three floats per vertex. Any thread.
    static GLVBOHolder FromVec3(std::vector<math::Vec3<float>> const& positions);

    GLVBOHolder(GLVBOHolder&& other) noexcept : GLVBOHolder() { swap(other); }
    GLVBOHolder& operator=(GLVBOHolder&& other) noexcept { swap(other); return *this; }
    ~GLVBOHolder();

    void swap(GLVBOHolder& other) noexcept { std::swap<vbo_state_t>(*this, other); }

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
};

}  // namespace gl
