#pragma once
// The two calls with which the 3D material pass draws one batch of instances of a material: the
// instanced batch drawer (instanced_batch.h) with the instances' model matrices and their normal
// matrices, at most 24 instances per draw call, and optionally the batch's opacity.
//
//   gfx::DrawMaterialBatchWithAlpha(use, {models, normals}, 0.5f);  // 50 instances: 3 draws
//
// GL thread only; the program must be current (the binding made it so).

#include <array>
#include <span>

#include "math_src/mat4.h"

namespace gl {
class ShaderUse;
}

namespace gfx {

struct material_instances_t {
    std::span<math::Mat4 const> models;              // one per instance, upload order
    std::span<std::array<float, 9> const> normals;   // parallel to models
};

// Draws every vertex of the binding once per instance; with no instances the drawer draws nothing.
void DrawMaterialBatch(gl::ShaderUse& use, material_instances_t const& instances);
// The same with "uAlpha" set to `alpha` first; an empty batch sets and draws nothing.
void DrawMaterialBatchWithAlpha(gl::ShaderUse& use, material_instances_t const& instances, float alpha);

}  // namespace gfx
