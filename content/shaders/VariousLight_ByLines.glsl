// Light beams and glowing quads in world space, blended over the scene: instance i is one quad
// whose four corners, in strip order, are the columns of uModelMatrices[i]; each column's fourth
// component is one value of the quad's texture rectangle (u min, v min, u max, v max). The
// texture's red channel shapes the light; its colour runs from the primary colour at the quad's
// first edge to the secondary colour at its last, at the primary's opacity.
@vert
uniform mat4 uViewProjectionMatrix;
uniform mat4 uModelMatrices[kdefault_num_instances];     // the packed corners, world metres
uniform vec4 uColorsPrimary[kdefault_num_instances];     // linear RGB and opacity
uniform vec3 uColorsSecondary[kdefault_num_instances];   // linear RGB at the far edge

in vec2 aUV;  // corner of the unit square: (0, 0), (1, 0), (0, 1), (1, 1) in strip order

out vec2 vUV;
out vec4 vColor;

void main()
{
    mat4 quad = uModelMatrices[gl_InstanceID];
    int corner = int(aUV.x + 2.0 * aUV.y + 0.5);
    vec4 rect = vec4(quad[0].w, quad[1].w, quad[2].w, quad[3].w);
    vec4 primary = uColorsPrimary[gl_InstanceID];
    vUV = mix(rect.xy, rect.zw, aUV);
    vColor = vec4(mix(primary.rgb, uColorsSecondary[gl_InstanceID], aUV.y), primary.a);
    gl_Position = uViewProjectionMatrix * vec4(quad[corner].xyz, 1.0);
}

@frag
uniform sampler2D uTexture;  // the light's shape in the red channel

in vec2 vUV;
in vec4 vColor;

void main()
{
    KESTEL_SET_FRAGCOLOR(vec4(vColor.rgb, vColor.a * texture(uTexture, vUV).r));
}
