/*
 * Draws one mesh for many instances by cutting the per-instance arrays into runs of at most
 * batch_size. DrawInstancedBatch looks up the matrix locations once, then for each run uploads the
 * slices that start at instance t and draws the parts, the range or the whole buffer. The binding
 * supplies the program, the vertex count and the optional index buffer. A run's uploads must come
 * before its draws, because every run overwrites the same uniform arrays from their first element.
 */
#include "gfx_src/instanced_batch.h"

#include <algorithm>

#include "gfx_src/obj_vbo.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_src/gl_vertex_index.h"
#include "util_src/exception.h"

namespace gfx {
namespace {

using gl::DrawArraysInstanced;
using gl::GLShaderHolder;
using gl::name_hash;
using gl::ShaderUse;

namespace names = instanced_uniform_names;

constexpr std::uint64_t kModelMatrices = name_hash(names::kModelMatrices);
constexpr std::uint64_t kModelNormalMatrices = name_hash(names::kModelNormalMatrices);
constexpr std::uint64_t kModelViewProjectionMatrices = name_hash(names::kModelViewProjectionMatrices);
constexpr std::uint64_t kPartColor = name_hash(names::kPartColor);

// The default case covers Triangles as well as bytes that match no enumerator, so a stray value
// still gives a valid GL mode.
GLenum primitive_mode(std::uint8_t kind) {
    switch (static_cast<EPrimitive>(kind)) {
        case EPrimitive::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case EPrimitive::TriangleFan:
            return GL_TRIANGLE_FAN;
        default:
            return GL_TRIANGLES;
    }
}

// The batch's per-instance uniform locations, looked up once per batch.
struct locations_t {
    // -1 is GL's answer for a uniform the program lacks; here it also marks one the batch gave no
    // data for. The upload tests for >= 0 and skips both.
    GLint models = -1;
    GLint normals = -1;
    GLint model_view_projections = -1;
};

locations_t find_locations(InstancedBatch const& batch) {
    GLShaderHolder const& program = batch.binding->program();
    locations_t at;
    // Per-instance matrices and the single transform feed the same two uniforms, so either source
    // needs these locations.
    if (batch.instance_matrices.models != nullptr || batch.single_transform != nullptr) {
        at.models = program.uniform_location_in(GLShaderHolder::kMat4Table, kModelMatrices);
        at.normals = program.uniform_location_in(GLShaderHolder::kMat3Table, kModelNormalMatrices);
    }
    if (batch.model_view_projections != nullptr)
        at.model_view_projections =
            program.uniform_location_in(GLShaderHolder::kMat4Table, kModelViewProjectionMatrices);
    return at;
}

// Sends elements t to t + run - 1 of every array given, so each array must hold at least
// instance_count values. Instance matrices take precedence over the single transform when both are
// set.
void upload_instance_arrays(InstancedBatch const& batch, locations_t const& at, std::uint64_t t,
                            GLsizei run) {
    ShaderUse& use = *batch.binding;
    if (batch.instance_matrices.models != nullptr) {
        if (at.models >= 0)
            glUniformMatrix4fv(at.models, run, GL_FALSE, batch.instance_matrices.models[t].m.data());
        // The flag is tested before normals is indexed, so normals may be null while the flag is
        // off.
        if (batch.upload_normal_matrices && at.normals >= 0)
            glUniformMatrix3fv(at.normals, run, GL_FALSE, batch.instance_matrices.normals[t].data());
    } else if (batch.single_transform != nullptr) {
        // Only element 0 of the arrays is written here, which is why this path goes with an
        // instance count of 1.
        if (at.models >= 0)
            glUniformMatrix4fv(at.models, 1, GL_FALSE, batch.single_transform->model_t.m.data());
        if (at.normals >= 0)
            glUniformMatrix3fv(at.normals, 1, GL_FALSE, batch.single_transform->normal.data());
    }
    if (batch.model_view_projections != nullptr && at.model_view_projections >= 0)
        glUniformMatrix4fv(at.model_view_projections, run, GL_FALSE,
                           batch.model_view_projections[t].m.data());

    for (InstanceArray<float> const* floats : {&batch.floats1, &batch.floats2})
        if (!floats->name.empty())
            use.SetFloatArray(floats->name, run, floats->values + t);
    if (!batch.vec2s.name.empty()) {
        GLint const location =
            use.program().uniform_location_in(GLShaderHolder::kVec2Table, name_hash(batch.vec2s.name));
        // Passes the run as 2 x run consecutive floats, which relies on Vec2<float> being two
        // packed floats.
        if (location >= 0)
            glUniform2fv(location, run, &batch.vec2s.values[t].x);
    }
    if (!batch.vec3s.name.empty())
        use.SetVec3ArrayByHash(name_hash(batch.vec3s.name), run, batch.vec3s.values + t);
    for (InstanceArray<math::Vec4<float>> const* vec4s : {&batch.vec4s1, &batch.vec4s2, &batch.vec4s3})
        if (!vec4s->name.empty())
            use.SetVec4Array(vec4s->name, run, vec4s->values + t);
}

}  // namespace

void DrawInstancedBatch(InstancedBatch const& batch, bool state_applied) {
    if (batch.instance_count == 0)
        return;
    KESTEL_ASSERT_MSG(batch.binding != nullptr, "instanced batch without a binding");
    KESTEL_ASSERT_MSG(batch.batch_size > 0,
                      "instanced batch of size 0:" << batch.binding->program().full_name());

    GLenum const mode = primitive_mode(batch.primitive);
    locations_t const at = find_locations(batch);
    // Unscaled counts stay out of float arithmetic, which cannot hold every integer above 16777216
    // exactly.
    bool const scaled = batch.vertex_count_scale.has_value() && *batch.vertex_count_scale != 1.0f;
    auto const vertex_count = [&](std::uint32_t count) {
        if (!scaled)
            return static_cast<GLsizei>(count);
        // Truncates: a count of 10 at scale 0.25 gives 2, and a count of 3 gives 0, which the draw
        // below skips.
        return static_cast<GLsizei>(static_cast<float>(count) * *batch.vertex_count_scale);
    };
    bool applied = state_applied;
    auto const draw = [&](std::uint32_t first, std::uint32_t count, GLsizei run) {
        GLsizei const n = vertex_count(count);
        // Returning before `applied` is set leaves the render state to the first draw that really
        // happens.
        if (n <= 0)
            return;
        if (batch.binding->indices() != nullptr)
            gl::DrawElementsInstanced(mode, *batch.binding->indices(), first, static_cast<std::uint64_t>(n), run,
                                      applied);
        else
            DrawArraysInstanced(mode, static_cast<GLint>(first), n, run, applied);
        applied = true;
    };

    for (std::uint64_t t = 0; t < batch.instance_count; t += batch.batch_size) {
        // With 30 instances and a batch size of 24 the runs are 24 and then min(24, 30 - 24) = 6.
        // The subtraction cannot wrap, since t stays below instance_count.
        auto const run = static_cast<GLsizei>(std::min(batch.batch_size, batch.instance_count - t));
        upload_instance_arrays(batch, at, t, run);
        // A parts list that is present but empty draws nothing; the range and the whole buffer are
        // used only when the pointer is null.
        if (batch.parts != nullptr) {
            for (gfx::ObjGroup const& part : *batch.parts) {
                if (part.name.starts_with("id_"))
                    continue;
                // Set again in every run, because the uniform still holds the colour of the last
                // part drawn in the run before.
                if (batch.set_part_colour)
                    batch.binding->SetVec3ByHash(kPartColor, part.color * batch.part_colour_factor);
                draw(part.first_vertex, part.vertex_count, run);
            }
        } else if (batch.vertex_range) {
            draw(batch.vertex_range->first, batch.vertex_range->count, run);
        } else {
            gl::GLVBOHolder const* indices = batch.binding->indices();
            draw(0, indices != nullptr ? indices->vertex_count() : batch.binding->vertex_count(), run);
        }
    }
}

}  // namespace gfx
