#pragma once
// What one render pass hands to the lit-material binding: the light directions, the scene
// rectangle, the brightness and the shader quality. The frame's lighting record and the render-loop
// resources join it with the render loop.

#include <cstdint>

#include "math_src/vec.h"

namespace gfx {

// Picks the variant of every program: "<program>:GFX_QUALITY 3", 5 or 7. One byte, as the frame
// data carries it.
enum class EShaderQuality : std::uint8_t { Low = 3, Medium = 5, High = 7 };

}  // namespace gfx

struct RenderPassContext {
    math::Vec3<float> sun_direction;  // unit vector, uploaded as "uLOM_SunDirection"
    math::Vec3<float> second_light;   // the environment's second light vector
    math::Vec2<float> scene_min;      // the scene's world rectangle, metres
    math::Vec2<float> scene_max;
    float brightness = 1.0f;  // scales material and light colours
    gfx::EShaderQuality shader_quality = gfx::EShaderQuality::Low;
};
