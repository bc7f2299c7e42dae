// Glass: the windows of cabins, trains and houses, instanced like the other lit meshes. Every pane
// is drawn in the season's glass material and mirrors a pale sky backdrop, more so at grazing
// angles, where it also turns less see-through.
@vert
#include "include_instanced_lit_vert.glsl"

void main()
{
    zuv_place_instance();
}

@frag
#define ZUV_LIT_NO_CREASES 1
#include "include_lit_material.glsl"

uniform vec3 uMaterialColor;  // linear RGB, already scaled by the light's colour scale
uniform float uMaterialAlpha;
uniform vec2 uSnowyMaterial;  // snow sharpness and amount; (10, 0) is no snow
uniform sampler2D uTextureReflection;  // a panorama: azimuth across, from the zenith (top) to below the horizon

in vec3 vWorldPosition;
in vec3 vNormal;

void main()
{
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    vec3 to_eye = normalize(uCameraPosition - vWorldPosition);
    vec3 r = reflect(-to_eye, n);
    // The panorama's horizon lies at 0.85 of its height; rays below it mirror back up (the sampler
    // repeats mirrored).
    vec2 uv = vec2(atan(r.y, r.x) / 6.2831853, 0.85 * (1.0 - asin(clamp(r.z, -1.0, 1.0)) / 1.5707963));
    vec3 sky = texture(uTextureReflection, uv).rgb;
    float fresnel = pow(1.0 - clamp(dot(n, to_eye), 0.0, 1.0), 3.0);
    vec3 lit = zuv_lit_colour(uMaterialColor, vWorldPosition, n, vec2(0.0), uSnowyMaterial);
    vec3 colour = mix(lit, sky * (uLightSky + uLightSun * 0.5), 0.3 + 0.5 * fresnel);
    KESTEL_SET_FRAGCOLOR(vec4(colour, clamp(uMaterialAlpha + 0.4 * fresnel, 0.0, 1.0)));
}
