// common
uniform mat4 uMVP;
@vert
in vec3 aVertex;
void main() { gl_Position = uMVP * vec4(aVertex, 1.0); }
@frag
out vec4 color;
void main() { color = vec4(1.0); }
@geom
ignored
@
