/*
 * Sets uniforms, vertex attributes and camera matrices on the current GL program and issues draws
 * with it. Uniform names are reduced to hashes, a hash is looked up in the program's table for
 * that uniform type, and single values go on to the program's cached setters. Attribute set-ups
 * are compared with records in the GLGlobalState singleton, which outlive a binding, so the
 * records have to change together with the GL calls made here. The camera matrix must be stored
 * before the model matrices are set, and leftover attribute arrays must be disabled before the
 * draw.
 */
#include "gl_src/gl_shader_use.h"

#include <algorithm>
#include <cstdint>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "util_src/exception.h"

namespace gl {
namespace {

namespace names = uniform_names;

// Hashed at compile time, so the camera and model setters below do no string hashing per draw.
constexpr std::uint64_t kViewProjectionMatrix = name_hash(names::kViewProjectionMatrix);
constexpr std::uint64_t kCameraPosition = name_hash(names::kCameraPosition);
constexpr std::uint64_t kModelViewProjectionMatrix = name_hash(names::kModelViewProjectionMatrix);
constexpr std::uint64_t kModelMatrix = name_hash(names::kModelMatrix);
constexpr std::uint64_t kModelNormalMatrix = name_hash(names::kModelNormalMatrix);
constexpr std::uint64_t kOcclusionCameraPosition = name_hash(names::kOcclusionCameraPosition);
constexpr std::uint64_t kOcclusionViewProjectionMatrix = name_hash(names::kOcclusionViewProjectionMatrix);
constexpr std::uint64_t kOcclusionDepthTexture = name_hash(names::kOcclusionDepthTexture);

// Symmetric, so it reads the same in row order and in upload order.
constexpr std::array<float, 9> kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Integer types listed here reach the shader scaled: an unsigned byte of 255 arrives as 1.0. Types
// not listed, such as GL_FLOAT or GL_UNSIGNED_INT, are passed on by value, so 255 stays 255.0.
bool is_normalized_type(GLenum type) {
    return type == GL_UNSIGNED_BYTE || type == GL_BYTE || type == GL_UNSIGNED_SHORT || type == GL_SHORT;
}

}  // namespace

// Keeps a pointer to the program, which must therefore outlive the binding.
ShaderUse::ShaderUse(GLShaderHolder& program)
    : program_(&program), state_(&GLGlobalState::instance()), camera_matrix_(math::mat4_identity()) {
    // Uniform calls go to the current program: binding another one would set its uniforms
    // silently wrong.
    KESTEL_ASSERT_MSG(state_->current_program_ == program.identity(),
                      "ShaderUse needs its program current:" << program.full_name());
    state_->current_program_holder_ = &program;
}

ShaderUse& ShaderUse::SetFloat(std::string_view name, float value) { return SetFloatByHash(name_hash(name), value); }

ShaderUse& ShaderUse::SetVec2(std::string_view name, math::Vec2<float> const& value) {
    return SetVec2ByHash(name_hash(name), value);
}

ShaderUse& ShaderUse::SetVec3(std::string_view name, math::Vec3<float> const& value) {
    return SetVec3ByHash(name_hash(name), value);
}

ShaderUse& ShaderUse::SetVec4(std::string_view name, math::Vec4<float> const& value) {
    return SetVec4ByHash(name_hash(name), value);
}

ShaderUse& ShaderUse::SetMat4(std::string_view name, math::Mat4 const& value) {
    return SetMat4ByHash(name_hash(name), value);
}

// Integers share kOtherTable with the samplers; there is no separate table for them.
ShaderUse& ShaderUse::SetInt(std::string_view name, GLint value) {
    program_->SetIntCached(location_in(GLShaderHolder::kOtherTable, name_hash(name)), value);
    return *this;
}

ShaderUse& ShaderUse::SetFloatByHash(std::uint64_t hash, float value) {
    program_->SetFloatCached(location_in(GLShaderHolder::kFloatTable, hash), value);
    return *this;
}

ShaderUse& ShaderUse::SetVec2ByHash(std::uint64_t hash, math::Vec2<float> const& value) {
    program_->SetVec2Cached(location_in(GLShaderHolder::kVec2Table, hash), value);
    return *this;
}

ShaderUse& ShaderUse::SetVec3ByHash(std::uint64_t hash, math::Vec3<float> const& value) {
    program_->SetVec3Cached(location_in(GLShaderHolder::kVec3Table, hash), value);
    return *this;
}

ShaderUse& ShaderUse::SetVec4ByHash(std::uint64_t hash, math::Vec4<float> const& value) {
    program_->SetVec4Cached(location_in(GLShaderHolder::kVec4Table, hash), value);
    return *this;
}

// Goes through the free function so that both ways of setting a matrix share one lookup and one
// cache.
ShaderUse& ShaderUse::SetMat4ByHash(std::uint64_t hash, math::Mat4 const& value) {
    SetMat4ByHashOnProgram(*program_, hash, value);
    return *this;
}

ShaderUse& ShaderUse::SetModelNormalMatrix(std::array<float, 9> const& value) {
    program_->SetMat3Cached(location_in(GLShaderHolder::kMat3Table, kModelNormalMatrix), value);
    return *this;
}

ShaderUse& ShaderUse::SetVec3ArrayByHash(std::uint64_t hash, GLsizei count, math::Vec3<float> const* data) {
    GLint const location = location_in(GLShaderHolder::kVec3Table, hash);
    // The call reads count x 3 consecutive floats starting at data->x, so 2 elements read 6 floats
    // and Vec3 must have no padding. Testing the count first means data is not touched for an
    // empty array.
    if (location >= 0 && count > 0) glUniform3fv(location, count, &data->x);
    return *this;
}

ShaderUse& ShaderUse::SetVec4ArrayByHash(std::uint64_t hash, GLsizei count, math::Vec4<float> const* data) {
    GLint const location = location_in(GLShaderHolder::kVec4Table, hash);
    if (location >= 0 && count > 0) glUniform4fv(location, count, &data->x);
    return *this;
}

ShaderUse& ShaderUse::SetFloatArray(std::string_view name, GLsizei count, float const* data) {
    GLint const location = location_in(GLShaderHolder::kFloatTable, name_hash(name));
    if (location >= 0 && count > 0) glUniform1fv(location, count, data);
    return *this;
}

ShaderUse& ShaderUse::SetVec4Array(std::string_view name, GLsizei count, math::Vec4<float> const* data) {
    return SetVec4ArrayByHash(name_hash(name), count, data);
}

ShaderUse& ShaderUse::SetSampler(std::string_view name, GLTextureHolder const& texture, std::optional<GLenum> wrap) {
    // The hash version takes the filter before the wrap, so the empty filter is spelled out;
    // otherwise the wrap would land in the filter's place.
    return SetSamplerByHash(name_hash(name), texture, std::nullopt, wrap);
}

ShaderUse& ShaderUse::SetSamplerByHash(std::uint64_t hash, GLTextureHolder const& texture,
                                       std::optional<GLenum> filter, std::optional<GLenum> wrap) {
    // The final false leaves depth comparison off; SetViewMatrices passes true for its depth
    // texture.
    program_->SetSamplerTexture(location_in(GLShaderHolder::kOtherTable, hash), texture, filter,
                                wrap.value_or(GL_CLAMP_TO_EDGE), false);
    return *this;
}

GLint ShaderUse::SamplerLocation(std::string_view name) const {
    return location_in(GLShaderHolder::kOtherTable, name_hash(name));
}

void ShaderUse::EnableAttribute(std::string_view name, GLVBOHolder const& vbo, std::size_t stream_index) {
    // Cleared before the early returns, so even a skipped attribute makes the binding unsettled
    // until DisableUnusedAttributes runs again.
    attributes_settled_ = false;
    if (vbo.vertex_count() == 0) return;
    // A skipped attribute is not added to enabled_locations_, so an array left enabled at its
    // location by an earlier draw is switched off by DisableUnusedAttributes.
    GLint const location = program_->attribute_location_by_hash(name_hash(name));
    if (location < 0) return;
    // Recorded before the cache check below, so the count is right even when no GL call follows.
    // With several buffers the last one enabled decides: 4 vertices and then 6 makes DrawFan draw
    // 6.
    vertex_count_ = vbo.vertex_count();
    vertex_count_set_ = true;

    KESTEL_ASSERT_MSG(stream_index < vbo.layout().size(),
                      program_->full_name() << name << "stream" << stream_index << "of" << vbo.layout().size());
    VertexAttribLayout const& stream = vbo.layout()[stream_index];
    bool const normalized = is_normalized_type(stream.component_type);
    auto const loc = static_cast<std::uint32_t>(location);
    // Enabling the same location twice keeps one entry, so repeats do not use up the
    // kMaxAttributes capacity.
    if (std::find(enabled_locations_.begin(), enabled_locations_.end(), loc) == enabled_locations_.end())
        enabled_locations_.push_back(loc);

    KESTEL_ASSERT_MSG(loc < state_->vertex_attribs_.size(),
                      program_->full_name() << name << "location" << loc << "records" << state_->vertex_attribs_.size());
    vertex_attrib_record_t& record = state_->vertex_attribs_[loc];
    // The generation identifies the buffer's contents holder, and the enabled flag matters as
    // much: a location switched off by DisableUnusedAttributes fails this test and gets the full
    // set-up again.
    if (record.enabled && record.stream_index == stream_index && record.vertex_count == vbo.vertex_count() &&
        record.generation == vbo.generation() && record.normalized == normalized)
        return;

    KESTEL_ASSERT_MSG(vbo.buffer().has_value(), program_->full_name() << name << "vertex buffer not uploaded");
    record = vertex_attrib_record_t{
        .set = true,
        .enabled = true,
        .stream_index = stream_index,
        .vertex_count = vbo.vertex_count(),
        .generation = vbo.generation(),
        .normalized = normalized,
    };
    // glVertexAttribPointer captures whichever buffer is bound to GL_ARRAY_BUFFER at that moment,
    // so the bind has to come before it.
    state_->bind_buffer(vbo.target().value_or(GL_ARRAY_BUFFER), *vbo.buffer());
    glEnableVertexAttribArray(loc);
    // With a buffer bound, the last argument is a byte offset into that buffer and not an address,
    // hence the integer-to-pointer cast.
    glVertexAttribPointer(loc, static_cast<GLint>(stream.component_count), stream.component_type,
                          normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(vbo.stride()),
                          reinterpret_cast<void const*>(static_cast<std::uintptr_t>(stream.offset)));
}

// Walks the shared records rather than this binding's own list, because the arrays to switch off
// were enabled by other bindings. An array left enabled would still be fetched from its old
// buffer, which may hold fewer vertices than the coming draw.
void ShaderUse::DisableUnusedAttributes() {
    for (std::size_t i = 0; i < state_->vertex_attribs_.size(); ++i) {
        vertex_attrib_record_t& record = state_->vertex_attribs_[i];
        if (!record.enabled) continue;
        auto const loc = static_cast<std::uint32_t>(i);
        if (std::find(enabled_locations_.begin(), enabled_locations_.end(), loc) != enabled_locations_.end())
            continue;
        glDisableVertexAttribArray(loc);
        // Only the flag is cleared; the other fields stay, but the next EnableAttribute at this
        // location sees the flag and sends everything again.
        record.enabled = false;
    }
    attributes_settled_ = true;
}

void ShaderUse::DrawFan() {
    if (enabled_locations_.empty()) return;
    DisableUnusedAttributes();
    // Tested after the clean-up, so a suppressed draw still leaves the attribute arrays settled.
    if (draw_suppressed_ != 0) return;
    DrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(vertex_count_), false);
}

