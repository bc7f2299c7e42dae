// Open water: the lakes, each one flat triangle strip in world space. Ripples come from a looping
// 16-frame animation (two frames blended) laid over the surface and carried along the lake's flow;
// they bend the normal that lights the water and mirrors the sky backdrop, strongly at grazing
// angles. Rings spread around a rider in the water. Towards the outline (aWaterDepth 0 there, 2
// inside) the water turns clear and a little foamy, so it meets the shore softly.
@vert
uniform mat4 uViewProjectionMatrix;
uniform vec2 uFlowDir;       // flow direction times strength
uniform float uTimeElapsed;  // twice the frame time, seconds

in vec3 aVertex;      // world metres
in float aWaterDepth; // 0 on the lake's outline, 2 inside

out vec3 vWorldPosition;
out float vDepth;
out vec2 vRipple;  // ripple coordinates: one animation cell per 12 m, moving with the flow

void main()
{
    vWorldPosition = aVertex;
    vDepth = aWaterDepth;
    vRipple = aVertex.xy / 12.0 - uFlowDir * uTimeElapsed;
    gl_Position = uViewProjectionMatrix * vec4(aVertex, 1.0);
}

@frag
#define ZUV_LIT_NO_CREASES 1
#include "include_lit_material.glsl"

uniform vec3 uMaterialColor;  // linear RGB, already scaled by the light's colour scale
uniform float uMaterialAlpha;
uniform sampler2D uTextureAnim;        // 4 x 4 atlas of the animation's frames
uniform sampler2D uTextureReflection;  // a panorama: azimuth across, from the zenith (top) to the horizon
uniform vec2 uCorner0;                 // atlas cells of the two frames blended
uniform vec2 uCorner1;
uniform float uAnimationT;             // 0 the first frame, 1 the second
uniform vec3 uPlayerPos;               // the rider's centre, world metres
uniform float uTimeElapsed;

in vec3 vWorldPosition;
in float vDepth;
in vec2 vRipple;

float zuv_ripple(vec2 p)
{
    vec2 cell = fract(p) * 0.25;
    float a = dot(texture(uTextureAnim, uCorner0 + cell).rgb, vec3(0.333));
    float b = dot(texture(uTextureAnim, uCorner1 + cell).rgb, vec3(0.333));
    return mix(a, b, uAnimationT);
}

void main()
{
    // The ripple heights' slopes, from two scales of the animation.
    vec2 q = vRipple * 2.7 + vec2(0.37, 0.61);
    float h = zuv_ripple(vRipple) + 0.5 * zuv_ripple(q);
    float hx = zuv_ripple(vRipple + vec2(0.01, 0.0)) + 0.5 * zuv_ripple(q + vec2(0.027, 0.0));
    float hy = zuv_ripple(vRipple + vec2(0.0, 0.01)) + 0.5 * zuv_ripple(q + vec2(0.0, 0.027));
    vec3 n = vec3((h - hx) * 0.6, (h - hy) * 0.6, 1.0);

    // Rings around a rider within 6 m who is no more than 2 m above or below the surface.
    vec2 from_player = vWorldPosition.xy - uPlayerPos.xy;
    float d = length(from_player);
    float near = clamp(1.0 - d / 6.0, 0.0, 1.0) * clamp(1.0 - abs(uPlayerPos.z - vWorldPosition.z) / 2.0, 0.0, 1.0);
    n.xy += from_player / max(d, 0.001) * sin(d * 4.0 - uTimeElapsed * 3.0) * 0.2 * near;
    n = normalize(n);

    vec3 to_eye = normalize(uCameraPosition - vWorldPosition);
    vec3 r = reflect(-to_eye, n);
    vec2 uv = vec2(atan(r.y, r.x) / 6.2831853, 0.85 * (1.0 - asin(clamp(r.z, 0.0, 1.0)) / 1.5707963));
    vec3 sky = texture(uTextureReflection, uv).rgb * uLightSky * 0.8;
    // Schlick's approximation for water (a fifth power, 2 % head on).
    float fresnel = 0.02 + 0.98 * pow(1.0 - clamp(dot(n, to_eye), 0.0, 1.0), 5.0);
    vec3 body = zuv_lit_colour(uMaterialColor, vWorldPosition, n, vec2(0.0), vec2(10.0, 0.0));
    vec3 colour = mix(body, sky, fresnel);

    // Clear and a little foamy over the last metres to the shore (vDepth 0 there).
    float shore = 1.0 - smoothstep(0.0, 0.6, vDepth);
    colour += shore * 0.12 * uLightSky;
    float alpha = mix(uMaterialAlpha, 1.0, fresnel) * smoothstep(0.0, 0.6, vDepth + 0.05);
    KESTEL_SET_FRAGCOLOR(vec4(colour, alpha));
}
