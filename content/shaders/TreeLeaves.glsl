// Tree crowns and trunks, instanced: instance i is placed by uModelMatrices[i], its normals turned by
// uModelNormalMatrices[i], and coloured by uMaterialColorsAndSnowLevels[i] (linear RGB already
// scaled by the light's colour scale, and the snow lying on it). Snow settles on the faces that look
// up, as sharp as the season's uSnowyMaterial.x says.
@vert
uniform mat4 uViewProjectionMatrix;
uniform mat4 uModelMatrices[kdefault_num_instances];
uniform mat3 uModelNormalMatrices[kdefault_num_instances];
uniform vec4 uMaterialColorsAndSnowLevels[kdefault_num_instances];

in vec3 aVertex;                     // model space, metres
in vec3 aNormal;                     // unit, from normalised shorts
in vec2 aFlatAmbientOcclusionCoord;  // crease coordinate in the bevel texture, from normalised bytes

out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vCreaseCoord;
out vec4 vColorAndSnow;

void main()
{
    vec4 world = uModelMatrices[gl_InstanceID] * vec4(aVertex, 1.0);
    vWorldPosition = world.xyz;
    vNormal = uModelNormalMatrices[gl_InstanceID] * aNormal;
    vCreaseCoord = aFlatAmbientOcclusionCoord;
    vColorAndSnow = uMaterialColorsAndSnowLevels[gl_InstanceID];
    gl_Position = uViewProjectionMatrix * world;
}

@frag
#include "include_lit_material.glsl"

uniform vec3 uMaterialColor;  // the season's tree material, multiplied into every instance colour
uniform float uMaterialAlpha;
uniform vec2 uSnowyMaterial;  // snow sharpness; the amount comes per instance

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vCreaseCoord;
in vec4 vColorAndSnow;

void main()
{
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    vec3 albedo = vColorAndSnow.rgb * uMaterialColor;
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(albedo, vWorldPosition, n, vCreaseCoord,
                                             vec2(uSnowyMaterial.x, vColorAndSnow.a)),
                              uMaterialAlpha));
}
