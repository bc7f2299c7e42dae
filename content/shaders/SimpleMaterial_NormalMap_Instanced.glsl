// Lit meshes of one material with a repeating normal texture (snowballs): instance i is placed by
// uModelMatrices[i] and its normals turned by uModelNormalMatrices[i]. The model's planar texture
// coordinates, times uNormalTextureScale, pick the bumps; the rest of the light comes from the
// lit-material binding (include_lit_material.glsl).
#include "include_normal_mapped_ball.glsl"

void main()
{
    vec3 n = zuv_bumped_normal(1.0);
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(uMaterialColor, vWorldPosition, n, vec2(0.0), uSnowyMaterial),
                              uMaterialAlpha));
}
