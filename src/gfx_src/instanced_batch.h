#pragma once
// The instanced batch drawer: one mesh, or a vertex range, drawn for many instances whose
// per-instance data travels as uniform arrays, at most `batch_size` instances per draw call (the
// programs' arrays hold 24). The material pass, the character renderer and the sprite batch draw
// through it.
//
//   gfx::DrawInstancedBatch({.instance_matrices = {models.data(), normals.data()},
//                           .upload_normal_matrices = true,
//                           .binding = &use,
//                           .parts = &mesh.parts,
//                           .batch_size = 24,
//                           .instance_count = models.size()},
//                          false);
//
// Per run of at most batch_size instances starting at instance t, every array given is sent from
// element t, then each part (or the vertex range) is drawn with the run length as instance count.
// So 50 instances in runs of 24 cost three draws per part, of 24, 24 and 2 instances, with the
// arrays offset by 0, 24 and 48.
//
// GL thread only; the program must be current (the binding made it so).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gl_src/gl_shader_use.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace gfx {

struct ObjGroup;  // gfx_src/obj_vbo.h

// Uniform names the drawer sets itself. Shaders declare them as arrays of the batch size.
namespace instanced_uniform_names {
inline constexpr std::string_view kModelMatrices = "uModelMatrices";                              // mat4[]
inline constexpr std::string_view kModelNormalMatrices = "uModelNormalMatrices";                  // mat3[]
inline constexpr std::string_view kModelViewProjectionMatrices = "uModelViewProjectionMatrices";  // mat4[]
inline constexpr std::string_view kPartColor = "uMaterialColor";  // vec3: a part's colour x factor
}  // namespace instanced_uniform_names

// One value per instance for the uniform array of that name; an empty name leaves it unused.
template <typename T>
struct InstanceArray {
    std::string_view name;
    T const* values = nullptr;
};

// Per-instance model matrices and their normal matrices, both in upload order (column-major).
struct InstanceMatrices {
    math::Mat4 const* models = nullptr;             // null: none
    std::array<float, 9> const* normals = nullptr;  // read only when normal matrices are uploaded
};

struct VertexRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

enum class EPrimitive : std::uint8_t { Triangles = 0, TriangleStrip = 1, TriangleFan = 2 };

struct InstancedBatch {
    // One model for all instances; callers use it with an instance count of 1.
    gl::ModelTransform const* single_transform = nullptr;
    InstanceMatrices instance_matrices;
    math::Mat4 const* model_view_projections = nullptr;  // upload order, one per instance, or null
    InstanceArray<float> floats1;
    InstanceArray<float> floats2;
    InstanceArray<math::Vec2<float>> vec2s;
    InstanceArray<math::Vec3<float>> vec3s;
    InstanceArray<math::Vec4<float>> vec4s1;
    InstanceArray<math::Vec4<float>> vec4s2;
    InstanceArray<math::Vec4<float>> vec4s3;
    bool upload_normal_matrices = false;
    gl::ShaderUse* binding = nullptr;  // required
    // Each part's vertex range is drawn, except parts named "id_..." (markers, never drawn).
    std::vector<ObjGroup> const* parts = nullptr;
    bool set_part_colour = false;  // "uMaterialColor" = part colour x factor before each part
    float part_colour_factor = 1.0f;
    // Drawn when there are no parts; without it, every vertex of the binding's buffers. With indices
    // on the binding (ShaderUse::UseIndices) parts and ranges count indices, and "every vertex" is
    // every index.
    std::optional<VertexRange> vertex_range;
    std::uint64_t batch_size = 24;  // instances per draw call, > 0
    std::uint64_t instance_count = 0;
    // Read as an EPrimitive; any other value draws triangles.
    std::uint8_t primitive = 0;
    // Multiplies every vertex count (truncated) when set and not 1.
    std::optional<float> vertex_count_scale;
};

// Draws the batch; nothing for an instance count of 0. The requested render state is applied before
// the first draw call unless `state_applied`.
void DrawInstancedBatch(InstancedBatch const& batch, bool state_applied);

}  // namespace gfx
