/*
 * Packs many models into one run of vertex bytes and one of strip bytes, then uploads both as
 * shared GL buffers. Adding a new model appends its bytes and records where they begin, so ranges
 * count from the start of the whole buffer. It also clears the uploaded flag, and the next
 * UploadGL sends everything again; once the CPU bytes are released, that call first rebuilds them
 * from GL. The totals count all vertices, whether their bytes are on the CPU or only in GL.
 */
#include "gfx_src/multi_obj_vbo.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_vertex_index.h"
#include "math_src/checked_cast.h"
#include "math_src/face.h"
#include "util_src/exception.h"

namespace gfx {
namespace {

using math::Vec3;

// j / 14 for j = 0..14 as the single-precision step.
constexpr float band_sample_step = 0.071428575f;
// j runs from 0 to 14, and 14 times the step rounds to 1 in single precision, so the last sample
// falls on the edge's far end.
constexpr int band_samples_per_edge = 15;

// Calls `visit` with every sample point of every face edge (see PartBandBounds), repeats included.
template <typename Visit>
void for_each_edge_sample(std::vector<ObjGroup> const& parts, Visit&& visit) {
    for (ObjGroup const& part : parts) {
        for (math::Face const& f : part.faces) {
            std::array<std::uint32_t, 3> const idx = {f.a, f.b, f.c};
            for (int e = 0; e < 3; ++e) {
                Vec3<float> const a = part.positions.at(idx[e]);
                Vec3<float> const b = part.positions.at(idx[(e + 1) % 3]);
                for (int j = 0; j < band_samples_per_edge; ++j)
                    visit(a + (b - a) * (static_cast<float>(j) * band_sample_step));
            }
        }
    }
}

// The box of the points added so far; none until the first.
struct running_box_t {
    bool any = false;
    Vec3<float> lo;
    Vec3<float> hi;