ShaderUse& ShaderUse::SetCamera(math::Camera const& camera) {
    // The camera holds its matrix in rows while uniforms are sent in column order, so the upload
    // is transposed. The untransposed matrix is kept for the multiplication in SetModelMatrix.
    SetMat4ByHash(kViewProjectionMatrix, math::mat4_transpose(camera.view_projection));
    SetVec3ByHash(kCameraPosition, camera.eye);
    camera_matrix_ = camera.view_projection;
    camera_set_ = true;
    return *this;
}

// Leaves camera_matrix_ alone, so the occlusion camera does not affect the model-view-projection
// of later models.
ShaderUse& ShaderUse::SetViewMatrices(math::Camera const& occlusion_camera, GLTextureHolder const& depth_texture) {
    SetVec3ByHash(kOcclusionCameraPosition, occlusion_camera.eye);
    SetMat4ByHash(kOcclusionViewProjectionMatrix, math::mat4_transpose(occlusion_camera.view_projection));
    program_->SetSamplerTexture(location_in(GLShaderHolder::kOtherTable, kOcclusionDepthTexture), depth_texture,
                                GL_LINEAR, GL_CLAMP_TO_EDGE, true);
    return *this;
}

// Uses the camera matrix stored at the time of the call. A SetCamera made afterwards does not
// refresh the product, and without one the stored matrix is still the identity.
ShaderUse& ShaderUse::SetIdentityModel() {
    SetMat4ByHash(kModelViewProjectionMatrix, math::mat4_transpose(camera_matrix_));
    SetMat4ByHash(kModelMatrix, math::mat4_identity());
    SetModelNormalMatrix(kIdentity3);
    return *this;
}

