// Tree crowns and trunks, instanced: instance i is placed by uModelMatrices[i], its normals turned by
// uModelNormalMatrices[i], and coloured by uMaterialColorsAndSnowLevels[i] (linear RGB already
// scaled by the light's colour scale, and the snow lying on it). Snow settles on the faces that look
// up, as sharp as the season's uSnowyMaterial.x says.
@vert
#include "include_instanced_lit_vert.glsl"

uniform vec4 uMaterialColorsAndSnowLevels[kdefault_num_instances];

out vec2 vCreaseCoord;  // crease coordinate in the bevel texture
out vec4 vColorAndSnow;

void main()
{
    zuv_place_instance();
    vCreaseCoord = aFlatAmbientOcclusionCoord;
    vColorAndSnow = uMaterialColorsAndSnowLevels[gl_InstanceID];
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