    void add(Vec3<float> const& p) {
        if (!any) {
            lo = hi = p;
            any = true;
            return;
        }
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
};

float box_volume(math::BoundingBox const& b) {
    Vec3<float> const e = b.max - b.min;
    return e.x * e.y * e.z;
}

// Elements are found by count times stride, so a model with too few or too many bytes would shift
// all models appended after it. The product is 64-bit to keep it from wrapping.
std::uint32_t vertex_count_of(std::vector<std::uint8_t> const& bytes, gl::GLVBOHolder const& holder) {
    KESTEL_ASSERT_MSG(bytes.size() == static_cast<std::uint64_t>(holder.vertex_count()) * holder.stride(),
                      "vertex bytes:" << bytes.size() << "vertices:" << holder.vertex_count() << "stride:"
                                      << holder.stride());
    return holder.vertex_count();
}

// Takes the first layout; later ones must match it.
void adopt_layout(std::vector<gl::VertexAttribLayout>& layout, gl::GLVBOHolder const& holder, std::string const& name) {
    // A model without vertices neither sets nor checks the layout, so it may come first or carry
    // an empty one.
    if (holder.vertex_count() == 0)
        return;
    if (layout.empty())
        layout = holder.layout();
    KESTEL_ASSERT_MSG(layout == holder.layout(), "vertex layout differs from the multi-buffer's:" << name);
}

// The `count` elements of `stride` bytes at the start of an uploaded buffer, read back from GL.
std::vector<std::uint8_t> read_back_gl(gl::GLVBOHolder const& holder, std::uint32_t count, std::uint32_t stride) {
    std::size_t const size = static_cast<std::size_t>(count) * stride;
    KESTEL_ASSERT_MSG(holder.buffer().has_value() && holder.vertex_count() >= count && holder.stride() == stride,
                      "no uploaded bytes to read back:" << count << "x" << stride);
    // The copy-read target leaves the array and element bindings used for drawing alone.
    gl::GLGlobalState::instance().bind_buffer(GL_COPY_READ_BUFFER, *holder.buffer());
    // Mapping a length of zero is a GL error; UploadGL reads back only when the released count is
    // above 0.
    void const* const mapped =
        glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
    KESTEL_ASSERT_MSG(mapped != nullptr, "glMapBufferRange failed on a read back of" << size << "bytes");
    auto const* const first = static_cast<std::uint8_t const*>(mapped);
    std::vector<std::uint8_t> bytes(first, first + size);
    glUnmapBuffer(GL_COPY_READ_BUFFER);
    return bytes;
}

// The vertex bytes the indexed upload was made from: vertex k is the distinct vertex index k names.
std::vector<std::uint8_t> read_back_indexed_gl(gl::GLVBOHolder const& vertices, gl::GLVBOHolder const& indices,
                                               std::uint32_t count, std::uint32_t stride) {
    std::uint32_t const index_size = indices.stride();
    KESTEL_ASSERT_MSG(index_size == 2 || index_size == 4, "index size:" << index_size);
    std::vector<std::uint8_t> const distinct = read_back_gl(vertices, vertices.vertex_count(), stride);
    std::vector<std::uint8_t> const index_bytes = read_back_gl(indices, count, index_size);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * stride);
    for (std::uint32_t k = 0; k < count; ++k) {
        // Indices 0, 1, 0 over distinct vertices A, B give back A, B, A. A 2-byte index is read
        // through its own type and then widened; memcpy puts no alignment demand on the byte
        // vector.
        std::uint32_t index = 0;
        if (index_size == 2) {
            std::uint16_t narrow = 0;
            std::memcpy(&narrow, index_bytes.data() + std::size_t{k} * 2, 2);
            index = narrow;
        } else {
            std::memcpy(&index, index_bytes.data() + std::size_t{k} * 4, 4);
        }
        KESTEL_ASSERT_MSG(index < vertices.vertex_count(), "index" << index << "past" << vertices.vertex_count());
        std::memcpy(out.data() + std::size_t{k} * stride, distinct.data() + std::size_t{index} * stride, stride);
    }
    return out;
}

// `tail` appended to `head`, in `head`.
void prepend(std::vector<std::uint8_t>& tail, std::vector<std::uint8_t> head) {
    // The released bytes must lead, because the entries' ranges count from the start of the
    // buffer.
    head.insert(head.end(), tail.begin(), tail.end());
    tail = std::move(head);
}

}  // namespace

std::vector<math::BoundingBox> PartBandBounds(std::vector<ObjGroup> const& parts) {
    // Only each band's extremes matter, so the samples are visited twice (the height range, then the
    // bands) rather than stored, sorted and made unique: a character model has tens of thousands of
    // them, and sorting them was most of the time the characters took to load.
    running_box_t all;
    for_each_edge_sample(parts, [&all](Vec3<float> const& p) { all.add(p); });
    if (!all.any)
        return {};
    float const low = all.lo.z;
    float const range = all.hi.z - low;
    // With low 0 and range 8 the bands are [-8, 2], [2, 4], [4, 6] and [6, 8.8]. The slack at both
    // ends keeps rounding from losing the lowest or highest sample, and a sample at exactly 4
    // counts in two bands.
    std::array<std::pair<float, float>, 4> const bands = {{
        {low - range, low + 0.25f * range},
        {low + 0.25f * range, low + 0.5f * range},
        {low + 0.5f * range, low + 0.75f * range},
        {low + 0.75f * range, low + 1.1f * range},
    }};
    std::array<running_box_t, 4> in_band;
    for_each_edge_sample(parts, [&](Vec3<float> const& p) {
        for (std::size_t i = 0; i < bands.size(); ++i)
            if (p.z >= bands[i].first && p.z <= bands[i].second)
                in_band[i].add(p);
    });
    std::vector<math::BoundingBox> out;
    for (running_box_t const& box : in_band)
        if (box.any)
            out.push_back(math::box_from_min_max(box.lo, box.hi));
    // A level model has range 0, so its samples fall in all four bands, but each box has no height
    // and is dropped. After this step a position in the list no longer tells which band it was.
    std::erase_if(out, [](math::BoundingBox const& b) { return box_volume(b) == 0.0f; });
    return out;
}

MultiObjVBO::MultiObjVBO() : entries_(16) {}

SubObjVBO& MultiObjVBO::GetOrCreate(std::string const& name, factory_t const& factory) {
    if (auto const it = entries_.find(name); it != entries_.end())
        return it->second;
    return AddMesh(name, factory());
}

SubObjVBO& MultiObjVBO::AddMesh(std::string const& name, ObjVBO model) {
    if (auto const it = entries_.find(name); it != entries_.end())
        return it->second;

    gl::GLVBOHolder const vertices = std::move(model.vertex_buffer);
    gl::GLVBOHolder const strip = std::move(model.strip_buffer);
    std::uint32_t const model_vertices = vertex_count_of(vertices.raw_data(), vertices);
    std::uint32_t const model_strip = vertex_count_of(strip.raw_data(), strip);
    adopt_layout(vertex_layout_, vertices, name);
    adopt_layout(strip_layout_, strip, name);
    // The sums are made in 64 bits, so a total past the 32-bit limit is seen rather than wrapped.
    // The check stands before the entry and its bytes are added.
    KESTEL_ASSERT_MSG(static_cast<std::uint64_t>(vertex_total_) + model_vertices <= UINT32_MAX &&
                          static_cast<std::uint64_t>(strip_total_) + model_strip <= UINT32_MAX,
                      "multi-buffer full at" << name);

    SubObjVBO entry;
    entry.parts = std::move(model.parts);
    // With 300 vertices already held, a part starting at 12 moves to 312. Both totals must still
    // have their old values here and where strip_first is set, so they grow only at the end.
    for (ObjGroup& part : entry.parts)
        part.first_vertex += vertex_total_;
    entry.corners = std::move(model.corners);
    if (!entry.corners.empty())
        entry.bounds = math::make_bounds_sphere(entry.corners);
    entry.capsule = math::BoxToBoundingCapsule(entry.bounds);
    entry.strip_first = strip_total_;
    entry.strip_count = model_strip;
    // This range fits parts that follow each other without gaps from the first one on, as the
    // count is a plain sum; MeshParts::set takes the outer limits instead.
    entry.first_vertex = entry.parts.empty() ? 0 : entry.parts.front().first_vertex;
    for (ObjGroup const& part : entry.parts)
        entry.vertex_count += part.vertex_count;
    // Works from the positions and faces kept in the parts, so a model whose parts carry none,
    // such as a three-frame animation, gets no bands.
    entry.band_bounds = PartBandBounds(entry.parts);

    SubObjVBO& added = entries_.emplace(name, std::move(entry)).first->second;
    vertex_bytes_.insert(vertex_bytes_.end(), vertices.raw_data().begin(), vertices.raw_data().end());
    strip_bytes_.insert(strip_bytes_.end(), strip.raw_data().begin(), strip.raw_data().end());
    vertex_total_ += model_vertices;
    strip_total_ += model_strip;
    uploaded_ = false;
    return added;  // the model's own holders end here; a GL buffer they had goes to deferred deletion
}

SubObjVBO const* MultiObjVBO::Find(std::string const& name) const {
    auto const it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

SubObjVBO const& MultiObjVBO::Get(std::string const& name) const {
    SubObjVBO const* const entry = Find(name);
    KESTEL_ASSERT_MSG(entry != nullptr, "no mesh named" << name);
    return *entry;
}

void MultiObjVBO::UploadGL() {
    if (uploaded_)
        return;
    // Dropped bytes come back from the buffers of the last upload before these are replaced.
    if (vertices_only_in_gl_ != 0) {
        std::uint32_t const stride = gl_vertex_buffer_.stride();
        // With 1000 vertices released and 200 added since, the 1000 are read back and put in
        // front, giving the 1200 that vertex_total_ counts. The released count is cleared only
        // once its bytes are back, so an exception in the read leaves it correct.
        prepend(vertex_bytes_, read_back_indexed_gl(gl_vertex_buffer_, gl_index_buffer_, vertices_only_in_gl_, stride));
        vertices_only_in_gl_ = 0;
    }
    if (strip_only_in_gl_ != 0) {
        prepend(strip_bytes_, read_back_gl(gl_strip_buffer_, strip_only_in_gl_, gl_strip_buffer_.stride()));
        strip_only_in_gl_ = 0;
    }
    gl::IndexedVertices indexed =
        gl::IndexIdenticalVertices(vertex_bytes_, vertex_total_, vertex_layout_, GL_ARRAY_BUFFER, GL_STATIC_DRAW);
    gl_vertex_buffer_ = std::move(indexed.vertices);
    gl_index_buffer_ = std::move(indexed.indices);
    gl_strip_buffer_ = gl::GLVBOHolder(strip_bytes_, strip_total_, strip_layout_);
    gl_vertex_buffer_.flush_raw_dataGL_();
    gl_index_buffer_.flush_raw_dataGL_();
    gl_strip_buffer_.flush_raw_dataGL_();
    // Set last, so an exception on the way leaves the buffers marked as not current and the next
    // call starts over.
    uploaded_ = true;
}

void MultiObjVBO::ReleaseClientBytes() {
    if (!uploaded_)
        return;
    if (gl_vertex_buffer_.buffer().has_value()) {
        vertices_only_in_gl_ = vertex_total_;
        // Swapping with an empty vector frees the memory; clear() would keep the capacity.
        std::vector<std::uint8_t>().swap(vertex_bytes_);
    }
    if (gl_strip_buffer_.buffer().has_value()) {
        strip_only_in_gl_ = strip_total_;
        std::vector<std::uint8_t>().swap(strip_bytes_);
    }
}

MultiObjVBO MultiObjVBO::FromStored(stored_t stored) {
    MultiObjVBO out;
    // The load factor comes first because reserve derives the bucket count from it: 900 entries
    // ask for about 1000 buckets.
    out.entries_.max_load_factor(0.9f);
    out.entries_.reserve(stored.entries.size());
    for (auto& [name, entry] : stored.entries) {
        entry.capsule = math::BoxToBoundingCapsule(entry.bounds);
        out.entries_.try_emplace(std::move(name), std::move(entry));
    }
    // The totals must agree with the layouts and byte vectors. The released counts stay 0, so the
    // first upload reads nothing back from GL.
    out.vertex_total_ = stored.vertex_total;
    out.strip_total_ = stored.strip_total;
    out.vertex_layout_ = std::move(stored.vertex_layout);
    out.strip_layout_ = std::move(stored.strip_layout);
    out.vertex_bytes_ = std::move(stored.vertex_bytes);
    out.strip_bytes_ = std::move(stored.strip_bytes);
    return out;
}

}  // namespace gfx
