// Birch trunks, instanced like TreeLeaves, with the birch bark texture wrapped around the trunk: u
// goes once round the model's z axis, v runs up it uBirchDotTextureZScale times per ten metres.
@vert
uniform mat4 uViewProjectionMatrix;
uniform mat4 uModelMatrices[kdefault_num_instances];
uniform mat3 uModelNormalMatrices[kdefault_num_instances];
uniform vec4 uMaterialColorsAndSnowLevels[kdefault_num_instances];

in vec3 aVertex;
in vec3 aNormal;
in vec2 aFlatAmbientOcclusionCoord;

out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vCreaseCoord;
out vec4 vColorAndSnow;
out vec3 vModelPosition;

void main()
{
    vec4 world = uModelMatrices[gl_InstanceID] * vec4(aVertex, 1.0);
    vWorldPosition = world.xyz;
    vModelPosition = aVertex;
    vNormal = uModelNormalMatrices[gl_InstanceID] * aNormal;
    vCreaseCoord = aFlatAmbientOcclusionCoord;
    vColorAndSnow = uMaterialColorsAndSnowLevels[gl_InstanceID];
    gl_Position = uViewProjectionMatrix * world;
}

@frag
#include "include_lit_material.glsl"

uniform vec3 uMaterialColor;
uniform float uMaterialAlpha;
uniform vec2 uSnowyMaterial;
uniform sampler2D uTextureBirch;        // grey bark in red
uniform float uBirchDotTextureZScale;   // texture repeats per ten metres of trunk

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vCreaseCoord;
in vec4 vColorAndSnow;
in vec3 vModelPosition;

void main()
{
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    vec2 uv = vec2(atan(vModelPosition.y, vModelPosition.x) * 0.15915494 + 0.5,
                   vModelPosition.z * uBirchDotTextureZScale * 0.1);
    float bark = texture(uTextureBirch, uv).r;
    vec3 albedo = vColorAndSnow.rgb * uMaterialColor * bark;
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(albedo, vWorldPosition, n, vCreaseCoord,
                                             vec2(uSnowyMaterial.x, vColorAndSnow.a)),
                              uMaterialAlpha));
}
