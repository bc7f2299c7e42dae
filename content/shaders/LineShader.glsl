// Coloured line segments from uniform arrays: vertex k of the draw reads point and colour k, so the
// line index buffer (0, 1, 2, ...) is the only vertex stream and one draw takes up to MAX_VERTS
// points; pairs of points form the segments.
@vert
uniform mat4 uModelViewProjectionMatrix;
uniform vec3 uVertices[MAX_VERTS];  // world metres
uniform vec4 uColors[MAX_VERTS];    // linear RGB and opacity

in float aVertexIdxf;  // the vertex's index, as a float

out vec4 vColor;

void main()
{
    int k = clamp(int(aVertexIdxf + 0.5), 0, MAX_VERTS - 1);
    vColor = uColors[k];
    gl_Position = uModelViewProjectionMatrix * vec4(uVertices[k], 1.0);
}

@frag
in vec4 vColor;

void main()
{
    KESTEL_SET_FRAGCOLOR(vColor);
}
