// A texture copied onto the whole target: the full-screen quad's corners in clip space (-1 to 1)
// give the texture coordinates (0 to 1).
@vert
in vec2 aVertex;  // clip-space corner of the full-screen quad

out vec2 vUV;

void main()
{
    vUV = aVertex * 0.5 + 0.5;
    gl_Position = vec4(aVertex, 0.0, 1.0);
}

@frag
uniform sampler2D uTexture;

in vec2 vUV;

void main()
{
    KESTEL_SET_FRAGCOLOR(vec4(texture(uTexture, vUV).rgb, 1.0));
}
