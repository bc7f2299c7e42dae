/*
 * Makes a program current for a 3D pass and fills the uniforms its draws share.
 * BindLitMaterialShader picks one of three paths from the shading flag and the pass mode: depth
 * only, the given program with the occlusion camera, or full lighting. The full path draws on the
 * render context for the light, environment and scene rectangle, and on the render-loop data for
 * materials and fallback textures. The returned binding is what the caller then attaches its
 * vertex streams to. ComputeLightMix stands apart as a pure calculation that the binding does not
 * call.
 */
#include "gfx_src/lit_material.h"

#include <cstdint>

#include "gfx_src/render_loop_data.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/material_set.h"
#include "gl_src/sorted_names.h"
#include "util_src/exception.h"

namespace gfx {
namespace {

using gl::GLShaderFetcher;
using gl::GLTextureHolder;
using gl::ShaderUse;

namespace names = lit_uniform_names;

// These hashes are computed at compile time, so a binding does no string hashing for them.
constexpr std::uint64_t kTime = gl::name_hash(names::kTime);
constexpr std::uint64_t kSunDirection = gl::name_hash(names::kSunDirection);
constexpr std::uint64_t kSecondLight = gl::name_hash(names::kSecondLight);
constexpr std::uint64_t kLightColor = gl::name_hash(names::kLightColor);
constexpr std::uint64_t kSceneRectMapping = gl::name_hash(names::kSceneRectMapping);
constexpr std::uint64_t kFlatAmbientOcclusionTexture = gl::name_hash(names::kFlatAmbientOcclusionTexture);
constexpr std::uint64_t kSceneOcclusionTexture = gl::name_hash(names::kSceneOcclusionTexture);
constexpr std::uint64_t kLightSun = gl::name_hash(names::kLightSun);
constexpr std::uint64_t kLightSky = gl::name_hash(names::kLightSky);
constexpr std::uint64_t kLightSunIndirect = gl::name_hash(names::kLightSunIndirect);
constexpr std::uint64_t kLightExtra = gl::name_hash(names::kLightExtra);

constexpr std::string_view kBevelTexture = "flat_ambient_occlusion_bevel_r";

// The fourth component is a weight, not an opacity: (1, 0.5, 0, 2) at scale 0.5 has k = 1 and
// gives (1, 0.5, 0).
math::Vec3<float> weighted_rgb(math::Vec4<float> const& c, float scale) {
    float const k = c.w * scale;
    return {c.x * k, c.y * k, c.z * k};
}

// Widening before the multiplication keeps the product of two large dimensions from overflowing. A
// zero width or height gives 0 and counts as no texels.
bool has_texels(gl::GLTextureHolder const& texture) {
    return static_cast<std::int64_t>(texture.width) * texture.height >= 1;
}

}  // namespace

// The extra light is written as zero explicitly, because a uniform keeps its earlier value in the
// program until it is set again.
void SetLightUniforms(LightEnv const& light, gl::ShaderUse& use) {
    use.SetVec3ByHash(kLightSun, weighted_rgb(light.colorSun_, light.scale_));
    use.SetVec3ByHash(kLightSky, weighted_rgb(light.colorSky_, light.scale_));
    use.SetVec3ByHash(kLightSunIndirect, weighted_rgb(light.colorSunIndirect_, light.scale_));
    use.SetVec3ByHash(kLightExtra, {0.0f, 0.0f, 0.0f});
}


math::Vec3<float> ComputeLightMix(FogColorParams const& fog, LightColorParams const& light) {
    float const wa = fog.weights.x;
    float const wb = fog.weights.y;
    float const wc = fog.weights.z;
    float const sum = wa + wb + wc;
    // The weights come from the season's definition; all zero would divide by zero.
    if (sum == 0.0f)
        return fog.color * fog.scale;
    // The weights pair crosswise: z goes with the first light, y with the second. With weights (1,
    // 1, 2), factor 0.5, intensities 2 and 4 and fog scale 1, `first` and `second` are both 2 and
    // the sum is 4, so the result is 0.25 A + 0.5 B + 0.5 C. Only the weights are normalised, so
    // strong intensities can lift the mix above its input colours.
    float const first = wc * light.factor * light.first_intensity;
    float const second = wb * light.factor * light.second_intensity;
    math::Vec3<float> const mix = fog.color * wa + light.first_color * first + light.second_color * second;
    return mix * (fog.scale / sum);
}

// For x from -10 to 30 the width is 40, so m.x = 0.025 and m.z = -0.25. World x = -10 then maps to
// -0.25 + 0.25 = 0, and x = 30 to 0.75 + 0.25 = 1. The extent tests prevent a division by zero on
// a flat axis.
math::Vec4<float> SceneRectMapping(math::Vec2<float> scene_min, math::Vec2<float> scene_max) {
    float const width = scene_max.x - scene_min.x;
    float const height = scene_max.y - scene_min.y;
    math::Vec4<float> m;
    if (width > 0.0f) {
        m.x = 1.0f / width;
        m.z = scene_min.x / width;
    }
    if (height > 0.0f) {
        m.y = 1.0f / height;
        m.w = scene_min.y / height;
    }
    return m;
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view DefaultOcclusionProgramName(EShaderQuality quality) {
    switch (quality) {
        case gfx::EShaderQuality::Medium:
            return "DefaultOcclusion:GFX_QUALITY 5";
        case gfx::EShaderQuality::High:
            return "DefaultOcclusion:GFX_QUALITY 7";
        default:
            return "DefaultOcclusion:GFX_QUALITY 3";
    }
}

ShaderUse BindLitMaterialShader(RenderPassContext const& context, std::string_view program,
                                std::string_view material, math::Camera const& camera,
                                math::Camera const& occlusion_camera, GLTextureHolder const& occlusion_texture,
                                GLTextureHolder const& second_texture, ShadingRecord const& shading,
                                LitPass pass) {
    // This path comes before the assertion because it reads nothing from the render-loop data, so
    // a depth pass may run without it. The program and material arguments are ignored here.
    if (shading.flag == 0 && pass.mode == 1) {
        ShaderUse use = GLShaderFetcher::UseShader(DefaultOcclusionProgramName(context.shader_quality));
        use.SetCamera(occlusion_camera);
        use.SetFloatByHash(kTime, shading.time);
        return use;
    }

    KESTEL_ASSERT_MSG(context.render_loop_data != nullptr,
                      "lit binding without render-loop data:" << program);
    RenderLoopData const& loop = *context.render_loop_data;
    // The material, the lights and both texture arguments are unused on this path; the occlusion
    // camera replaces the view camera as well.
    if (shading.flag == 0 && pass.mode == 0) {
        ShaderUse use = GLShaderFetcher::UseShader(program);
        use.SetCamera(occlusion_camera);
        use.SetViewMatrices(occlusion_camera, loop.fallback_texture);
        use.SetFloatByHash(kTime, shading.time);
        return use;
    }

    ShaderUse use = GLShaderFetcher::UseShader(program);
    // Brightness reaches the shader through the material here and through the snow light colour
    // below. SetLightUniforms scales the frame's light by its own scale_ only.
    use.SetMaterialUniforms(MaterialByName(loop.materials, material), context.brightness);
    SetLightUniforms(context.lighting, use);
    use.SetVec3ByHash(kSunDirection, context.environment.sun_direction);
    use.SetVec3ByHash(kSecondLight, context.environment.second_light);
    use.SetCamera(camera);
    use.SetViewMatrices(occlusion_camera,
                        has_texels(occlusion_texture) ? occlusion_texture : loop.fallback_texture);
    use.SetFloatByHash(kTime, shading.time);
    use.SetVec3ByHash(kLightColor,
                      loop.materials.light_color * (loop.materials.light_intensity * context.brightness));
    use.SetVec4ByHash(kSceneRectMapping, SceneRectMapping(context.scene_min, context.scene_max));
    // A pool given by the context takes precedence over the render loop's own, so a pass can bring
    // its own textures.
    gfx::TexturePool const& pool = context.textures != nullptr ? *context.textures : loop.textures;
    // Missing, the bevel reads as white: no crease darkening.
    if (GLTextureHolder const* bevel = TextureOrFallback(loop, pool, kBevelTexture, "emptyTexture2D_R_Fill1"))
        use.SetSamplerByHash(kFlatAmbientOcclusionTexture, *bevel, GL_LINEAR_MIPMAP_NEAREST);
    use.SetInt(names::kSurfaceKind, pass.value);
    // Without texels the sampler is left as it was; no fallback is bound, unlike for the occlusion
    // texture above.
    if (has_texels(second_texture))
        use.SetSamplerByHash(kSceneOcclusionTexture, second_texture, GL_LINEAR_MIPMAP_NEAREST);
    return use;
}

}  // namespace gfx
