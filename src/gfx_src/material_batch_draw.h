#pragma once
// The calls with which the 3D material pass draws one batch of instances of a material: the
// instanced batch drawer (instanced_batch.h) with the instances' model matrices and their normal
// matrices, at most 24 instances per draw call, over the batch mesh's parts; optionally each part in
// its own colour, or the whole batch at an opacity.
//
//   gfx::DrawMaterialBatch(use, {models, normals, &mesh.parts});                 // 50 instances: 3 draws a part
//   gfx::DrawMaterialBatchWithPartColours(use, {models, normals, &mesh.parts}, colour_scale);
//   gfx::DrawMaterialBatchWithAlpha(use, {models, normals}, 0.5f);
//
// GL thread only; the program must be current (the binding made it so).

#include <array>
#include <span>
#include <vector>

#include "math_src/mat4.h"

namespace gl {
class ShaderUse;
}

namespace gfx {

struct ObjGroup;  // gfx_src/obj_vbo.h

struct material_instances_t {
    std::span<math::Mat4 const> models;              // one per instance, upload order
    std::span<std::array<float, 9> const> normals;   // parallel to models
    // The mesh's parts, each drawn per chunk of instances ("id_" markers never); none: every vertex
    // of the binding.
    std::vector<ObjGroup> const* parts = nullptr;
};

// Draws the batch with the current uniforms; with no instances the drawer draws nothing.
void DrawMaterialBatch(gl::ShaderUse& use, material_instances_t const& instances);
// The same with "uMaterialColor" set to each part's colour times `factor` before the part.
void DrawMaterialBatchWithPartColours(gl::ShaderUse& use, material_instances_t const& instances, float factor);
// The same as DrawMaterialBatch with "uAlpha" set to `alpha` first; an empty batch sets and draws
// nothing.
void DrawMaterialBatchWithAlpha(gl::ShaderUse& use, material_instances_t const& instances, float alpha);

}  // namespace gfx
