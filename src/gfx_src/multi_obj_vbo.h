#pragma once
// A named multi-buffer: many loaded models sharing one vertex buffer and one strip buffer, so drawing a
// model needs only its vertex range (or strip range) and no rebinding. Each model becomes an entry
// recording its ranges, bounds and parts.
//
//   gfx::MultiObjVBO& vnf = mesh_map.GetOrInsert("vnf");
//   gfx::SubObjVBO const& house = vnf.GetOrCreate("House_Church0", [] { return gfx::LoadObjNew("house_church0.obj", 0, 0.95f); });
//   vnf.GetOrCreate("Tree_Gran_Tall0", load_tree);               // `house` stays valid
//   vnf.UploadGL();                                              // GL thread, before drawing
//   use.EnableAttribute("aVertex", vnf.gl_vertex_buffer(), 0);  use.UseIndices(vnf.gl_indices());
//   draw(house.first_vertex, house.vertex_count);                // a range of the indices
//
// Entries never move: a reference or pointer to one stays valid while more models are added, for as
// long as the multi-buffer lives (moving the multi-buffer keeps them too).
//
// Threads: adding models (AddMesh, GetOrCreate) mutates the containers without locks; one loading step
// owns a multi-buffer at a time. UploadGL and every draw from the shared buffers run on the GL thread.
// The CPU bytes are kept after upload, so a multi-buffer that grows later is uploaded again whole,
// until ReleaseClientBytes drops them: from then on the GL buffers hold the only copy, and an upload
// after further additions reads the uploaded part back from GL first.
// The GL vertex buffer holds each distinct vertex once and is drawn through an index buffer with
// one index per vertex of the CPU bytes (gl_vertex_index.h): the entries' vertex ranges are ranges
// of the indices.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gfx_src/obj_vbo.h"
#include "gl_src/gl_vbo_holder.h"
#include "math_src/bounds.h"
#include "math_src/capsule.h"
#include "math_src/vec.h"

namespace gfx {

// One model inside a multi-buffer. Copyable: renderers copy entries into their own records.
struct SubObjVBO {
    std::vector<ObjGroup> parts;               // first vertices rebased into the shared vertex buffer
    std::vector<math::Vec3<float>> corners;    // the model's eight box corners
    math::BoundingBox bounds;                  // of the corners
    math::Capsule capsule;                     // math::BoxToBoundingCapsule of the bounds
    std::uint32_t strip_first = 0;             // first vertex in the shared strip buffer
    std::uint32_t strip_count = 0;
    std::uint32_t first_vertex = 0;            // of the first part; 0 without parts
    std::uint32_t vertex_count = 0;            // of all parts together
    // Bounds of the surface in four height bands, lowest first; bands of zero volume left out, so a
    // flat model has none. At most four.
    std::vector<math::BoundingBox> band_bounds;
};

class MultiObjVBO {
public:
    using factory_t = std::function<ObjVBO()>;

    // Empty, not uploaded; both GL holders with fresh generations.
    MultiObjVBO();

    // The entry of `name`, made by the factory and added when absent. An empty factory throws
    // std::bad_function_call.
    SubObjVBO& GetOrCreate(std::string const& name, factory_t const& factory);
    // Moves the model's buffers in and makes its entry. A name already present keeps its entry and the
    // model is dropped (nothing is appended). Every model with vertices must have the vertex and strip
    // layouts of the first such model (an assertion otherwise: appending would corrupt the buffer).
    SubObjVBO& AddMesh(std::string const& name, ObjVBO model);
    // Null when absent.
    SubObjVBO const* Find(std::string const& name) const;
    // The caller guarantees the name is present; an absent name is an assertion failure.
    SubObjVBO const& Get(std::string const& name) const;

