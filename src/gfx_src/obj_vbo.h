#pragma once
// A loaded model: an interleaved vertex buffer, a position-only triangle-strip buffer, one record per
// drawable part and the eight corners of the model's box. Built on a loading thread by the OBJ loader
// (obj_loader.h) or the three-frame animation loader, moved into a shared multi-buffer
// (multi_obj_vbo.h) and dropped. The holders carry CPU bytes only until a GL-thread flush.
//
//   gfx::ObjVBO model = gfx::LoadObjNew("house_church0.obj", 0, 0.95f);
//   for (gfx::ObjGroup const& part : model.parts)
//       draw_range(part.first_vertex, part.vertex_count, part.color);

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx_src/obj_parser.h"
#include "gl_src/gl_vbo_holder.h"
#include "math_src/bounds.h"
#include "math_src/face.h"
#include "math_src/vec.h"

namespace gfx {

// A unit normal as three signed normalised shorts (math::pack_snorm16x3), and an occlusion-texture
// coordinate as two unsigned normalised bytes (math::pack_unorm8): the vertex attributes "aNormal"
// and "aFlatAmbientOcclusionCoord".
using packed_normal_t = std::array<std::int16_t, 3>;
using packed_occlusion_t = std::array<std::uint8_t, 2>;
static_assert(sizeof(packed_normal_t) == 6 && sizeof(packed_occlusion_t) == 2);

// One drawable part of a loaded model.
struct ObjGroup {
    std::string name;  // lower-case part name, e.g. "roof" or "wheel_"
    // The part's clean vertices and faces (single precision, welded), for renderers that examine the
    // geometry (lights, chimneys, band bounds); not what is drawn.
    std::vector<math::Vec3<float>> positions;
    std::vector<math::Face> faces;
    std::uint32_t first_vertex = 0;  // in the model's vertex buffer (the multi-buffer's, once added)
    std::uint32_t vertex_count = 0;  // three per triangle
    std::string material_name;       // left empty by the loaders; the renderers may name a material
    ObjMaterial material;
    math::Vec3<float> color;  // the material's Kd
    // Of the part's vertex-buffer positions. All zero by default.
    math::BoundingBox bounds{.min = {}, .max = {}, .centre = {}, .radius = 0.0f};
};

struct ObjVBO {
    // Interleaved per-vertex streams: position, normal, occlusion coordinate for OBJ models; three
    // frames of position and normal for animated ones.
    gl::GLVBOHolder vertex_buffer;
    // Positions in GL_TRIANGLE_STRIP order for the position-only passes (one stream; three for
    // animated models).
    gl::GLVBOHolder strip_buffer;
    std::vector<ObjGroup> parts;
    // Corner i takes max x when bit 2 of i is set, max y for bit 1, max z for bit 0 (math::box_corners).
    std::vector<math::Vec3<float>> corners;

    // The three-frame animated model of the asset (obj_3frame_animation.h). Any thread.
    static ObjVBO LoadObj3FrameAnimation(std::string_view asset_name);
};

// Fills the model's vertex buffer with the interleaved streams, in the order positions (12 bytes,
// three GL_FLOAT), normals (6 bytes, three GL_SHORT), occlusion coordinates (2 bytes, two
// GL_UNSIGNED_BYTE): a 20-byte vertex at offsets 0, 12, 18. Empty ranges are left out; the vertex count
// is the number of positions, and a non-empty range of another length is an assertion failure.
// Nothing is uploaded. Any thread.
void BuildPartsVBO(ObjVBO& model, std::span<math::Vec3<float> const> positions,
                   std::span<packed_normal_t const> normals, std::span<packed_occlusion_t const> occlusion);

// The eight corners of the points' box in the corner order above; eight zero corners for no points.
std::vector<math::Vec3<float>> ModelBoxCorners(std::span<math::Vec3<float> const> points);

}  // namespace gfx
