// The snow ground at the lowest setting: the kind's colour and its two tints by soft patches, the
// ski marks as darker snow, no grain. Lit by the lit-material binding.
@vert
uniform mat4 uViewProjectionMatrix;

in vec3 aVertex;  // world metres
in vec3 aNormal;  // unit, from normalised shorts

out vec3 vWorldPosition;
out vec3 vNormal;

void main()
{
    vWorldPosition = aVertex;
    vNormal = aNormal;
    gl_Position = uViewProjectionMatrix * vec4(aVertex, 1.0);
}

@frag
#define ZUV_GROUND_SKIMARKS 1
#include "include_lit_material.glsl"
#include "include_ground.glsl"

uniform vec3 uMaterialColor;
uniform vec3 uColor0;
uniform vec3 uColor1;

in vec3 vWorldPosition;
in vec3 vNormal;

void main()
{
    vec3 n = normalize(vNormal);
    float patches = zuv_value_noise(vWorldPosition.xy * 0.035);
    vec3 albedo = uMaterialColor * mix(uColor0, uColor1, patches);
    albedo *= 1.0 - 0.2 * zuv_ski_mark(vWorldPosition.xy);
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(albedo, vWorldPosition, n, vec2(0.0), vec2(10.0, 0.0)), 1.0));
}
