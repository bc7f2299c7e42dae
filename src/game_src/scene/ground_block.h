#pragma once
// The ground of a scene as prebuilt meshes: one block handler per ground material, holding the
// material's blocks (each with its world box) and the vertex buffer of the material's mesh.

#include <cstdint>
#include <vector>

#include "gl_src/gl_vbo_holder.h"
#include "gl_src/gl_vertex_index.h"
#include "math_src/bounds.h"
#include "math_src/vec.h"

namespace game {

// A ground material index, the values of the material grid (100..199 snow kinds, 200..206 water,
// grass, ice and asphalt).
enum class EGroundMaterial : std::uint8_t {};

namespace ns_ground {

// Kinds 200 and 201 (stone) are drawn normal-mapped: their vertices carry a fourth attribute.
constexpr bool IsNormalMappedGround(EGroundMaterial material) {
    auto const v = static_cast<std::uint8_t>(material);
    return v == 200 || v == 201;
}

// A coarser version of a block: a range of separate triangles in the handler's level-of-detail
// buffer, and how far (metres, vertically) its surface strays from the block's own.
struct GroundBlockLod {
    std::uint32_t first = 0;  // first vertex in BlockHandler::lod_vbo_
    std::uint32_t count = 0;  // vertices, three per triangle
    float error = 0.0f;
};

// One block of a material's mesh: a range of the handler's vertex buffer (of its index buffer, once
// indexed) drawn with one draw call.
// The values and the points are carried for the ground renderer; this code does not interpret them.
struct GroundBlock {
    std::uint32_t value_a_ = 0;  // first vertex of the block's range
    math::BoundingBox box_;      // world coordinates, metres
    std::uint32_t value_b_ = 0;  // vertex count of the range
    // 0: separate triangles; otherwise a triangle strip whose range starts with one linking vertex
    // and ends with value_c_ - 1 of them, so consecutive ranges join into one strip.
    std::uint32_t value_c_ = 0;
    std::uint8_t byte_ = 0;                  // the ground material
    std::vector<math::Vec3<float>> points_;  // terrain occlusion probes above the block
    // Coarser versions, each coarser than the one before; made at load (AddGroundLods), not stored
    // in the file. Empty for blocks that have none.
    std::vector<GroundBlockLod> lods_;
};

// The vertex buffer of a generated ground mesh: attribute 0 the position (three floats, world
// metres), 1 the normal (three normalised shorts), 2 the coordinate of the scene occlusion
// textures over the world rectangle (two normalised unsigned shorts), and for the normal-mapped kinds
// 3 the normal-map coordinate (two floats, repeating).
struct BlockHandler {
    std::vector<GroundBlock> blocks_;
    // Vertex data prepared off the GL thread; uploaded on the GL thread with the occlusion textures.
    gl::GLVBOHolder vbo_;
    // The vertices of the blocks' coarser versions (GroundBlock::lods_), in the layout of vbo_.
    gl::GLVBOHolder lod_vbo_;
    // Made when the scene installs the blocks (InstallGroundBlocks): vbo_ and lod_vbo_ with each
    // distinct vertex once and an index per former vertex (gl_vertex_index.h), so the blocks' ranges
    // are ranges of the indices. At the upload they take the place of vbo_ and lod_vbo_ (the
    // indices stay here); empty when the blocks were not installed.
    gl::IndexedVertices indexed_;
    gl::IndexedVertices lod_indexed_;
};

}  // namespace ns_ground
}  // namespace game
