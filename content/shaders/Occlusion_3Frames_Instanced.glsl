// The occlusion depth pass for three-frame animated characters: the vertex is the blend of its
// three key frames by the instance's frame value, placed by the instance's own model-view-projection
// (the occlusion camera's view-projection times the model matrix). Only depth is written.
@vert
uniform mat4 uModelViewProjectionMatrices[kdefault_num_instances];
uniform float uFrameInterpolations[kdefault_num_instances];  // 0..2: key frame 0, 1, 2 and between

in vec3 aVertex0;  // model space, metres, per key frame
in vec3 aVertex1;
in vec3 aVertex2;

void main()
{
    float f = clamp(uFrameInterpolations[gl_InstanceID], 0.0, 2.0);
    vec3 w = vec3(max(1.0 - f, 0.0), 1.0 - abs(f - 1.0), max(f - 1.0, 0.0));
    vec3 v = aVertex0 * w.x + aVertex1 * w.y + aVertex2 * w.z;
    gl_Position = uModelViewProjectionMatrices[gl_InstanceID] * vec4(v, 1.0);
}

@frag
void main()
{
}
