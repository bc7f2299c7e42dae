#pragma once
// Vertices kept once and drawn through an index buffer. A mesh built with one vertex per triangle
// corner, or as strips that repeat the vertices two rows share, holds many byte-identical vertices;
// the software renderer shades every vertex of an unindexed draw, but an indexed draw shades each
// distinct index of a run once. Indexing keeps the draws as they are: index k names the vertex that
// was vertex k, so every range of the old buffer is the same range of the index buffer.
//
//   gl::IndexedVertices mesh = gl::IndexIdenticalVertices(vbo);   // any thread, before the upload
//   mesh.vertices.flush_raw_dataGL_();  mesh.indices.flush_raw_dataGL_();   // GL thread
//   use.EnableAttribute("aVertex", mesh.vertices, 0);  ...
//   gl::DrawElements(GL_TRIANGLE_STRIP, mesh.indices, first, count, false);  // was DrawArrays(first, count)

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gl_src/gl_types.h"
#include "gl_src/gl_vbo_holder.h"

namespace gl {

struct IndexedVertices {
    GLVBOHolder vertices;  // the distinct vertices, in the order of their first use; same layout
    // GL_ELEMENT_ARRAY_BUFFER holder: one index per vertex of the source, GL_UNSIGNED_SHORT when
    // fewer than 65535 distinct vertices, else GL_UNSIGNED_INT; its vertex count is the index count.
    GLVBOHolder indices;
};

// Vertices are compared within runs of this many consecutive vertices (0 .. 4095, 4096 .. 8191,
// ...): a model's parts, or a block of ground, lie far within one, the renderer reuses a shaded
// vertex only within one draw anyway, and a small table per run keeps the work in the cache.
inline constexpr std::uint64_t kIndexWindow = 4096;

// The holder's vertices with byte-identical ones of the same run kept once. Needs the CPU bytes (a
// holder not yet uploaded); a holder without them or without vertices gives two empty holders. Any
// thread.
IndexedVertices IndexIdenticalVertices(GLVBOHolder const& vbo);
// The same for interleaved bytes of `vertex_count` vertices (the stride is bytes / vertex_count;
// bytes that are no whole number of vertices give empty holders), laid out, targeted and used as
// given.
IndexedVertices IndexIdenticalVertices(std::span<std::uint8_t const> bytes, std::uint32_t vertex_count,
                                       std::vector<VertexAttribLayout> const& layout, std::optional<GLenum> target,
                                       std::optional<GLenum> usage);

// The index that index holder's entry `k` holds (CPU bytes, before the upload).
std::uint32_t IndexAt(GLVBOHolder const& indices, std::uint64_t k);

// glDrawElements of `count` indices from index `first` of the uploaded index holder, after applying
// the requested render state unless `state_applied`; binds the holder's buffer as the element
// array. Nothing for a count of 0. GL thread.
void DrawElements(GLenum mode, GLVBOHolder const& indices, std::uint64_t first, std::uint64_t count,
                  bool state_applied);
// glDrawElementsInstanced likewise; nothing for a count or an instance count of 0.
void DrawElementsInstanced(GLenum mode, GLVBOHolder const& indices, std::uint64_t first, std::uint64_t count,
                           GLsizei instances, bool state_applied);

}  // namespace gl