ShaderUse& ShaderUse::SetModelMatrix(ModelTransform const& transform) {
    // Both factors are in rows; the product is transposed once for upload. The model matrix stands
    // on the right, so it applies to a vertex before the camera does. model_t and normal are
    // already in upload order and go out unchanged.
    SetMat4ByHash(kModelViewProjectionMatrix, math::mat4_transpose(math::mat4_mul(camera_matrix_, transform.model)));
    SetMat4ByHash(kModelMatrix, transform.model_t);
    SetModelNormalMatrix(transform.normal);
    return *this;
}

void SetMat4ByHashOnProgram(GLShaderHolder& program, std::uint64_t hash, math::Mat4 const& value) {
    program.SetMat4Cached(program.uniform_location_in(GLShaderHolder::kMat4Table, hash), value);
}

void DrawArrays(GLenum mode, GLint first, GLsizei count, bool state_applied) {
    // Returns before the render state is applied, so an empty draw makes no state changes either.
    if (count == 0) return;
    if (!state_applied) GLGlobalState::instance().apply_render_state();
    glDrawArrays(mode, first, count);
}

void DrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances, bool state_applied) {
    // Either count being 0 means nothing would be drawn, so the render state is left unapplied
    // here too.
    if (count == 0 || instances == 0) return;
    if (!state_applied) GLGlobalState::instance().apply_render_state();
    glDrawArraysInstanced(mode, first, count, instances);
}

}  // namespace gl
