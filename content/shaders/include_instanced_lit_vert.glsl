// The vertex side every instanced lit mesh shares: instance gl_InstanceID is placed by
// uModelMatrices[i] and its normals turned by uModelNormalMatrices[i]. The including program
// declares its own further outputs and calls zuv_place_instance() first in its main.
uniform mat4 uViewProjectionMatrix;
uniform mat4 uModelMatrices[kdefault_num_instances];
uniform mat3 uModelNormalMatrices[kdefault_num_instances];

in vec3 aVertex;                     // model space, metres
in vec3 aNormal;                     // unit, from normalised shorts
in vec2 aFlatAmbientOcclusionCoord;  // the model's second coordinates, from normalised bytes

out vec3 vWorldPosition;
out vec3 vNormal;

// The world position and normal out, the clip position set.
void zuv_place_instance()
{
    vec4 world = uModelMatrices[gl_InstanceID] * vec4(aVertex, 1.0);
    vWorldPosition = world.xyz;
    vNormal = uModelNormalMatrices[gl_InstanceID] * aNormal;
    gl_Position = uViewProjectionMatrix * world;
}
