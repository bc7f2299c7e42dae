// Lines and thin meshes in one flat colour, in world space: the lift cables (as line strips) and
// the train rails, in the occlusion depth pass and in the material pass.
@vert
uniform mat4 uViewProjectionMatrix;

in vec3 aVertex;  // world metres

void main()
{
    gl_Position = uViewProjectionMatrix * vec4(aVertex, 1.0);
}

@frag
uniform vec4 uColor;  // linear RGB, already scaled by the light's colour scale, and opacity

void main()
{
    KESTEL_SET_FRAGCOLOR(uColor);
}
