#pragma once
// The ground of a scene as prebuilt meshes: one block handler per ground material, holding the
// material's blocks (each with its world box) and the vertex buffer of the material's mesh.

#include <cstdint>
#include <vector>

#include "gl_src/gl_vbo_holder.h"
#include "math_src/bounds.h"
#include "math_src/vec.h"

namespace game {

// A ground material index, the values of the material grid (100..199 snow kinds, 200..206 water,
// grass, ice and asphalt).
enum class EGroundMaterial : std::uint8_t {};

namespace ns_ground {

// One block of a material's mesh. The three 32-bit values, the byte and the points are carried for
// the ground renderer; this code does not interpret them.
struct GroundBlock {
    std::uint32_t value_a_ = 0;
    math::BoundingBox box_;  // world coordinates, metres
    std::uint32_t value_b_ = 0;
    std::uint32_t value_c_ = 0;
    std::uint8_t byte_ = 0;
    std::vector<math::Vec3<float>> points_;
};

struct BlockHandler {
    std::vector<GroundBlock> blocks_;
    // Vertex data prepared off the GL thread; uploaded on the GL thread with the occlusion textures.
    gl::GLVBOHolder vbo_;
};

}  // namespace ns_ground
}  // namespace game
