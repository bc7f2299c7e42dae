#pragma once
// The last step of OBJ model loading: the repaired parts of one model become what the GPU draws, three
// vertices per triangle, each with a position, a normal and an occlusion-texture coordinate, plus one
// vertex range per part. The OBJ texture coordinates are not used: the draw code samples the flat
// ambient-occlusion bevel texture at the occlusion coordinate instead.
//
//   auto const streams = gfx::CreateTrianglesVNUv_VBOMesh(parts, 0, 0.95f, 0.0);
//   gfx::BuildPartsVBO(model, streams.positions, streams.normals, streams.occlusion);
//
// Normals blend each corner's area-weighted vertex normal (smoothed within its part only) towards the
// flat face normal by the flatness: 0 is smooth, 1 flat. Within a part, triangles are ordered by the
// height of their centroid, highest first. Any thread; the face mesh fans out over util::par_for.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gfx_src/basic_mesh.h"
#include "gfx_src/obj_parser.h"
#include "gfx_src/obj_vbo.h"
#include "math_src/bounds.h"
#include "math_src/face.h"
#include "math_src/vec.h"

namespace math {
class FaceMesh;
}

namespace gfx {

// One part of a model while it loads: the merged, repaired mesh of every object sharing the part name.
struct ObjPart {
    std::string name;
    ObjMaterial material;
    gfx::BasicMesh mesh;
};
using obj_parts_t = std::map<std::string, ObjPart>;  // by part name, byte-wise

// Where one part lies in the streams.
struct ObjPartRange {
    math::BoundingBox bounds;  // of the part's positions (floats)
    std::uint64_t first_vertex = 0;
    std::uint64_t vertex_count = 0;
    ObjMaterial material;
};

enum EOcclusionCoordMode : int { OcclusionCoordCreases = 0, OcclusionCoordPlanar = 1 };

struct obj_vertex_streams_t {
    std::vector<math::Vec3<float>> positions;  // "aVertex"
    std::vector<packed_normal_t> normals;      // "aNormal"
    std::vector<packed_occlusion_t> occlusion;  // "aFlatAmbientOcclusionCoord"
    std::map<std::string, ObjPartRange> ranges;  // one per part with triangles, by part name
};

// The parts one after the other in name order. `mode`: 0 crease coordinates, 1 planar coordinates
// scaled by `longest_edge` (the model's longest valid edge; unused in mode 0). `flatness` in [0, 1].
// A degenerate triangle keeps its place with the normal (0, 0, 1) and the warning "Undefined triangle";
// a part without triangles is skipped with "Skipping empty mesh part".
obj_vertex_streams_t CreateTrianglesVNUv_VBOMesh(obj_parts_t const& parts, int mode, float flatness,
                                                 double longest_edge);

// The unit normal at vertex v: the sum of the unit normals of the valid faces around it, each weighted
// by its area; (0, 0, 1) when the sum cancels. `mesh` is the face mesh of `faces`.
math::Vec3<double> AreaWeightedVertexNormal(math::FaceMesh const& mesh, std::vector<math::Vec3<double>> const& vertices,
                                            std::vector<math::Face> const& faces, std::uint32_t v);

}  // namespace gfx
