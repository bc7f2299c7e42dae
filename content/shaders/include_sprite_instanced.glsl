// The vertex stage of the instanced sprite programs: instance i places the unit quad at
// uDstRects[i], turned by uRotations[i] about its centre, and samples uSrcRects[i] of the texture.
// Each program adds its fragment stage after including this file.
@vert
#include "include_screen.glsl"

uniform vec4 uDstRects[kdefault_num_instances];  // x, y, width, height in screen fractions
uniform vec4 uSrcRects[kdefault_num_instances];  // u, v, width, height in texture fractions
uniform vec4 uColors[kdefault_num_instances];    // RGBA multiplied into the texture
uniform float uRotations[kdefault_num_instances];  // radians, positive turns clockwise on screen
uniform float uScreenRatioWDivH;                 // target width / height

in vec2 aVertex;  // corner of the unit square, (0, 0) top left to (1, 1) bottom right

out vec2 vUV;
out vec4 vColor;

void main()
{
    vec4 dst = uDstRects[gl_InstanceID];
    vec4 src = uSrcRects[gl_InstanceID];
    // Turn in units of the screen height so the sprite keeps its shape on a wide screen.
    vec2 offset = (aVertex - 0.5) * dst.zw * vec2(uScreenRatioWDivH, 1.0);
    float c = cos(uRotations[gl_InstanceID]);
    float s = sin(uRotations[gl_InstanceID]);
    offset = vec2(c * offset.x - s * offset.y, s * offset.x + c * offset.y);
    vec2 screen = dst.xy + 0.5 * dst.zw + offset / vec2(uScreenRatioWDivH, 1.0);
    gl_Position = zuv_screen_to_clip(screen);
    vUV = src.xy + aVertex * src.zw;
    vColor = uColors[gl_InstanceID];
}
