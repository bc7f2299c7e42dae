#pragma once
// Stand-ins for what the render-data job needs from parts of the render loop that are built
// elsewhere: the season's material record and the simple renderers' create-render-data call. Each
// carries the name and shape its real definition will have; delete it here when that arrives.

#include <compare>
#include <cstdint>
#include <tuple>

#include "math_src/vec.h"

namespace game {

struct SimpleRenderer;
struct GameItemRendererParams_CreateRenderData;

// A season material: colour (RGBA), alpha, emission, sun specular and sun shine.
struct EnvMaterial {
    math::Vec4<float> color_;
    float alpha_ = 1.0f;
    float emission_ = 0.0f;
    float sunSpecular_ = 0.0f;
    float sunShine_ = 0.0f;
    friend auto operator<=>(EnvMaterial const& a, EnvMaterial const& b) {
        auto const key = [](EnvMaterial const& m) {
            return std::tuple(m.color_.x, m.color_.y, m.color_.z, m.color_.w, m.alpha_, m.emission_,
                              m.sunSpecular_, m.sunShine_);
        };
        return key(a) <=> key(b);
    }
    friend bool operator==(EnvMaterial const&, EnvMaterial const&) = default;
};

// Runs the renderer's create-render-data function when it has one. The simple renderers do not
// carry that function yet, so this does nothing.
void CreateSimpleRendererRenderData(SimpleRenderer const& renderer, GameItemRendererParams_CreateRenderData& params);

}  // namespace game
