// Sprites of single-channel textures ("_r"): the red channel is the coverage of the sprite's colour.
#include "include_sprite_instanced.glsl"

@frag
uniform sampler2D uTexture;

in vec2 vUV;
in vec4 vColor;

void main()
{
    KESTEL_SET_FRAGCOLOR(vec4(vColor.rgb, vColor.a * texture(uTexture, vUV).r));
}
