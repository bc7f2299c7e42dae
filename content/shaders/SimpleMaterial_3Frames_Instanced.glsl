// Three-frame animated figures (birds, animals), instanced: every vertex carries three key frames
// of position and normal, and instance i stands between them at uFrameInterpolations[i] (0 is key
// frame 0, 1 key frame 1, 2 key frame 2, values between blend the two neighbours). Instance i is
// placed by uModelMatrices[i], its normals turned by uModelNormalMatrices[i], and coloured
// uMaterialColors[i] times the material's colour. The rest of the light comes from the lit-material binding.
@vert
uniform mat4 uViewProjectionMatrix;
uniform mat4 uModelMatrices[kdefault_num_instances];
uniform mat3 uModelNormalMatrices[kdefault_num_instances];
uniform float uFrameInterpolations[kdefault_num_instances];
uniform vec3 uMaterialColors[kdefault_num_instances];  // linear RGB

in vec3 aVertex0;  // model space, metres, per key frame
in vec3 aNormal0;
in vec3 aVertex1;
in vec3 aNormal1;
in vec3 aVertex2;
in vec3 aNormal2;

out vec3 vWorldPosition;
out vec3 vNormal;
out vec3 vColor;

void main()
{
    float f = clamp(uFrameInterpolations[gl_InstanceID], 0.0, 2.0);
    vec3 w = vec3(max(1.0 - f, 0.0), 1.0 - abs(f - 1.0), max(f - 1.0, 0.0));
    vec3 v = aVertex0 * w.x + aVertex1 * w.y + aVertex2 * w.z;
    vec3 n = aNormal0 * w.x + aNormal1 * w.y + aNormal2 * w.z;
    vec4 world = uModelMatrices[gl_InstanceID] * vec4(v, 1.0);
    vWorldPosition = world.xyz;
    vNormal = uModelNormalMatrices[gl_InstanceID] * n;
    vColor = uMaterialColors[gl_InstanceID];
    gl_Position = uViewProjectionMatrix * world;
}

@frag
#define ZUV_LIT_NO_CREASES 1
#include "include_lit_material.glsl"

uniform vec3 uMaterialColor;  // the material's colour, scaled by the light's colour scale
uniform float uMaterialAlpha;

in vec3 vWorldPosition;
in vec3 vNormal;
in vec3 vColor;

void main()
{
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(vColor * uMaterialColor, vWorldPosition, n, vec2(0.0), vec2(10.0, 0.0)),
                              uMaterialAlpha));
}
