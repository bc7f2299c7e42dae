/*
 * Turns a material's instances into an InstancedBatch through one shared builder, then hands it to
 * DrawInstancedBatch with the render state still to be applied.
 */
#include "gfx_src/material_batch_draw.h"

#include "gfx_src/instanced_batch.h"
#include "gl_src/gl_shader_use.h"

namespace gfx {
namespace {

// The programs' per-instance arrays hold this many entries.
constexpr std::uint64_t kInstancesPerDraw = 24;

// The batch only borrows the spans' storage, the parts and `use`, so all must outlive the draw.
// The count comes from models alone, so normals must be at least as long.
InstancedBatch MaterialBatch(gl::ShaderUse& use, material_instances_t const& instances) {
    return {.instance_matrices = {.models = instances.models.data(), .normals = instances.normals.data()},
            .upload_normal_matrices = true,
            .binding = &use,
            .parts = instances.parts,
            .batch_size = kInstancesPerDraw,
            .instance_count = instances.models.size()};
}

}  // namespace

void DrawMaterialBatch(gl::ShaderUse& use, material_instances_t const& instances) {
    DrawInstancedBatch(MaterialBatch(use, instances), false);
}

void DrawMaterialBatchWithPartColours(gl::ShaderUse& use, material_instances_t const& instances, float factor) {
    InstancedBatch batch = MaterialBatch(use, instances);
    batch.set_part_colour = true;
    batch.part_colour_factor = factor;
    DrawInstancedBatch(batch, false);
}

void DrawMaterialBatchWithAlpha(gl::ShaderUse& use, material_instances_t const& instances, float alpha) {
    // Returns before the uniform is touched, so an empty batch leaves the program's "uAlpha"
    // unchanged.
    if (instances.models.empty())
        return;
    // Set once, because the value holds for all runs and parts of the batch.
    use.SetFloat("uAlpha", alpha);
    DrawInstancedBatch(MaterialBatch(use, instances), false);
}

}  // namespace gfx
