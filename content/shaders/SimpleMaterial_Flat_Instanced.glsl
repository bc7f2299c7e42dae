// Lit meshes of one material, instanced: instance i is placed by uModelMatrices[i] and its normals
// turned by uModelNormalMatrices[i]. Up to kdefault_num_instances instances per draw; single draws
// use instance 0. The part colour comes in uMaterialColor, the rest of the light from the
// lit-material binding (include_lit_material.glsl).
@vert
uniform mat4 uViewProjectionMatrix;
uniform mat4 uModelMatrices[kdefault_num_instances];
uniform mat3 uModelNormalMatrices[kdefault_num_instances];

in vec3 aVertex;                     // model space, metres
in vec3 aNormal;                     // unit, from normalised shorts
in vec2 aFlatAmbientOcclusionCoord;  // crease coordinate in the bevel texture, from normalised bytes

out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vCreaseCoord;

void main()
{
    vec4 world = uModelMatrices[gl_InstanceID] * vec4(aVertex, 1.0);
    vWorldPosition = world.xyz;
    vNormal = uModelNormalMatrices[gl_InstanceID] * aNormal;
    vCreaseCoord = aFlatAmbientOcclusionCoord;
    gl_Position = uViewProjectionMatrix * world;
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
