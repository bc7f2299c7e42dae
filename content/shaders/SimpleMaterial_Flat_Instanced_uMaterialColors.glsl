// Lit meshes of one vertex range, instanced, each instance in its own colour: instance i is placed by
// uModelMatrices[i], its normals turned by uModelNormalMatrices[i], and coloured uMaterialColors[i]
// (linear RGB, already scaled by the light's colour scale). The rest of the light comes from the
// lit-material binding (include_lit_material.glsl); the bevel texture carries a little noise, so
// plain painted objects (skis, boards, sledges) do not look machined.
@vert
#include "include_instanced_lit_vert.glsl"

uniform vec3 uMaterialColors[kdefault_num_instances];

out vec2 vCreaseCoord;  // crease coordinate in the bevel texture
out vec3 vColor;

void main()
{
    zuv_place_instance();
    vCreaseCoord = aFlatAmbientOcclusionCoord;
    vColor = uMaterialColors[gl_InstanceID];
}

@frag
#include "include_lit_material.glsl"

uniform float uMaterialAlpha;
uniform vec2 uSnowyMaterial;  // snow sharpness and amount; (10, 0) is no snow

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vCreaseCoord;
in vec3 vColor;

void main()
{
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(vColor, vWorldPosition, n, vCreaseCoord, uSnowyMaterial),
                              uMaterialAlpha));
}
