// The start of every normal-mapped ball program: the instanced lit vertex stage with the model's
// planar texture coordinate, and the fragment stage's material uniforms and bumped normal. A
// program includes this first and then adds its own uniforms and its fragment main.
@vert
#include "include_instanced_lit_vert.glsl"

out vec2 vNormalUV;  // the model's planar texture coordinate

void main()
{
    zuv_place_instance();
    vNormalUV = aFlatAmbientOcclusionCoord;
}

@frag
#define ZUV_LIT_NO_CREASES 1
#include "include_lit_material.glsl"

uniform vec3 uMaterialColor;  // linear RGB, already scaled by the light's colour scale
uniform float uMaterialAlpha;
uniform vec2 uSnowyMaterial;       // snow sharpness and amount; (10, 0) is no snow
uniform sampler2D uNormalTexture;  // tangent-space normals in rgb, z out of the surface
uniform float uNormalTextureScale;

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vNormalUV;

// The face's normal (turned to the viewer) bent by uNormalTexture at vNormalUV / uNormalTextureScale;
// `strength` scales the bumps' sideways part, 1 as painted.
vec3 zuv_bumped_normal(float strength)
{
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    // Any tangent will do for noise bumps: the one across the world's z axis, x near the poles.
    vec3 axis = abs(n.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(axis, n));
    vec3 b = cross(n, t);
    vec3 m = texture(uNormalTexture, vNormalUV / max(uNormalTextureScale, 0.001)).rgb * 2.0 - 1.0;
    return normalize(t * m.x * strength + b * m.y * strength + n * max(m.z, 0.3));
}
