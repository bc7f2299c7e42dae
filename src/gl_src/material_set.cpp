/*
 * Finds colours and materials by name in a MaterialSet and uploads a material's values as shader
 * uniforms. Both lookups first assert that the name list and the value list have equal length,
 * since the index found in one is used in the other, and a miss yields a fallback instead of an
 * error. SetMaterialUniformsByName joins the lookup to the upload. The uniform names are hashed
 * once as constants, so an upload passes hashes rather than strings.
 */
#include "gl_src/material_set.h"

#include <cstdint>

#include "gl_src/gl_shader_use.h"
#include "gl_src/sorted_names.h"
#include "util_src/exception.h"

namespace gl {
namespace {

constexpr std::uint64_t kMaterialColor = name_hash("uMaterialColor");
constexpr std::uint64_t kMaterialAlpha = name_hash("uMaterialAlpha");
constexpr std::uint64_t kMaterialEmission = name_hash("uMaterialEmission");
constexpr std::uint64_t kMaterialSunSpecular = name_hash("uMaterialSunSpecular");
constexpr std::uint64_t kMaterialSunShine = name_hash("uMaterialSunShine");

}  // namespace

math::Vec3<float> MaterialColorByName(MaterialSet const& set, std::string_view name) {
    KESTEL_ASSERT_MSG(set.color_names.size() == set.colors.size(),
                      "colour names" << set.color_names.size() << "colours" << set.colors.size());
    auto const [index, found] = BinarySearchByName(set.color_names, name);
    if (!found)
        return {1.0f, 0.0f, 0.0f};
    math::Vec4<float> const& c = set.colors[index];
    // The intensity in w is multiplied in here: (0.5, 1, 0) with w = 2 comes out as (1, 2, 0).
    return {c.x * c.w, c.y * c.w, c.z * c.w};
}

Material const& MaterialByName(MaterialSet const& set, std::string_view name) {
    KESTEL_ASSERT_MSG(set.material_names.size() == set.materials.size(),
                      "material names" << set.material_names.size() << "materials" << set.materials.size());
    auto const [index, found] = BinarySearchByName(set.material_names, name);
    // Both branches refer into the set, so the result must not outlive the set or a change to its
    // materials.
    return found ? set.materials[index] : set.default_material;
}

ShaderUse& ShaderUse::SetMaterialUniforms(Material const& material, float scale) {
    // Intensity and scale affect the colour only; the four parameters below go up unscaled.
    float const k = material.intensity * scale;
    SetVec3ByHash(kMaterialColor, {material.red * k, material.green * k, material.blue * k});
    SetFloatByHash(kMaterialAlpha, material.p0);
    SetFloatByHash(kMaterialEmission, material.p1);
    SetFloatByHash(kMaterialSunSpecular, material.p2);
    SetFloatByHash(kMaterialSunShine, material.p3);
    return *this;
}

ShaderUse& ShaderUse::SetMaterialUniformsByName(MaterialSet const& set, std::string_view name, float scale) {
    return SetMaterialUniforms(MaterialByName(set, name), scale);
}

}  // namespace gl
