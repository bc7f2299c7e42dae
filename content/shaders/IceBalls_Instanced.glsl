// Ice balls: lit meshes of one material with a repeating normal texture, as
// SimpleMaterial_NormalMap_Instanced, and a reflection of the backdrop that grows towards the rim.
// Instance i is placed by uModelMatrices[i] and its normals turned by uModelNormalMatrices[i].
#include "include_normal_mapped_ball.glsl"

uniform sampler2D uTextureReflection;  // the backdrop: longitude across, height up
uniform vec2 uCanvasSizeInv;           // 1 / the canvas size in pixels

void main()
{
    vec3 n = zuv_bumped_normal(0.5);  // half-height bumps: ice is smoother than snow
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
