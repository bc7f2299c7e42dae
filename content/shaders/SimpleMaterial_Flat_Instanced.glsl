// Lit meshes of one material, instanced: instance i is placed by uModelMatrices[i] and its normals
// turned by uModelNormalMatrices[i]. Up to kdefault_num_instances instances per draw; single draws
// use instance 0. The part colour comes in uMaterialColor, the rest of the light from the
// lit-material binding (include_lit_material.glsl).
@vert
#include "include_instanced_lit_vert.glsl"

out vec2 vCreaseCoord;  // crease coordinate in the bevel texture

void main()
{
    zuv_place_instance();
    vCreaseCoord = aFlatAmbientOcclusionCoord;
}

@frag
#include "include_lit_material.glsl"

uniform vec3 uMaterialColor;  // linear RGB, already scaled by the light's colour scale
uniform float uMaterialAlpha;
uniform vec2 uSnowyMaterial;  // snow sharpness and amount; (10, 0) is no snow

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vCreaseCoord;

void main()
{
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(uMaterialColor, vWorldPosition, n, vCreaseCoord, uSnowyMaterial),
                              uMaterialAlpha));
}
