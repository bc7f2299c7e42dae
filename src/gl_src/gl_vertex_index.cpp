#include "gl_src/gl_vertex_index.h"

#include <bit>
#include <cstring>
#include <vector>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "util_src/exception.h"

namespace gl {
namespace {

std::uint64_t hash_bytes(std::uint8_t const* p, std::uint32_t n) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint32_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

template <typename Index>
GLVBOHolder make_index_holder(std::vector<std::uint32_t> const& map, GLenum type) {
    std::vector<std::uint8_t> bytes(map.size() * sizeof(Index));
    for (std::size_t k = 0; k < map.size(); ++k) {
        auto const value = static_cast<Index>(map[k]);
        std::memcpy(bytes.data() + k * sizeof(Index), &value, sizeof(Index));
    }
    return GLVBOHolder(vbo_contents_t{
        .raw_data = std::move(bytes),
        .vertex_count = static_cast<std::uint32_t>(map.size()),
        .stride = sizeof(Index),
        .target = GL_ELEMENT_ARRAY_BUFFER,
        .usage = GL_STATIC_DRAW,
        .layout = {VertexAttribLayout{.offset = 0, .component_count = 1, .byte_size = sizeof(Index),
                                      .component_type = type}},
    });
}

GLenum index_type(GLVBOHolder const& indices) {
    return indices.layout().empty() ? GL_UNSIGNED_INT : indices.layout()[0].component_type;
}

void const* index_offset(GLVBOHolder const& indices, std::uint64_t first) {
    return reinterpret_cast<void const*>(static_cast<std::uintptr_t>(first * indices.stride()));
}

}  // namespace

IndexedVertices IndexIdenticalVertices(GLVBOHolder const& vbo) {
    std::uint32_t const stride = vbo.stride();
    std::uint64_t const count = vbo.vertex_count();
    if (count == 0 || stride == 0 || vbo.raw_data().size() < count * stride)
        return {};
    std::uint8_t const* src = vbo.raw_data().data();

    // Open addressing over the distinct vertices: slot value is the distinct index + 1.
    std::size_t const slots = std::bit_ceil(static_cast<std::size_t>(count) * 2);
    std::vector<std::uint32_t> table(slots, 0);
    std::vector<std::uint8_t> unique;
    unique.reserve(static_cast<std::size_t>(count) * stride);
    std::vector<std::uint32_t> map(count);
    std::uint32_t distinct = 0;
    for (std::uint64_t v = 0; v < count; ++v) {
        std::uint8_t const* vertex = src + v * stride;
        std::size_t slot = hash_bytes(vertex, stride) & (slots - 1);
        for (;;) {
            std::uint32_t const entry = table[slot];
            if (entry == 0) {
                table[slot] = ++distinct;
                unique.insert(unique.end(), vertex, vertex + stride);
                map[v] = distinct - 1;
                break;
            }
            if (std::memcmp(unique.data() + std::size_t{entry - 1} * stride, vertex, stride) == 0) {
                map[v] = entry - 1;
                break;
            }
            slot = (slot + 1) & (slots - 1);
        }
    }
    unique.shrink_to_fit();

    IndexedVertices out;
    out.vertices = GLVBOHolder(vbo_contents_t{.raw_data = std::move(unique),
                                              .vertex_count = distinct,
                                              .stride = stride,
                                              .target = vbo.target(),
                                              .usage = vbo.usage(),
                                              .layout = vbo.layout()});
    // 0xFFFF is left out of 16-bit indices: it is the restart index where primitive restart is on.
    out.indices = distinct < 0xFFFF ? make_index_holder<std::uint16_t>(map, GL_UNSIGNED_SHORT)
                                      : make_index_holder<std::uint32_t>(map, GL_UNSIGNED_INT);
    return out;
}

std::uint32_t IndexAt(GLVBOHolder const& indices, std::uint64_t k) {
    KESTEL_ASSERT_MSG(k < indices.vertex_count() && (k + 1) * indices.stride() <= indices.raw_data().size(),
                      "index" << k << "of" << indices.vertex_count());
    std::uint8_t const* p = indices.raw_data().data() + k * indices.stride();
    if (indices.stride() == 2) {
        std::uint16_t v = 0;
        std::memcpy(&v, p, 2);
        return v;
    }
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

void DrawElements(GLenum mode, GLVBOHolder const& indices, std::uint64_t first, std::uint64_t count,
                  bool state_applied) {
    if (count == 0)
        return;
    KESTEL_ASSERT_MSG(indices.buffer().has_value(), "index buffer not uploaded");
    GLGlobalState& state = GLGlobalState::instance();
    if (!state_applied)
        state.apply_render_state();
    state.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, *indices.buffer());
    glDrawElements(mode, static_cast<GLsizei>(count), index_type(indices), index_offset(indices, first));
}

void DrawElementsInstanced(GLenum mode, GLVBOHolder const& indices, std::uint64_t first, std::uint64_t count,
                           GLsizei instances, bool state_applied) {
    if (count == 0 || instances == 0)
        return;
    KESTEL_ASSERT_MSG(indices.buffer().has_value(), "index buffer not uploaded");
    GLGlobalState& state = GLGlobalState::instance();
    if (!state_applied)
        state.apply_render_state();
    state.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, *indices.buffer());
    glDrawElementsInstanced(mode, static_cast<GLsizei>(count), index_type(indices), index_offset(indices, first),
                            instances);
}

}  // namespace gl
