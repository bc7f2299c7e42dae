/*
 * Collects interleaved vertex bytes on the CPU and later hands them to a GL buffer. The
 * constructors fill the state record without touching GL, so they run on any thread.
 * flush_raw_dataGL_ then creates the buffer on the GL thread, uploads the bytes and frees the CPU
 * copy, after which raw_data() is empty. erase goes the other way: it queues the buffer's deletion
 * for the GL thread and resets the record at once. The free functions check layouts, targets and
 * usages that come from outside.
 */
#include "gl_src/gl_vbo_holder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_task_list.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/object_id.h"

namespace gl {
namespace {

// Swapping with an empty temporary gives the memory back; clear() would keep the capacity
// allocated.
template <typename T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// The multiple must not be zero but need not be a power of two: round_up(13, 4) is 16 / 4 * 4 =
// 16, and round_up(12, 4) stays 12.
std::uint64_t round_up(std::uint64_t value, std::uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// The bytes of one vertex that glVertexAttribPointer reads for `count` components of `type`; 0 when
// GL refuses the pair.
std::uint64_t attribute_read_bytes(GLenum type, std::uint64_t count) {
    if (count < 1 || count > 4)
        return 0;
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            return count;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
        case GL_HALF_FLOAT:
            return 2 * count;
        case GL_INT:
        case GL_UNSIGNED_INT:
        case GL_FIXED:
        case GL_FLOAT:
            return 4 * count;
        // The packed types hold all four components in one 32-bit word, so the size is 4 bytes in
        // total, not per component.
        case GL_INT_2_10_10_10_REV:
        case GL_UNSIGNED_INT_2_10_10_10_REV:
            return count == 4 ? 4 : 0;
        default:
            return 0;
    }
}

}  // namespace

GLVBOHolder::GLVBOHolder() : vbo_state_t{.generation_ = util::next_object_id()} {}

// Braced initialisers are evaluated in order, so stride_ reads raw_data.size() before raw_data_
// moves the bytes away; swapping the two would give a stride of 0. The division drops a remainder.
GLVBOHolder::GLVBOHolder(std::vector<std::uint8_t> raw_data, std::uint32_t vertex_count,
                         std::vector<VertexAttribLayout> layout)
    : vbo_state_t{
          .vertex_count_ = vertex_count,
          .target_ = GL_ARRAY_BUFFER,
          .usage_ = GL_STATIC_DRAW,
          .layout_ = std::move(layout),
          .stride_ = vertex_count == 0 ? 0 : static_cast<std::uint32_t>(raw_data.size() / vertex_count),
          .raw_data_ = std::move(raw_data),
          .generation_ = util::next_object_id(),
      } {}

GLVBOHolder::GLVBOHolder(vbo_contents_t contents)
    : vbo_state_t{
          .vertex_count_ = contents.vertex_count,
          .target_ = contents.target,
          .usage_ = contents.usage,
          .layout_ = std::move(contents.layout),
          .stride_ = contents.stride,
          .raw_data_ = std::move(contents.raw_data),
          .generation_ = util::next_object_id(),
      } {}

bool is_vertex_buffer_target(GLenum target) {
    return target == GL_ARRAY_BUFFER || target == GL_ELEMENT_ARRAY_BUFFER;
}

// The offset is compared with the stride before the subtraction, which is unsigned and would
// otherwise wrap to a huge value. With stride 16 and offset 12, three GL_FLOAT components read 12
// bytes but only 4 remain, so the attribute does not fit.
bool attribute_fits_vertex(VertexAttribLayout const& attribute, std::uint64_t stride) {
    std::uint64_t const read = attribute_read_bytes(attribute.component_type, attribute.component_count);
    return read != 0 && stride <= static_cast<std::uint64_t>(INT32_MAX) && attribute.offset <= stride &&
           std::max(read, attribute.byte_size) <= stride - attribute.offset;
}

bool is_buffer_usage(GLenum usage) {
    switch (usage) {
        case GL_STREAM_DRAW:
        case GL_STREAM_READ:
        case GL_STREAM_COPY:
        case GL_STATIC_DRAW:
        case GL_STATIC_READ:
        case GL_STATIC_COPY:
        case GL_DYNAMIC_DRAW:
        case GL_DYNAMIC_READ:
        case GL_DYNAMIC_COPY:
            return true;
        default:
            return false;
    }
}

// Two passes: the first lays out the streams, the second copies them. For three floats (12 bytes,
// component size 4) followed by three bytes (component size 1), the offsets are 0 and 12, the
// running count ends at 15 and the stride becomes 16, with one byte of padding.
GLVBOHolder::GLVBOHolder(VertexData const& data) : GLVBOHolder() {
    target_ = GL_ARRAY_BUFFER;
    usage_ = GL_STATIC_DRAW;
    std::uint64_t running = 0;
    for (VertexStream const& s : data.streams) {
        KESTEL_ASSERT_MSG(s.component_size > 0, "stream:" << layout_.size());
        // A null pointer is accepted only where no bytes would be read from it.
        KESTEL_ASSERT_MSG(s.data != nullptr || data.vertex_count == 0 || s.element_size == 0,
                          "stream:" << layout_.size());
        std::uint64_t const offset = round_up(running, s.component_size);
        layout_.push_back(VertexAttribLayout{.offset = offset,
                                             .component_count = s.component_count,
                                             .byte_size = s.element_size,
                                             .component_type = s.component_type});
        running = offset + s.element_size;
    }
    std::uint64_t const stride = data.streams.empty() ? 0 : round_up(running, data.streams.front().component_size);
    // Zeroed padding keeps vertices with equal attributes equal byte for byte, which the
    // comparison in gl_vertex_index.cpp depends on.
    raw_data_.assign(data.vertex_count * stride, 0);
    for (std::size_t j = 0; j < data.streams.size(); ++j) {
        VertexStream const& s = data.streams[j];
        auto const* src = static_cast<std::uint8_t const*>(s.data);
        for (std::uint64_t i = 0; i < data.vertex_count; ++i)
            std::memcpy(raw_data_.data() + i * stride + layout_[j].offset, src + i * s.element_size, s.element_size);
    }
    vertex_count_ = data.vertex_count;
    stride_ = vertex_count_ == 0 ? 0 : static_cast<std::uint32_t>(raw_data_.size() / vertex_count_);
}

// The VertexData only points into `positions`; the constructor copies the bytes before returning,
// so the vector need not outlive the call.
GLVBOHolder GLVBOHolder::FromVec3(std::vector<math::Vec3<float>> const& positions) {
    static_assert(sizeof(math::Vec3<float>) == 12, "three packed floats");
    return GLVBOHolder(VertexData{
        .vertex_count = static_cast<std::uint32_t>(positions.size()),
        .streams = {VertexStream{.data = positions.data(), .element_size = 12, .component_count = 3,
                                 .component_type = GL_FLOAT, .component_size = 4}},
    });
}

GLVBOHolder::~GLVBOHolder() { erase(); }

void GLVBOHolder::erase() {
    if (!buffer_ || detail::gl_teardown_begun()) return;
    // The bound-buffer cache is GL-thread state, so the task (not this thread) corrects it: GL
    // unbinds a deleted buffer, and the cache must say so.
    detail::queue_gl_task([name = *buffer_, target = target_] {
        // The task works on captured copies of the name and target, because the holder may be
        // reset or destroyed before it runs.
        if (glIsBuffer(name) != GL_TRUE) {
            LOG_W << "GL: Tried deleting non-buffer" << name;
            return;
        }
        glDeleteBuffers(1, &name);
        GLGlobalState* state = GLGlobalState::instance_if_constructed();
        if (state && target && state->bound_buffer_ == std::pair{*target, name}) state->bound_buffer_ = {*target, 0};
    });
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

// Without raw data no buffer is created at all. flushed_ is set last, so an exception on the way
// to the upload leaves the bytes in place and the flush can be repeated, reusing a buffer_ that
// was already stored.
void GLVBOHolder::flush_raw_dataGL_() {
    if (raw_data_.empty() || flushed_) return;
    detail::run_gl_tasks();  // deletions first, so freed names can be reused
    generation_ = util::next_object_id();
    if (!buffer_) {
        buffer_ = detail::GenGLName(glGenBuffers, GL_POS);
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

}  // namespace gl
