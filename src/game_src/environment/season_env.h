#pragma once
// A season environment: how a mountain's surfaces, trees, fog and wind look, as a season definition
// file gives it (game_src/env_definitions.h reads them). The environment handler picks one per
// session; the update keeps the session's copy in the immortal data and hands a copy to the render
// side through the session mutator, so a SeasonEnv is a plain value, copied whole.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "math_src/vec.h"
#include "misc_src/snowy_material.h"

namespace gfx {
struct LightEnv;
}  // namespace gfx

namespace game {

// A surface material of a season. The colour is linear RGB with an intensity in w.
struct EnvMaterial {
    math::Vec4<float> color_{1.0f, 0.0f, 0.0f, 1.0f};
    float alpha_ = 1.0f;
    float emission_ = 1.0f;     // 1 ignores the light
    float sunSpecular_ = 1.0f;  // strength of the sun's highlight
    float sunShine_ = 1.0f;     // exponent of the sun's highlight
    friend bool operator==(EnvMaterial const&, EnvMaterial const&) = default;
    // An order for batch keys: by colour, then the scalars.
    friend auto operator<=>(EnvMaterial const& a, EnvMaterial const& b) {
        auto const key = [](EnvMaterial const& m) {
            return std::tuple(m.color_.x, m.color_.y, m.color_.z, m.color_.w, m.alpha_, m.emission_,
                              m.sunSpecular_, m.sunShine_);
        };
        return key(a) <=> key(b);
    }
};

// Values by name: names ascending byte-wise without duplicates, values[i] named names[i]; looked up
// by binary search.
template <typename T>
struct env_named_t {
    std::vector<std::string> names;
    std::vector<T> values;

    T const* find(std::string_view name) const {
        auto const it = std::lower_bound(names.begin(), names.end(), name);
        if (it == names.end() || *it != name)
            return nullptr;
        return &values[static_cast<std::size_t>(it - names.begin())];
    }
    friend bool operator==(env_named_t const&, env_named_t const&) = default;
};

struct SeasonEnv {
    misc::SnowyMaterial snow_tree_leaves_;  // the second number is the snow amount of snowy trees
    misc::SnowyMaterial snow_tree_trunk_;
    misc::SnowyMaterial snow_standing_;
    math::Vec4<float> snow_color_{1.0f, 1.0f, 1.0f, 1.0f};
    float amount_snowy_trees01_ = 0.0f;  // fraction of trees with snow, in [0, 1]
    float liftSpeed_ = 1.0f;
    float lightscattering_alpha_ = 0.0f;
    float lightscattering_length_ = 10.0f;                 // at least 0.1
    math::Vec2<float> lightscattering_widths_{1.0f, 1.0f};  // each at least 0.1
    math::Vec3<float> fogColor_{1.0f, 1.0f, 1.0f};
    float fogColorMul_ = 0.5f;
    math::Vec3<float> fogBlends_{0.33f, 0.33f, 0.33f};
    math::Vec3<float> wind_{1.0f, 0.0f, 0.0f};
    EnvMaterial base_material_;
    EnvMaterial base_material_emissive_;  // base_material_ with emission_ 1
    EnvMaterial base_metallic_material_;
    env_named_t<EnvMaterial> materials_;
    env_named_t<math::Vec4<float>> colors_;  // rgb and an intensity
    env_named_t<float> floats_;
    std::uint32_t id_ = 0;  // unique per definition read; 0 for a record no definition made
    // The clear colour behind the scene (linear RGB, 0..1) until a sky is drawn there; not read
    // from the definitions.
    math::Vec3<float> sky_colour_{0.35f, 0.55f, 0.85f};
    friend bool operator==(SeasonEnv const&, SeasonEnv const&) = default;

    // The material of that name, or base_material_ when the season has none.
    EnvMaterial const& MaterialOrBase(std::string_view name) const {
        EnvMaterial const* m = materials_.find(name);
        return m ? *m : base_material_;
    }
    // The colour of that name as rgb x intensity; (1, 0, 0) when the season has none.
    math::Vec3<float> ColorByName(std::string_view name) const {
        math::Vec4<float> const* c = colors_.find(name);
        if (!c)
            return {1.0f, 0.0f, 0.0f};
        return {c->x * c->w, c->y * c->w, c->z * c->w};
    }
};

// The environment's fog colour: the season's fog colour, the light's sky and its sun blended by the
// season's fog blends, times its fog colour factor. Blends summing to 0 give the season's colour
// times the factor. Pure.
math::Vec3<float> EnvironmentFogColour(SeasonEnv const& season, gfx::LightEnv const& light);

// The environment and fog parameters read by the session info, the environment and fog handlers
// and the render-data job; filled by the environment handler.
struct env_fog_params_t {
    float fog_density = 0.0f;
};

}  // namespace game
