#pragma once
// What one render pass hands to the lit-material binding (gfx_src/lit_material.h): the light
// directions, the scene rectangle, the frame's light, the brightness, the shader quality and the
// render loop's resources. Only the fields the binding reads so far; the render loop grows them.
//
// Plain values, except the borrowed render-loop resources, which live on the GL thread: a context is
// made by the render loop for one pass and read by const& during it.

#include <cstdint>

#include "math_src/vec.h"

namespace gfx {

// Picks the variant of every program: "<program>:GFX_QUALITY 3", 5 or 7. One byte, as the frame
// data carries it.
enum class EShaderQuality : std::uint8_t { Low = 3, Medium = 5, High = 7 };

class TexturePool;      // gfx_src/texture_pool.h
struct RenderLoopData;  // gfx_src/render_loop_data.h

// One light environment, as a light definition file gives it (game_src/env_definitions.h). Each
// colour is linear RGB with a weight in w; the lighting upload (SetLightUniforms) sends
// rgb x w x scale_.
struct LightEnv {
    float scale_ = 1.0f;
    math::Vec4<float> colorSun_;
    math::Vec4<float> colorSky_;
    math::Vec4<float> colorSunIndirect_;
    math::Vec4<float> colorAmbient_;
    math::Vec2<float> fao_dark_light_{0.1f, 0.1f};  // flat ambient occlusion: dark and light levels
    float material_color_scale_ = 0.2f;             // multiplies material and season colours
    float gamma_denominator_ = 2.2f;     // the frames' post-processing gamma is 1 / this
    float lightsource_amplitude_ = 1.0f;  // multiplies the alpha of light-source quads and beams
    friend bool operator==(LightEnv const&, LightEnv const&) = default;
};

// The light directions of the frame's environment, world space (z up).
struct RenderEnvironment {
    math::Vec3<float> sun_direction;  // unit vector towards the sun, uploaded as "uLOM_SunDirection"
    math::Vec3<float> second_light;   // the second light vector, uploaded as "uLOM_SecondLight"
};

struct RenderPassContext {
    RenderEnvironment environment;
    math::Vec2<float> scene_min;  // the scene's world rectangle (x, y), metres
    math::Vec2<float> scene_max;
    LightEnv lighting;
    float brightness = 1.0f;  // scales material and light colours
    EShaderQuality shader_quality = EShaderQuality::Low;
    // Borrowed for the pass; the lit path and mode 0 of the binding need it. GL thread.
    RenderLoopData const* render_loop_data = nullptr;
    // The game's textures by name, where the binding finds the textures it names; null: the
    // render loop's own pool. Borrowed for the pass. GL thread.
    TexturePool const* textures = nullptr;
};

// What a 3D pass tells the lit-material binding about itself.
struct ShadingRecord {
    std::uint8_t flag = 0;  // 1: every binding takes the full lit path
    float time = 0.0f;      // the frame time, seconds, uploaded as "uTime"
};

}  // namespace gfx
