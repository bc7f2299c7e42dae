// Lines and thin meshes in one flat colour, in world space: the lift cables (flat ribbons drawn as
// triangle strips out of the scene's shared cable buffer) and the train rails, in the occlusion depth
// pass and in the material pass.
@vert
uniform mat4 uViewProjectionMatrix;

in vec3 aVertex;  // world metres

void main()
{
    gl_Position = uViewProjectionMatrix * vec4(aVertex, 1.0);
}

@frag
uniform vec4 uColor;  // linear RGB and opacity, as configured (not scaled by the light)

void main()
{
    KESTEL_SET_FRAGCOLOR(uColor);
}
