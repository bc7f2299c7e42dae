// The last full-screen pass of a frame: the scene's colour target onto the screen with the effects
// the program's variant switches on. In order: FXAA smooths stair-stepped edges along their
// direction; CHROMATIC_ABBERATION pulls red and blue apart towards the screen's edges; FOG fades
// pixels beyond the fog range (distance from the eye, rebuilt from the depth target) into the fog
// colour; TONE_MAPPING rolls bright light off softly; VIGNETTE darkens the corners towards a
// colour; GAMMA encodes the linear light for the screen; FILM_GRAIN adds a faint moving noise and
// DITHER half a step of noise against banding.
@vert
#include "include_fullscreen_quad_vert.glsl"

@frag
uniform sampler2D uColorTexture;
uniform vec2 uColorTextureSizeInverse;
uniform vec2 uScreenSize;  // pixels of the viewport
uniform float uGamma;      // the exponent that encodes linear light (1 / 2.2)
uniform float uTime;       // seconds

#if FOG
uniform highp sampler2D uDepthTexture;
uniform vec2 uDepthTextureSizeInverse;
uniform mat4 uViewProjectionInverseMatrix;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;  // metres from the eye: fog starts, fog is complete
#endif
#if CHROMATIC_ABBERATION
uniform float uChromaticAbberation;  // the colours' split at the screen's edge, fraction of the screen
#endif
#if VIGNETTE
uniform float uVignette;  // 0 none, 1 the corners reach the vignette colour
uniform vec3 uVignetteColor;
#endif
#if FILM_GRAIN
uniform float uFilmGrainIntensity;
#endif

in vec2 vUV;

float zuv_luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}

float zuv_pp_hash(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

vec3 zuv_scene(vec2 uv)
{
    return texture(uColorTexture, uv).rgb;
}

#if FXAA
// Edges found from the luma of the four diagonal neighbours; two taps along the edge, widened to
// four when that stays within the neighbourhood's luma range.
vec3 zuv_fxaa(vec2 uv)
{
    vec2 px = uColorTextureSizeInverse;
    vec3 m = zuv_scene(uv);
    float lm = zuv_luma(m);
    float nw = zuv_luma(zuv_scene(uv + vec2(-px.x, -px.y)));
    float ne = zuv_luma(zuv_scene(uv + vec2(px.x, -px.y)));
    float sw = zuv_luma(zuv_scene(uv + vec2(-px.x, px.y)));
    float se = zuv_luma(zuv_scene(uv + vec2(px.x, px.y)));
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.0312, hi * 0.125))
        return m;
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * px;
    vec3 a = 0.5 * (zuv_scene(uv - dir / 6.0) + zuv_scene(uv + dir / 6.0));
    vec3 b = 0.5 * a + 0.25 * (zuv_scene(uv - dir * 0.5) + zuv_scene(uv + dir * 0.5));
    float lb = zuv_luma(b);
    return lb < lo || lb > hi ? a : b;
}
#endif

void main()
{
    vec2 uv = vUV;
#if FXAA
    vec3 colour = zuv_fxaa(uv);
#else
    vec3 colour = zuv_scene(uv);
#endif
#if CHROMATIC_ABBERATION
    vec2 split = (uv - 0.5) * uChromaticAbberation;
    colour.r = zuv_scene(uv + split).r;
    colour.b = zuv_scene(uv - split).b;
#endif
#if FOG
    float depth = texture(uDepthTexture, uv).r;
    vec4 world = uViewProjectionInverseMatrix * vec4(vec3(uv, depth) * 2.0 - 1.0, 1.0);
    float distance = length(world.xyz / world.w - uCameraPosition);
    float fog = clamp((distance - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    colour = mix(colour, uFogColor, fog * step(depth, 0.99999));
#endif
#if TONE_MAPPING
    colour = colour * (1.0 + colour * 0.15) / (1.0 + colour);
#endif
#if VIGNETTE
    vec2 from_centre = uv - 0.5;
    float corner = clamp(dot(from_centre, from_centre) * 2.0, 0.0, 1.0);
    colour = mix(colour, uVignetteColor, uVignette * corner);
#endif
#if GAMMA
    colour = pow(max(colour, vec3(0.0)), vec3(uGamma));
#endif
#if FILM_GRAIN
    float grain = zuv_pp_hash(gl_FragCoord.xy + fract(uTime * 7.31) * 419.0) - 0.5;
    colour += grain * uFilmGrainIntensity;
#endif
#if DITHER
    colour += (zuv_pp_hash(gl_FragCoord.xy) - 0.5) / 255.0;
#endif
    KESTEL_SET_FRAGCOLOR(vec4(colour, 1.0));
}
