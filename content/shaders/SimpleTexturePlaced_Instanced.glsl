// Sprites of full-colour textures: the texel times the sprite's colour.
#include "include_sprite_instanced.glsl"

@frag
uniform sampler2D uTexture;

in vec2 vUV;
in vec4 vColor;

void main()
{
    KESTEL_SET_FRAGCOLOR(texture(uTexture, vUV) * vColor);
}
