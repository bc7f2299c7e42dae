// The snow ground: the kind's colour tinted between its two season colours by large soft patches,
// fine grain that catches the low sun, and the player's ski marks pressed into it (a darker,
// slightly blue groove whose sides tilt the normal). Lit by the lit-material binding.
#include "include_ground_program.glsl"

uniform float uTime;  // seconds

void main()
{
    vec2 xy = vWorldPosition.xy;
    vec3 n = normalize(vNormal);
    float patches = zuv_ground_noise(xy, 0.035);
    vec3 albedo = uMaterialColor * mix(uColor0, uColor1, smoothstep(0.3, 0.75, patches));

    float mark = zuv_ski_mark(xy);
#if GFX_QUALITY >= 5
    // Grain: a tiny tilt of the normal, and the groove's sides along the mark's gradient.
    float g = zuv_ground_noise(xy, 1.3) - 0.5;
    float gx = zuv_ski_mark(xy + vec2(0.15, 0.0)) - mark;
    float gy = zuv_ski_mark(xy + vec2(0.0, 0.15)) - mark;
    n = normalize(n + vec3(g * 0.08, -g * 0.06, 0.0) + vec3(gx, gy, 0.0) * 1.5);
#endif
    albedo *= mix(vec3(1.0), vec3(0.78, 0.82, 0.9), clamp(mark * 1.2, 0.0, 1.0));

    vec3 colour = zuv_lit_colour(albedo, vWorldPosition, n, vec2(0.0), vec2(10.0, 0.0));
#if GFX_QUALITY >= 7
    // Glitter: sparse cells facing the sun light up.
    vec2 cell = floor(xy * 6.0);
    float sparkle = step(0.985, zuv_hash12(cell + floor(uTime * 0.5)));
    colour += uLightSun * sparkle * 0.35 * max(dot(n, uLOM_SunDirection), 0.0) * (1.0 - mark);
#endif
    KESTEL_SET_FRAGCOLOR(vec4(colour, 1.0));
}
