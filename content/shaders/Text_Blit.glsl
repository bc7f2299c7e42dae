// Text: instance i places the unit glyph quad at uCharScreenRect[i] and samples the font texture
// inside uCharTextureRect[i]. Up to kdefault_num_instances glyphs per draw.
@vert
#include "include_screen.glsl"

uniform vec4 uCharScreenRect[kdefault_num_instances];   // x, y, width, height in canvas pixels, y down
uniform vec4 uCharTextureRect[kdefault_num_instances];  // x, y, width, height in texels, y down
uniform vec2 uCanvasSize;                               // pixels
uniform vec2 uFontTextureSizeInverse;                   // 1 / (texture width, height)

in vec2 aVertex;  // corner of the unit square, (0, 0) top left to (1, 1) bottom right

out vec2 vUV;

void main()
{
    vec4 screen = uCharScreenRect[gl_InstanceID];
    vec4 texels = uCharTextureRect[gl_InstanceID];
    gl_Position = zuv_screen_to_clip((screen.xy + aVertex * screen.zw) / uCanvasSize);
    vUV = (texels.xy + aVertex * texels.zw) * uFontTextureSizeInverse;
}

@frag
uniform sampler2D uFontTexture;  // RGBA: white glyphs, coverage in alpha
uniform vec4 uColorAlpha;        // text colour and opacity

in vec2 vUV;

void main()
{
    vec4 texel = texture(uFontTexture, vUV);
    KESTEL_SET_FRAGCOLOR(vec4(uColorAlpha.rgb * texel.rgb, uColorAlpha.a * texel.a));
}
