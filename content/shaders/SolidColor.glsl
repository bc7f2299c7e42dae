// Flat shapes in one colour: the map's filled overlay in map space through the map camera, and
// screen rectangles given directly in clip space with an identity camera.
@vert
uniform mat4 uModelViewProjectionMatrix;

in vec3 aVertex;

void main()
{
    gl_Position = uModelViewProjectionMatrix * vec4(aVertex, 1.0);
}

@frag
uniform vec4 uColor;  // RGB and opacity

void main()
{
    KESTEL_SET_FRAGCOLOR(uColor);
}
