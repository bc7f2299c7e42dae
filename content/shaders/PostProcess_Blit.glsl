// A texture copied onto the whole target.
@vert
#include "include_fullscreen_quad_vert.glsl"

@frag
uniform sampler2D uTexture;

in vec2 vUV;

void main()
{
    KESTEL_SET_FRAGCOLOR(vec4(texture(uTexture, vUV).rgb, 1.0));
}
