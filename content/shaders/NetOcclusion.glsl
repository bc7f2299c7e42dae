// The occlusion depth pass for nets: a net sags towards its first swing pose as the player comes
// near it and towards its second as the player leaves it behind, so its shadow moves with it.
@vert
uniform mat4 uViewProjectionMatrix;  // the occlusion camera's
uniform vec3 uPlayerCenter;          // world metres

in vec3 aVertex;        // world metres, at rest
in vec3 aNormal;
in vec3 aVertexSwing0;  // the pose pushed by a player in front of the net
in vec3 aNormalSwing0;
in vec3 aVertexSwing1;  // the pose pulled by a player behind it
in vec3 aNormalSwing1;

void main()
{
    vec3 to_player = uPlayerCenter - aVertex;
    float near = clamp(1.0 - length(to_player) / 4.0, 0.0, 1.0);
    float side = dot(to_player, aNormal) >= 0.0 ? 1.0 : 0.0;
    vec3 v = mix(aVertex, mix(aVertexSwing1, aVertexSwing0, side), near);
    gl_Position = uViewProjectionMatrix * vec4(v, 1.0);
}

@frag
void main()
{
}
