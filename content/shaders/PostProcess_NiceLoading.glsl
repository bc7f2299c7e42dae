// The view while a later mountain loads: the last frame's picture, its colour draining and darkening
// over the first second of the load, softly blurred, with a slow band of light sweeping across it so
// the screen is seen to be busy. The picture is the scene colour as the post-process pass read it, so
// it is encoded here with the post-process pass's gamma.
@vert
#include "include_fullscreen_quad_vert.glsl"

@frag
uniform sampler2D uTexture;
uniform float uTime;  // seconds since the loading queue's current work started

in vec2 vUV;

void main()
{
    float fade = clamp(uTime, 0.0, 1.0);
    vec2 px = 1.5 / vec2(textureSize(uTexture, 0)) * fade;
    vec2 qx = vec2(px.x, -px.y);
    vec3 colour = 0.25 * (texture(uTexture, vUV + px).rgb + texture(uTexture, vUV - px).rgb +
                          texture(uTexture, vUV + qx).rgb + texture(uTexture, vUV - qx).rgb);
    float grey = dot(colour, vec3(0.299, 0.587, 0.114));
    colour = mix(colour, vec3(grey), 0.7 * fade) * (1.0 - 0.45 * fade);
    float sweep = fract(uTime * 0.35) * 1.6 - 0.3;
    colour += 0.06 * fade * smoothstep(0.25, 0.0, abs(vUV.x + 0.3 * vUV.y - sweep));
    colour = pow(max(colour, vec3(0.0)), vec3(0.454545));
    KESTEL_SET_FRAGCOLOR(vec4(colour, 1.0));
}
