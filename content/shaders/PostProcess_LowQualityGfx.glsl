// The post-processing of the lowest graphics setting: distance fog and gamma only. The fog is
// measured from a world point of its own (the fog record's position), not from the eye.
@vert
#include "include_fullscreen_quad_vert.glsl"

@frag
uniform sampler2D uTexture;
uniform highp sampler2D uDepthTexture;
uniform vec3 uFogColor;
uniform vec3 uFogPosition;  // world metres
uniform vec2 uFogRange;     // metres from the fog position: fog starts, fog is complete
// Twice the inverse view-projection: applied to (uv - 0.5, depth - 0.5, 0.5) it gives the same
// point as the inverse applied to normalised device coordinates.
uniform mat4 uViewProjectionInverseMul2Matrix;
uniform float uGamma;

in vec2 vUV;

void main()
{
    vec3 colour = texture(uTexture, vUV).rgb;
    float depth = texture(uDepthTexture, vUV).r;
    vec4 world = uViewProjectionInverseMul2Matrix * vec4(vUV - 0.5, depth - 0.5, 0.5);
    float distance = length(world.xyz / world.w - uFogPosition);
    float fog = clamp((distance - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    colour = mix(colour, uFogColor, fog);
    KESTEL_SET_FRAGCOLOR(vec4(pow(max(colour, vec3(0.0)), vec3(uGamma)), 1.0));
}
