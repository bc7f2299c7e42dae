#pragma once
// Surface materials and named colours of the render environment, and their upload to a lit
// program. The environment keeps one MaterialSet per season; the material pass looks materials and
// colours up by name in it and uploads them through the draw-time binding:
//
//   use.SetMaterialUniformsByName(set, use.program(), "PlayerMaterial", light_scale);
//   math::Vec3<float> const leaves = gl::MaterialColorByName(set, "tree_gran_leaves_a");
//
// A material or colour the set lacks is not an error: the set's default material, or red
// (1, 0, 0) for a colour, stands in, so a missing definition shows on screen instead of ending the
// frame.
//
// Plain values: any thread may build and read a set. The uploads are GL thread only.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "math_src/vec.h"

namespace gl {

// One surface material. The colour is linear RGB scaled by `intensity`; the four parameters go to
// the lit programs as "uMaterialAlpha", "uMaterialEmission", "uMaterialSunSpecular" and
// "uMaterialSunShine" in this order.
struct Material {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float intensity = 0.0f;
    float p0 = 0.0f;  // opacity in [0, 1]
    float p1 = 0.0f;  // emission in [0, 1]: 1 ignores the light
    float p2 = 0.0f;  // strength of the sun's highlight
    float p3 = 0.0f;  // shininess: exponent of the sun's highlight
};
static_assert(sizeof(Material) == 32 && std::is_trivially_copyable_v<Material>);

struct MaterialSet {
    // The light that falls on snow: "uLightColor" = light_color x light_intensity x brightness.
    math::Vec3<float> light_color;
    float light_intensity = 0.0f;
    // Uploaded when no material name is given or the name is absent.
    Material default_material;
    // Ascending byte-wise without duplicates (gl_src/sorted_names.h); material_names[i] names
    // materials[i].
    std::vector<std::string> material_names;
    std::vector<Material> materials;
    // Ascending likewise; color_names[i] names colors[i]: red, green, blue and the intensity in w.
    std::vector<std::string> color_names;
    std::vector<math::Vec4<float>> colors;
};

// The colour of that name times its intensity; (1, 0, 0) when the set has no such colour. Pure.
math::Vec3<float> MaterialColorByName(MaterialSet const& set, std::string_view name);

// The material of that name, or the set's default material when it has none. Pure.
Material const& MaterialByName(MaterialSet const& set, std::string_view name);

}  // namespace gl
