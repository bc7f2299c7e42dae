// Fabric nets: a coloured mesh strung between poles, drawn from the shared net buffer. Each vertex
// carries three poses: at rest (upright), pushed by a rider in front of the net and pulled by one
// behind it. Within 4 m of the rider the net leans towards the pose on the rider's far side, so it
// gives way as the rider comes through. The fabric is a mesh: its holes let the snow show through,
// finer at higher quality, and the lit colour is blended at the material's alpha.
@vert
uniform mat4 uViewProjectionMatrix;
uniform vec3 uPlayerPosition;  // the rider's centre, world metres

in vec3 aVertex;        // world metres, at rest
in vec3 aNormal;        // unit, of the triangle
in vec3 aVertexSwing0;  // the pose pushed by a rider in front of the net
in vec3 aNormalSwing0;
in vec3 aVertexSwing1;  // the pose pulled by a rider behind it
in vec3 aNormalSwing1;

out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vMeshCoord;

void main()
{
    vec3 to_player = uPlayerPosition - aVertex;
    float near = clamp(1.0 - length(to_player) / 4.0, 0.0, 1.0);
    float side = dot(to_player, aNormal) >= 0.0 ? 1.0 : 0.0;
    vec3 v = mix(aVertex, mix(aVertexSwing1, aVertexSwing0, side), near);
    vec3 n = mix(aNormal, mix(aNormalSwing1, aNormalSwing0, side), near);
    vWorldPosition = v;
    vNormal = n;
    // The mesh runs along the net (the horizontal direction in its plane) and up it, whichever way
    // the net runs. Rejected: world x + y, which is constant along a net running from north-west
    // to south-east, so its holes became horizontal stripes.
    vec2 across = vec2(-aNormal.y, aNormal.x);
    float across_length = length(across);
    vec2 along = across_length > 0.001 ? across / across_length : vec2(1.0, 0.0);
    vMeshCoord = vec2(dot(aVertex.xy, along), aVertex.z);
    gl_Position = uViewProjectionMatrix * vec4(v, 1.0);
}

@frag
#define ZUV_LIT_NO_CREASES 1
#include "include_lit_material.glsl"

uniform vec3 uMaterialColor;  // the net's colour, already scaled by the light's colour scale
uniform float uMaterialAlpha;

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vMeshCoord;

void main()
{
    // Square holes 12 cm apart, their cords 3 cm wide (6 cm at the lowest quality, whose holes
    // are coarser so they do not shimmer).
#if GFX_QUALITY >= 5
    float size = 0.12;
#else
    float size = 0.24;
#endif
    vec2 cell = abs(fract(vMeshCoord / size) - 0.5);
    float cord = step(0.375, max(cell.x, cell.y));
#if GFX_QUALITY >= 7
    // The cords' edges softened over a pixel, so far nets fade to an even tint.
    vec2 width = fwidth(vMeshCoord / size);
    cord = smoothstep(0.375 - width.x, 0.375 + width.x, max(cell.x, cell.y));
#endif
    float alpha = uMaterialAlpha * mix(0.3, 1.0, cord);
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(uMaterialColor, vWorldPosition, n, vec2(0.0), vec2(10.0, 0.0)), alpha));
}
