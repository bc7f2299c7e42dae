// Ice: the kind's colour between its two season tints in streaks, a reflection of the backdrop that
// grows towards grazing angles, and the material's sharp sun highlight. Lit by the lit-material
// binding.
#include "include_ground_program.glsl"

uniform sampler2D uTextureReflection;  // the backdrop: longitude across, height up

void main()
{
    vec2 xy = vWorldPosition.xy;
    vec3 n = normalize(vNormal);
    float streaks = zuv_ground_noise(vec2(xy.x * 0.04, xy.y * 0.25), 1.0);
    vec3 albedo = uMaterialColor * mix(uColor0, uColor1, streaks);
    albedo = mix(albedo, vec3(0.9), 0.5 * zuv_ski_mark(xy));  // scratched ice turns white
    vec3 colour = zuv_lit_colour(albedo, vWorldPosition, n, vec2(0.0), vec2(10.0, 0.0));

    vec3 to_eye = normalize(uCameraPosition - vWorldPosition);
    vec3 r = reflect(-to_eye, n);
    vec2 uv = vec2(atan(r.y, r.x) * 0.15915 + 0.5, clamp(r.z, 0.0, 1.0));
    float fresnel = 0.05 + 0.5 * pow(1.0 - max(dot(n, to_eye), 0.0), 5.0);
#if GFX_QUALITY >= 5
    colour = mix(colour, texture(uTextureReflection, uv).rgb * (uLightSky + uLightSun * 0.3), fresnel);
#else
    colour = mix(colour, uLightSky, fresnel);
#endif
    KESTEL_SET_FRAGCOLOR(vec4(colour, 1.0));
}
