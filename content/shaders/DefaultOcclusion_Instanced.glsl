// The occlusion depth pass for the occlusion batches: instance i is placed by its own
// model-view-projection (the occlusion camera's view-projection times the instance's world matrix),
// so one draw serves up to kdefault_num_instances instances. Only depth is written. Faded instances
// (uAlpha below 1) let the sun through on a fine screen-door pattern in the same share.
@vert
uniform mat4 uModelViewProjectionMatrices[kdefault_num_instances];

in vec3 aVertex;  // model space, metres

void main()
{
    gl_Position = uModelViewProjectionMatrices[gl_InstanceID] * vec4(aVertex, 1.0);
}

@frag
uniform float uAlpha;  // the batch's opacity in [0, 1]

void main()
{
    if (uAlpha < 1.0) {
        // A 4 x 4 ordered threshold: the share of texels kept follows the opacity.
        ivec2 p = ivec2(gl_FragCoord.xy) & 3;
        int bayer[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
        float threshold = (float(bayer[p.y * 4 + p.x]) + 0.5) / 16.0;
        if (uAlpha < threshold)
            discard;
    }
}
