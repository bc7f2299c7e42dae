// The vertex stage of a full-screen pass: the quad's corners in clip space (-1 to 1) give the
// texture coordinates (0 to 1) of the target the pass reads.
in vec2 aVertex;  // clip-space corner of the full-screen quad

out vec2 vUV;

void main()
{
    vUV = aVertex * 0.5 + 0.5;
    gl_Position = vec4(aVertex, 0.0, 1.0);
}
