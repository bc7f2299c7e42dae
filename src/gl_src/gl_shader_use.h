#pragma once
// The draw-time binding of one program. Every draw goes through one: made on the stack right after
// the shader fetcher made the program current, it sets uniforms by name or by a precomputed name
// hash, binds vertex attributes from GLVBOHolder streams, disables attribute arrays left enabled
// by earlier draws, sets the camera and model matrices and issues the draw after applying the
// requested render state.
//
//   gl::ShaderUse use = gl::GLShaderFetcher::UseShader("SimpleTexturePlaced_Instanced:GFX_QUALITY 3");
//   use.SetFloat("uScreenRatioWDivH", 4.0f / 3.0f).SetSampler("uTexture", texture);
//   use.EnableAttribute("aVertex", quad, 0);
//   use.DisableUnusedAttributes();
//   use.SetVec4Array("uDstRects", n, dst_rects);
//   gl::DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, n, false);
//
// A uniform or attribute the program lacks is skipped silently, so one draw routine serves every
// quality variant of a program. Single uniforms go through the program's value cache (an unchanged
// value costs no GL call); arrays are sent every time. Vertex attribute set-ups persist in the GL
// state across draws: binding the same stream of the same buffer again costs no GL call.
//
// GL thread only. A binding lives for one draw or a group of draws with the same program.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <boost/container/static_vector.hpp>

#include "gl_src/gl_shader_holder.h"
#include "gl_src/gl_types.h"
#include "math_src/camera.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace gl {

class GLGlobalState;
class GLTextureHolder;
class GLVBOHolder;
struct Material;
struct MaterialSet;

// One model's matrices: rows, upload order (column-major) and the 3x3 normal matrix in upload
// order; math::make_model_matrices fills it.
using ModelTransform = math::ModelMatrices;

// The uniforms the binding sets itself. Shaders declare them under these names.
namespace uniform_names {
inline constexpr std::string_view kViewProjectionMatrix = "uViewProjectionMatrix";  // mat4
inline constexpr std::string_view kCameraPosition = "uCameraPosition";              // vec3, world metres
inline constexpr std::string_view kModelViewProjectionMatrix = "uModelViewProjectionMatrix";  // mat4
inline constexpr std::string_view kModelMatrix = "uModelMatrix";              // mat4
inline constexpr std::string_view kModelNormalMatrix = "uModelNormalMatrix";  // mat3
// The sun's occlusion camera and its depth texture (sampler2DShadow: depth comparison is on).
inline constexpr std::string_view kOcclusionCameraPosition = "uOcclusionCameraPosition";              // vec3
inline constexpr std::string_view kOcclusionViewProjectionMatrix = "uOcclusionViewProjectionMatrix";  // mat4
inline constexpr std::string_view kOcclusionDepthTexture = "uOcclusionDepthTexture";
}  // namespace uniform_names

class ShaderUse {
public:
    // Distinct attribute locations one binding may enable; one more throws the fixed-capacity
    // container's allocation exception (boost::container::bad_alloc).
    static constexpr std::size_t kMaxAttributes = 16;

    // Binds `program`, which must be current (GLShaderFetcher::Get or UseShader made it so), and
    // records it as the GL state's current program holder. The camera matrix starts as the
    // identity. Nothing restores an earlier binding.
    explicit ShaderUse(GLShaderHolder& program);

    // Uniforms by name (hashed at run time) or by gl::name_hash; absent ones are skipped. Matrices
    // are given in upload order (column-major) and sent as they are.
    ShaderUse& SetFloat(std::string_view name, float value);
    ShaderUse& SetVec2(std::string_view name, math::Vec2<float> const& value);
    ShaderUse& SetVec3(std::string_view name, math::Vec3<float> const& value);
    ShaderUse& SetVec4(std::string_view name, math::Vec4<float> const& value);
    ShaderUse& SetMat4(std::string_view name, math::Mat4 const& value);
    ShaderUse& SetInt(std::string_view name, GLint value);
    ShaderUse& SetFloatByHash(std::uint64_t hash, float value);
    ShaderUse& SetVec2ByHash(std::uint64_t hash, math::Vec2<float> const& value);
    ShaderUse& SetVec3ByHash(std::uint64_t hash, math::Vec3<float> const& value);
    ShaderUse& SetVec4ByHash(std::uint64_t hash, math::Vec4<float> const& value);
    ShaderUse& SetMat4ByHash(std::uint64_t hash, math::Mat4 const& value);
    ShaderUse& SetModelNormalMatrix(std::array<float, 9> const& value);

    // Per-instance arrays of `count` elements from `data`, sent every time (not cached). A count
    // of 0 sends nothing.
    ShaderUse& SetVec3ArrayByHash(std::uint64_t hash, GLsizei count, math::Vec3<float> const* data);
    ShaderUse& SetVec4ArrayByHash(std::uint64_t hash, GLsizei count, math::Vec4<float> const* data);
    ShaderUse& SetFloatArray(std::string_view name, GLsizei count, float const* data);
    ShaderUse& SetVec4Array(std::string_view name, GLsizei count, math::Vec4<float> const* data);

