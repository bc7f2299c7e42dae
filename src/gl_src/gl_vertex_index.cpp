/*
 * Replaces repeated vertices by indices and draws with the result. Both IndexIdenticalVertices
 * overloads check their sizes and pass the bytes to index_vertices, which returns a holder of
 * distinct vertices and a holder of indices, neither uploaded yet. Vertices are merged only within
 * a window of kIndexWindow, so equal ones in different windows stay separate. IndexAt reads the
 * CPU bytes and therefore works only before the index holder is flushed, while the draw functions
 * need it flushed.
 */
#include "gl_src/gl_vertex_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "util_src/exception.h"
#include "util_src/parallel.h"

namespace gl {
namespace {

// A hash of one vertex's bytes, eight at a time.
std::uint64_t hash_bytes(std::uint8_t const* p, std::uint32_t n) {
    // The hash only chooses where probing starts; memcmp decides equality, so a collision costs
    // time but never merges different vertices.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    std::uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    // The leftover bytes are padded with zeros to a full word: a 20-byte vertex takes two whole
    // words and a tail of 4 bytes.
    if (i < n) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + i, n - i);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
    }
    // The caller uses the low bits as the slot, and multiplication carries differences only
    // upwards, so these shifts fold the high bits back down.
    h ^= h >> 29;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 32);
}

// The cast would truncate silently, so the caller must pick an Index wide enough. index_vertices
// takes 16 bits only below 0xFFFF distinct vertices, which makes 65533 the largest such index.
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

// With an element-array buffer bound, GL takes the pointer argument as a byte offset: index 6 of a
// 16-bit buffer is at byte 12.
void const* index_offset(GLVBOHolder const& indices, std::uint64_t first) {
    return reinterpret_cast<void const*>(static_cast<std::uintptr_t>(first * indices.stride()));
}

}  // namespace

// Expects a non-zero count and stride and count * stride readable bytes, which both callers check.
// Within one run, vertices A B A C give the distinct vertices A B C and the indices 0 1 0 2.
static IndexedVertices index_vertices(std::uint8_t const* src, std::uint64_t count, std::uint32_t stride,
                               std::vector<VertexAttribLayout> const& layout, std::optional<GLenum> target,
                               std::optional<GLenum> usage) {

    // Each run of kIndexWindow vertices is indexed on its own: its distinct vertices go to the start
    // of its own place in `unique` and its indices count from 0; a second pass packs the runs and
    // offsets their indices. Open addressing over a run's distinct vertices: slot value is the
    // run's distinct index + 1; the small table stays in the cache.
    std::uint64_t const runs = (count + kIndexWindow - 1) / kIndexWindow;
    // Sized for the case that no vertex repeats, so each run has its own region here and in `map`
    // and the threads need no lock.
    std::vector<std::uint8_t> unique(static_cast<std::size_t>(count) * stride);
    std::vector<std::uint32_t> map(count);
    std::vector<std::uint32_t> run_distinct(runs, 0);
    auto const index_run = [&](unsigned long r) {
        constexpr std::size_t kSlots = 2 * kIndexWindow;
        static_assert(std::has_single_bit(kSlots));
        // A run has at most kIndexWindow vertices, so at least half of the slots stay empty and
        // the probe loop below ends.
        std::vector<std::uint32_t> table(kSlots, 0);
        std::uint64_t const first = r * kIndexWindow;
        std::uint64_t const end = std::min(count, first + kIndexWindow);
        std::uint8_t* const out = unique.data() + first * stride;
        std::uint32_t distinct = 0;
        for (std::uint64_t v = first; v < end; ++v) {
            std::uint8_t const* vertex = src + v * stride;
            std::size_t slot = hash_bytes(vertex, stride) & (kSlots - 1);
            for (;;) {
                std::uint32_t const entry = table[slot];
                if (entry == 0) {
                    std::memcpy(out + std::size_t{distinct} * stride, vertex, stride);
                    table[slot] = ++distinct;
                    map[v] = distinct - 1;
                    break;
                }
                // Bytes are compared, not values: 0.0f and -0.0f remain different vertices.
                if (std::memcmp(out + std::size_t{entry - 1} * stride, vertex, stride) == 0) {
                    map[v] = entry - 1;
                    break;
                }
                slot = (slot + 1) & (kSlots - 1);
            }
        }
        run_distinct[r] = distinct;
    };
    // Large buffers (the shared model buffers, a mountain's ground) are split over threads; starting
    // them does not pay for a few runs.
    if (runs >= 16) {
        util::par_for(0, runs, index_run);
    } else {
        for (std::uint64_t r = 0; r < runs; ++r)
            index_run(r);
    }
    // Runs are packed in ascending order. `distinct` never exceeds `first`, so a move cannot
    // overwrite a later run, though source and destination may overlap, hence memmove. If run 0
    // has 3 distinct vertices, run 1 moves to position 3 and its index 0 becomes 3.
    std::uint32_t distinct = 0;
    for (std::uint64_t r = 0; r < runs; ++r) {
        std::uint64_t const first = r * kIndexWindow;
        if (distinct != first)
            std::memmove(unique.data() + std::size_t{distinct} * stride, unique.data() + first * stride,
                         std::size_t{run_distinct[r]} * stride);
        for (std::uint64_t v = first; v < std::min(count, first + kIndexWindow); ++v)
            map[v] += distinct;
        distinct += run_distinct[r];
    }
    unique.resize(std::size_t{distinct} * stride);
    unique.shrink_to_fit();

    IndexedVertices out;
    out.vertices = GLVBOHolder(vbo_contents_t{.raw_data = std::move(unique),
                                              .vertex_count = distinct,
                                              .stride = stride,
                                              .target = target,
                                              .usage = usage,
                                              .layout = layout});
    // 0xFFFF is left out of 16-bit indices: it is the restart index where primitive restart is on.
    out.indices = distinct < 0xFFFF ? make_index_holder<std::uint16_t>(map, GL_UNSIGNED_SHORT)
                                      : make_index_holder<std::uint32_t>(map, GL_UNSIGNED_INT);
    return out;
}

