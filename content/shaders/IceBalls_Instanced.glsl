// Ice balls: lit meshes of one material with a repeating normal texture, as
// SimpleMaterial_NormalMap_Instanced, and a reflection of the backdrop that grows towards the rim.
// Instance i is placed by uModelMatrices[i] and its normals turned by uModelNormalMatrices[i].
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
uniform vec2 uSnowyMaterial;           // snow sharpness and amount; (10, 0) is no snow
uniform sampler2D uNormalTexture;      // tangent-space normals in rgb, z out of the surface
uniform float uNormalTextureScale;
uniform sampler2D uTextureReflection;  // the backdrop: longitude across, height up
uniform vec2 uCanvasSizeInv;           // 1 / the canvas size in pixels

in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vNormalUV;

void main()
{
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    vec3 axis = abs(n.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(axis, n));
    vec3 b = cross(n, t);
    vec3 m = texture(uNormalTexture, vNormalUV / max(uNormalTextureScale, 0.001)).rgb * 2.0 - 1.0;
    n = normalize(t * m.x * 0.5 + b * m.y * 0.5 + n * max(m.z, 0.3));
    vec3 colour = zuv_lit_colour(uMaterialColor * vec3(0.75, 0.88, 1.0), vWorldPosition, n, vec2(0.0),
                                 uSnowyMaterial);

    vec3 to_eye = normalize(uCameraPosition - vWorldPosition);
    vec3 r = reflect(-to_eye, n);
    // The backdrop seen in the ball, shifted a little with the pixel so neighbouring balls differ.
    vec2 uv = vec2(atan(r.y, r.x) * 0.15915 + 0.5, clamp(r.z, 0.0, 1.0)) + gl_FragCoord.xy * uCanvasSizeInv * 0.02;
    float fresnel = 0.1 + 0.6 * pow(1.0 - max(dot(n, to_eye), 0.0), 3.0);
    colour = mix(colour, texture(uTextureReflection, uv).rgb * (uLightSky + uLightSun * 0.3), fresnel);
    KESTEL_SET_FRAGCOLOR(vec4(colour, uMaterialAlpha));
}
