// The occlusion depth pass for three-frame animated characters: the vertex is the blend of its
// three key frames by the instance's frame weights, placed by the instance's model matrix and seen
// from the occlusion camera. Only depth is written.
@vert
uniform mat4 uViewProjectionMatrix;  // the occlusion camera's
uniform mat4 uModelMatrices[kdefault_num_instances];
uniform vec3 uFrameInterpolations[kdefault_num_instances];  // weights of key frames 0, 1 and 2

in vec3 aVertex0;  // model space, metres, per key frame
in vec3 aVertex1;
in vec3 aVertex2;

void main()
{
    vec3 w = uFrameInterpolations[gl_InstanceID];
    vec3 v = aVertex0 * w.x + aVertex1 * w.y + aVertex2 * w.z;
    gl_Position = uViewProjectionMatrix * (uModelMatrices[gl_InstanceID] * vec4(v, 1.0));
}

@frag
void main()
{
}
