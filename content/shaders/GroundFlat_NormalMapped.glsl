// Stone ground: the material's colour, its surface bumped by a repeating normal map laid over the
// world plane, darker in the scene's occlusion. Lit by the lit-material binding.
@vert
uniform mat4 uViewProjectionMatrix;

in vec3 aVertex;                     // world metres
in vec3 aNormal;                     // unit, from normalised shorts
in vec2 aFlatAmbientOcclusionCoord;  // scene uv, from normalised shorts (unused: the binding maps world xy)
in vec2 aNormalUV;                   // normal-map repeats

out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vNormalUV;

void main()
{
    vWorldPosition = aVertex;
    vNormal = aNormal;
    vNormalUV = aNormalUV;
    gl_Position = uViewProjectionMatrix * vec4(aVertex, 1.0);
}

@frag
#define ZUV_LIT_NO_CREASES 1
#include "include_lit_material.glsl"

uniform vec3 uMaterialColor;
uniform sampler2D uNormalTexture;  // tangent-space normals in rgb, z up
uniform float uNormalTextureScale;

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vNormalUV;

void main()
{
    vec3 n = normalize(vNormal);
    // The world x axis laid into the surface is the tangent; the ground is never vertical.
    vec3 t = normalize(vec3(1.0, 0.0, 0.0) - n * n.x);
    vec3 b = cross(n, t);
    vec3 m = texture(uNormalTexture, vNormalUV * uNormalTextureScale).rgb * 2.0 - 1.0;
#if GFX_QUALITY >= 5
    m.xy *= 1.5;
#endif
    n = normalize(t * m.x + b * m.y + n * max(m.z, 0.2));
    KESTEL_SET_FRAGCOLOR(vec4(zuv_lit_colour(uMaterialColor, vWorldPosition, n, vec2(0.0), vec2(10.0, 0.0)), 1.0));
}
