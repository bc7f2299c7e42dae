#pragma once
// The lit-material binding of the 3D passes, the upload of the frame's light and the fog colour mix.
//
//   gl::ShaderUse use = gfx::BindLitMaterialShader(context, "SimpleMaterial_Flat_Instanced:GFX_QUALITY 5",
//                                                 "PlayerMaterial", camera, occlusion_camera, depth,
//                                                 scene_occlusion, shading, {.value = 0, .mode = 1});
//   use.EnableAttribute("aVertex", vbo, 0);   // then the mesh's streams and the instanced draw
//
// The binding sets the uniforms every lit program shares (lit_uniform_names below, beside the
// camera's and the material's); a program lacking one skips it, so one binding serves every lit
// program and every quality variant. GL thread only, except the pure helpers marked so.

#include <cstdint>
#include <string_view>

#include "gfx_src/render_context.h"
#include "gl_src/gl_shader_use.h"
#include "math_src/camera.h"
#include "math_src/vec.h"

namespace gfx {

// The fog's own colour and how it mixes with the light (ComputeLightMix).
struct FogColorParams {
    math::Vec3<float> color;  // linear RGB
    float scale = 1.0f;       // multiplies the whole mix
    // Weights of the fog colour (x), the second light colour (y) and the first light colour (z).
    math::Vec3<float> weights;
};

// The two light colours that tint the fog.
struct LightColorParams {
    float factor = 1.0f;  // multiplies both light colours
    math::Vec3<float> first_color;
    float first_intensity = 0.0f;
    math::Vec3<float> second_color;
    float second_intensity = 0.0f;
};

// The uniforms of the lit programs the binding sets, beside the camera's (gl_src/gl_shader_use.h)
// and the material's (gl_src/material_set.h). Shaders declare them under these names.
namespace lit_uniform_names {
inline constexpr std::string_view kTime = "uTime";                          // float, seconds
inline constexpr std::string_view kSunDirection = "uLOM_SunDirection";      // vec3, unit, towards the sun
inline constexpr std::string_view kSecondLight = "uLOM_SecondLight";        // vec3
inline constexpr std::string_view kLightColor = "uLightColor";              // vec3, the light on snow
inline constexpr std::string_view kSceneRectMapping = "uSceneRectMapping";  // vec4, world xy to scene uv
inline constexpr std::string_view kFlatAmbientOcclusionTexture = "uFlatAmbientOcclusionTexture";
inline constexpr std::string_view kSceneOcclusionTexture = "uSceneOcclusionTexture";
inline constexpr std::string_view kSurfaceKind = "uSurfaceKind";  // int: 0 meshes, 1 particles and ground
// The frame's light (SetLightUniforms), vec3 each.
inline constexpr std::string_view kLightSun = "uLightSun";
inline constexpr std::string_view kLightSky = "uLightSky";
inline constexpr std::string_view kLightSunIndirect = "uLightSunIndirect";
inline constexpr std::string_view kLightExtra = "uLightExtra";  // always black for now
}  // namespace lit_uniform_names

// Sets the sun, sky and indirect sun colours of the light (rgb x weight x scale_) and zeroes the
// extra light, each only when the program has it.
void SetLightUniforms(LightEnv const& light, gl::ShaderUse& use);

// Which binding a pass asks for, and the value it hands to its shaders.
struct LitPass {
    std::uint8_t value = 0;  // "uSurfaceKind" on the lit path
    // With the shading flag off: 1 binds the occlusion depth program, 0 the given program with the
    // occlusion camera only. Any other mode, or the flag on, takes the full lit path.
    std::uint8_t mode = 0;
};

// d x (wa x A + wc x f x eB x B + wb x f x eC x C) / (wa + wb + wc), with A the fog colour, d its
// scale, (wa, wb, wc) its weights, f the light factor, B and C the first and second light colours
// and eB, eC their intensities. Weights summing to 0 give the fog colour x scale. Pure, any thread.
math::Vec3<float> ComputeLightMix(FogColorParams const& fog, LightColorParams const& light);

// Maps world (x, y) to the scene rectangle's texture coordinates, uv = xy * m.xy - m.zw:
// (1 / (max x - min x), 1 / (max y - min y), min x / (max x - min x), min y / (max y - min y)). An
// axis of zero or negative extent gives 0, 0 on that axis. Pure, any thread.
math::Vec4<float> SceneRectMapping(math::Vec2<float> scene_min, math::Vec2<float> scene_max);

// The occlusion depth program of the quality: "DefaultOcclusion:GFX_QUALITY 5" or 7, else 3.
std::string_view DefaultOcclusionProgramName(EShaderQuality quality);

// Makes a program current and sets what every lit draw of a 3D pass needs:
// - shading flag off, mode 1: the occlusion depth program of the quality, the occlusion camera as
//   its camera, "uTime";
// - shading flag off, mode 0: `program`, the occlusion camera as its camera and as its occlusion
//   camera (with the fallback depth texture), "uTime";
// - otherwise the lit path: `program`; the material of that name (the default material when the
//   name is empty or absent) scaled by the brightness; the frame's light; the sun direction and the
//   second light; the camera; the occlusion camera with `occlusion_texture` (the fallback texture
//   when it has no texels); "uTime"; the light colour x intensity x brightness; the scene rectangle
//   mapping; the bevel occlusion texture "flat_ambient_occlusion_bevel_r" of the pool (skipped when
//   the pool lacks it); "uSurfaceKind" = pass.value; `second_texture` when it has texels.
// The lit path and mode 0 need context.render_loop_data. Throws what the program fetch throws.
gl::ShaderUse BindLitMaterialShader(RenderPassContext const& context, std::string_view program,
                                    std::string_view material, math::Camera const& camera,
                                    math::Camera const& occlusion_camera, gl::GLTextureHolder const& occlusion_texture,
                                    gl::GLTextureHolder const& second_texture, ShadingRecord const& shading,
                                    LitPass pass);

}  // namespace gfx
