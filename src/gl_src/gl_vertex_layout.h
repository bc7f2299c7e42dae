#pragma once
// How vertices are laid out in a vertex buffer: the attributes of an interleaved vertex, and the
// separate streams a GLVBOHolder interleaves. Plain records, light enough for the scene file
// readers and writers that store layouts.

#include <cstdint>
#include <vector>

#include "gl_src/gl_types.h"

namespace gl {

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

}  // namespace gl
