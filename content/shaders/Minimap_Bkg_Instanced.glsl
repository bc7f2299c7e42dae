// The piste map's backdrop: a deep blue night sky over the whole screen with a slowly drifting
// pattern from the single-channel texture, brightening and dimming with the sun's power.
#include "include_sprite_instanced.glsl"

@frag
uniform sampler2D uTexture;  // the pattern in its red channel, sampled with mirrored repeat
uniform float uXOffset;      // horizontal offset of the pattern, in pattern widths
uniform float uTime;         // seconds
uniform float uSunPower;     // 0.2 .. 0.35
uniform float uScreenRatioWDivH;

in vec2 vUV;
in vec4 vColor;

void main()
{
    vec2 uv = vec2(vUV.x * uScreenRatioWDivH, vUV.y) * 1.5 + vec2(uXOffset * 0.25 + uTime * 0.005, 0.0);
    float pattern = texture(uTexture, uv).r;
    vec3 top = vec3(0.10, 0.17, 0.32);
    vec3 bottom = vec3(0.30, 0.42, 0.58);
    vec3 colour = mix(top, bottom, vUV.y) * (0.75 + uSunPower);
    colour += pattern * 0.08 * (0.5 + uSunPower);
    KESTEL_SET_FRAGCOLOR(vec4(colour, 1.0));
}