    // What a stored multi-buffer (the object pool file) holds: entries whose ranges index the two
    // buffers, the element count and layout of each buffer, and their bytes.
    struct stored_t {
        std::vector<std::pair<std::string, SubObjVBO>> entries;  // of a repeated name the first counts
        std::uint32_t vertex_total = 0;
        std::uint32_t strip_total = 0;
        std::vector<gl::VertexAttribLayout> vertex_layout;
        std::vector<gl::VertexAttribLayout> strip_layout;
        std::vector<std::uint8_t> vertex_bytes;
        std::vector<std::uint8_t> strip_bytes;
    };
    // A multi-buffer holding `stored`, not uploaded; each entry's capsule is made from its bounds.
    // The table is sized for all entries before they are inserted. Any thread.
    static MultiObjVBO FromStored(stored_t stored);
    // The entries by name, for writing a pool file.
    std::unordered_map<std::string, SubObjVBO> const& entries() const { return entries_; }

    // Uploads the shared buffers when they are not current. GL thread only.
    void UploadGL();
    // Drops the CPU bytes that the GL buffers already hold, when uploaded (nothing otherwise). Models
    // added later are appended as before, and vertex_bytes() and strip_bytes() then hold only what
    // was added since; the next UploadGL reads the dropped bytes back from the GL buffers and uploads
    // the whole again, with the same contents as if nothing had been dropped. Any thread (no GL call).
    void ReleaseClientBytes();
    // The leading vertices (strip vertices) whose bytes only the GL buffers hold.
    std::uint32_t vertices_only_in_gl() const { return vertices_only_in_gl_; }
    std::uint32_t strip_only_in_gl() const { return strip_only_in_gl_; }

    std::uint32_t vertex_total() const { return vertex_total_; }
    std::uint32_t strip_total() const { return strip_total_; }
    std::vector<gl::VertexAttribLayout> const& vertex_layout() const { return vertex_layout_; }
    std::vector<gl::VertexAttribLayout> const& strip_layout() const { return strip_layout_; }
    std::vector<std::uint8_t> const& vertex_bytes() const { return vertex_bytes_; }
    std::vector<std::uint8_t> const& strip_bytes() const { return strip_bytes_; }
    bool uploaded() const { return uploaded_; }
    gl::GLVBOHolder const& gl_vertex_buffer() const { return gl_vertex_buffer_; }
    gl::GLVBOHolder const& gl_strip_buffer() const { return gl_strip_buffer_; }
    gl::GLVBOHolder const& gl_index_buffer() const { return gl_index_buffer_; }
    // The uploaded index buffer for ShaderUse::UseIndices; null before the upload or without vertices.
    gl::GLVBOHolder const* gl_indices() const { return gl_index_buffer_.buffer() ? &gl_index_buffer_ : nullptr; }
    std::size_t size() const { return entries_.size(); }

private:
    // Node-based, so entries keep their address when the table grows. Rejected: an open-addressing
    // map (hopscotch), which moves values between buckets on insert and left every reference handed
    // out by GetOrCreate and AddMesh dangling.
    std::unordered_map<std::string, SubObjVBO> entries_;
    std::uint32_t vertex_total_ = 0;
    std::uint32_t strip_total_ = 0;
    std::vector<gl::VertexAttribLayout> vertex_layout_;
    std::vector<gl::VertexAttribLayout> strip_layout_;
    std::vector<std::uint8_t> vertex_bytes_;
    std::vector<std::uint8_t> strip_bytes_;
    std::uint32_t vertices_only_in_gl_ = 0;  // the bytes lead vertex_bytes_ (released)
    std::uint32_t strip_only_in_gl_ = 0;
    bool uploaded_ = false;
    gl::GLVBOHolder gl_vertex_buffer_;
    gl::GLVBOHolder gl_strip_buffer_;
    gl::GLVBOHolder gl_index_buffer_;
};

// The band bounds of a model's parts (see SubObjVBO::band_bounds): 15 samples along every face edge,
// both ends included, split into the height bands [L - H, L + H/4], [L + H/4, L + H/2],
// [L + H/2, L + 3H/4], [L + 3H/4, L + 1.1 H] (inclusive) where L is the lowest sample and H the height
// range.
std::vector<math::BoundingBox> PartBandBounds(std::vector<ObjGroup> const& parts);

}  // namespace gfx
