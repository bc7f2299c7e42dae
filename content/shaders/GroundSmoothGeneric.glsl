// Smooth hard ground (asphalt and the like): the kind's colour between its two season tints in fine
// grain and broad stains. Lit by the lit-material binding.
#include "include_ground_program.glsl"

void main()
{
    vec2 xy = vWorldPosition.xy;
    float t = zuv_ground_noise(xy, 0.05);
#if GFX_QUALITY >= 5
    t = mix(t, zuv_hash12(floor(xy * 20.0)), 0.2);
#endif
    vec3 albedo = uMaterialColor * mix(uColor0, uColor1, t) * (1.0 - 0.1 * zuv_ski_mark(xy));
    KESTEL_SET_FRAGCOLOR(
        vec4(zuv_lit_colour(albedo, vWorldPosition, normalize(vNormal), vec2(0.0), vec2(10.0, 0.0)), 1.0));
}