    // Binds the texture to the sampler on a texture unit: the wrap given (GL_CLAMP_TO_EDGE when
    // none), the filter given or the default (trilinear with mipmaps, else linear).
    ShaderUse& SetSampler(std::string_view name, GLTextureHolder const& texture, std::optional<GLenum> wrap = {});
    ShaderUse& SetSamplerByHash(std::uint64_t hash, GLTextureHolder const& texture,
                                std::optional<GLenum> filter = {}, std::optional<GLenum> wrap = {});
    // The sampler's location, or -1.
    GLint SamplerLocation(std::string_view name) const;

    // Points the attribute at one stream of the buffer, which must be uploaded
    // (flush_raw_dataGL_). Skipped when the buffer is empty or the program lacks the attribute;
    // no GL call when the GL state already has exactly this stream of this buffer there. The
    // buffer's vertex count becomes the count DrawFan draws.
    void EnableAttribute(std::string_view name, GLVBOHolder const& vbo, std::size_t stream_index);
    // Disables every attribute array the GL state has enabled that this binding did not enable.
    void DisableUnusedAttributes();
    // Draws the bound buffer as one triangle fan from vertex 0, after DisableUnusedAttributes.
    // Nothing without an enabled attribute or while drawing is suppressed.
    void DrawFan();

    // "uViewProjectionMatrix" and "uCameraPosition" from the camera; keeps its view-projection
    // for the model matrices that follow.
    ShaderUse& SetCamera(math::Camera const& camera);
    // The occlusion camera's position and view-projection, and its depth texture on
    // "uOcclusionDepthTexture" with linear filtering, clamping and depth comparison.
    ShaderUse& SetViewMatrices(math::Camera const& occlusion_camera, GLTextureHolder const& depth_texture);
    // Model-view-projection = the camera's view-projection; model and normal matrices identity.
    ShaderUse& SetIdentityModel();
    // Model-view-projection = camera matrix x model matrix; model and normal matrices from the
    // transform.
    ShaderUse& SetModelMatrix(ModelTransform const& transform);

    // The material's uniforms (gl_src/material_set.h): "uMaterialColor" = (red, green, blue) x
    // intensity x scale, then its four parameters; each only when the program has it.
    ShaderUse& SetMaterialUniforms(Material const& material, float scale);
    // The same with the set's material of that name, or its default material when it has none.
    ShaderUse& SetMaterialUniformsByName(MaterialSet const& set, std::string_view name, float scale);

    // Indices (gl_vertex_index.h) through which the instanced batch drawer draws the vertex ranges
    // of this binding's buffers, as ranges of the indices; null (the default) draws the ranges of
    // the buffers themselves. Set it when the bound buffers are the indexed form of a mesh.
    void UseIndices(GLVBOHolder const* indices) { indices_ = indices; }
    GLVBOHolder const* indices() const { return indices_; }

    GLShaderHolder& program() const { return *program_; }
    bool attributes_settled() const { return attributes_settled_; }
    // Non-zero: DrawFan issues no draw call.
    void set_draw_suppressed(std::int32_t suppressed) { draw_suppressed_ = suppressed; }
    std::uint32_t vertex_count() const { return vertex_count_; }
    bool vertex_count_set() const { return vertex_count_set_; }
    auto const& enabled_locations() const { return enabled_locations_; }
    math::Mat4 const& camera_matrix() const { return camera_matrix_; }  // rows
    bool camera_set() const { return camera_set_; }

private:
    GLint location_in(GLShaderHolder::ETable table, std::uint64_t hash) const {
        return program_->uniform_location_in(table, hash);
    }

    GLShaderHolder* program_;
    GLGlobalState* state_;  // its current program holder and vertex attribute records
    bool attributes_settled_ = false;
    std::int32_t draw_suppressed_ = 0;
    std::uint32_t vertex_count_ = 0;
    bool vertex_count_set_ = false;
    boost::container::static_vector<std::uint32_t, kMaxAttributes> enabled_locations_;
    math::Mat4 camera_matrix_;
    bool camera_set_ = false;
    GLVBOHolder const* indices_ = nullptr;
};

// SetMat4ByHash on a program without a binding; the program must be current.
void SetMat4ByHashOnProgram(GLShaderHolder& program, std::uint64_t hash, math::Mat4 const& value);

// glDrawArrays, after applying the requested render state unless `state_applied`. Nothing for a
// count of 0. GL thread.
void DrawArrays(GLenum mode, GLint first, GLsizei count, bool state_applied);
// glDrawArraysInstanced likewise; nothing for a count or an instance count of 0.
void DrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances, bool state_applied);

}  // namespace gl
