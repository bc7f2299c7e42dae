// The snow ground at the lowest setting: the kind's colour and its two tints by soft patches, the
// ski marks as darker snow, no grain. Lit by the lit-material binding.
#include "include_ground_program.glsl"

void main()
{
    vec3 n = normalize(vNormal);
    float patches = zuv_value_noise(vWorldPosition.xy * 0.035);
    vec3 albedo = uMaterialColor * mix(uColor0, uColor1, patches);
    albedo *= 1.0 - 0.2 * zuv_ski_mark(vWorldPosition.xy);
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(albedo, vWorldPosition, n, vec2(0.0), vec2(10.0, 0.0)), 1.0));
}