IndexedVertices IndexIdenticalVertices(GLVBOHolder const& vbo) {
    std::uint64_t const count = vbo.vertex_count();
    // A flushed holder has released its raw data, so it fails the size test and gives an empty
    // result.
    if (count == 0 || vbo.stride() == 0 || vbo.raw_data().size() < count * vbo.stride())
        return {};
    return index_vertices(vbo.raw_data().data(), count, vbo.stride(), vbo.layout(), vbo.target(), vbo.usage());
}

IndexedVertices IndexIdenticalVertices(std::span<std::uint8_t const> bytes, std::uint32_t vertex_count,
                                       std::vector<VertexAttribLayout> const& layout, std::optional<GLenum> target,
                                       std::optional<GLenum> usage) {
    // The zero test comes first because the next ones divide by the count. 96 bytes for 6 vertices
    // give a stride of 16; 100 bytes do not divide evenly and are refused. Empty input would pass
    // the remainder test with stride 0, so it is tested separately.
    if (vertex_count == 0 || bytes.size() % vertex_count != 0 || bytes.size() / vertex_count > UINT32_MAX ||
        bytes.empty())
        return {};
    return index_vertices(bytes.data(), vertex_count, static_cast<std::uint32_t>(bytes.size() / vertex_count),
                          layout, target, usage);
}

std::uint32_t IndexAt(GLVBOHolder const& indices, std::uint64_t k) {
    // The byte check also catches an index holder whose raw data went to GL.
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

namespace {

// The render state applied (unless the caller did) and the index buffer bound for a draw.
void PrepareIndexedDraw(GLVBOHolder const& indices, bool state_applied) {
    KESTEL_ASSERT_MSG(indices.buffer().has_value(), "index buffer not uploaded");
    GLGlobalState& state = GLGlobalState::instance();
    if (!state_applied)
        state.apply_render_state();
    // Bound after the render state, because the element-array binding belongs to the current
    // vertex array object and would change if applying the state switched that object.
    state.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, *indices.buffer());
}

}  // namespace

// `first` and `count` are in indices, not bytes or vertices. A zero count returns before the
// upload assertion, so an empty holder may be passed.
void DrawElements(GLenum mode, GLVBOHolder const& indices, std::uint64_t first, std::uint64_t count,
                  bool state_applied) {
    if (count == 0)
        return;
    PrepareIndexedDraw(indices, state_applied);
    glDrawElements(mode, static_cast<GLsizei>(count), index_type(indices), index_offset(indices, first));
}

void DrawElementsInstanced(GLenum mode, GLVBOHolder const& indices, std::uint64_t first, std::uint64_t count,
                           GLsizei instances, bool state_applied) {
    if (count == 0 || instances == 0)
        return;
    PrepareIndexedDraw(indices, state_applied);
    glDrawElementsInstanced(mode, static_cast<GLsizei>(count), index_type(indices), index_offset(indices, first),
                            instances);
}

}  // namespace gl
