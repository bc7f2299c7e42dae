// The occlusion depth pass: depth of the geometry seen from the sun's occlusion camera. Only depth
// is written (colour mask "d"). One model matrix per instance; single draws use instance 0.
@vert
uniform mat4 uViewProjectionMatrix;                    // the occlusion camera's
uniform mat4 uModelMatrices[kdefault_num_instances];

in vec3 aVertex;  // model space, metres

void main()
{
    gl_Position = uViewProjectionMatrix * (uModelMatrices[gl_InstanceID] * vec4(aVertex, 1.0));
}

@frag
void main()
{
}
