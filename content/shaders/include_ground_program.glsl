// The start of every plain ground program: the vertex stage (world positions, no model matrix) and
// the fragment stage's lighting, noise, ski marks, the kind's colours and the interpolated surface.
// A program includes this first and then adds its own uniforms and its fragment main.
@vert
uniform mat4 uViewProjectionMatrix;

in vec3 aVertex;  // world metres
in vec3 aNormal;  // unit, from normalised shorts

out vec3 vWorldPosition;
out vec3 vNormal;

void main()
{
    vWorldPosition = aVertex;
    vNormal = aNormal;
    gl_Position = uViewProjectionMatrix * vec4(aVertex, 1.0);
}

@frag
#define ZUV_GROUND_SKIMARKS 1
#define ZUV_LIT_NO_CREASES 1
#include "include_lit_material.glsl"
#include "include_ground.glsl"

uniform vec3 uMaterialColor;  // the kind's season colour, scaled
uniform vec3 uColor0;         // the two season tints, scaled
uniform vec3 uColor1;

in vec3 vWorldPosition;
in vec3 vNormal;
