// The light of the lit-material programs (fragment stage): sun with shadow, sky, indirect sun and
// extra light, the flat ambient-occlusion bevel at the mesh's crease coordinates, the scene's
// occlusion texture laid over the world rectangle, snow on upward faces, and the material's
// emission and sun highlight. The lit-material binding sets every uniform here.
//
// Quality 3 has no shadows; 5 takes one shadow tap, 7 averages four.

uniform vec3 uLOM_SunDirection;  // unit, towards the sun, world space (z up)
uniform vec3 uLOM_SecondLight;   // where the indirect sun light comes from; its length scales it
uniform vec3 uLightSun;          // light colours of the frame, linear RGB
uniform vec3 uLightSky;
uniform vec3 uLightSunIndirect;
uniform vec3 uLightExtra;
uniform vec3 uLightColor;        // the light on snow
uniform vec3 uCameraPosition;    // world metres

uniform float uMaterialEmission;     // 0 lit, 1 shows the material colour as it is
uniform float uMaterialSunSpecular;  // strength of the sun's highlight
uniform float uMaterialSunShine;     // its exponent

uniform sampler2D uFlatAmbientOcclusionTexture;  // grey in red: the bevel at crease coordinates
uniform sampler2D uSceneOcclusionTexture;        // grey in red over the scene rectangle
uniform vec4 uSceneRectMapping;                  // scene uv = world xy * xy - zw
uniform int uSurfaceKind;                        // 0 meshes; other kinds have no crease coordinates
// A program whose surfaces never have crease coordinates (the ground) defines ZUV_LIT_NO_CREASES and
// skips the bevel texture altogether.

#if GFX_QUALITY >= 5
uniform highp sampler2DShadow uOcclusionDepthTexture;  // depth seen from the sun
uniform mat4 uOcclusionViewProjectionMatrix;

// 1 where the sun reaches the point, 0 in shadow; points outside the occlusion camera's view are lit.
// The point is moved off the surface along its normal first, so that surfaces the sun grazes do not
// shadow themselves in stripes.
float zuv_sun_visibility(vec3 world, vec3 n)
{
    vec4 clip = uOcclusionViewProjectionMatrix * vec4(world + n * 0.06, 1.0);
    vec3 p = clip.xyz / clip.w * 0.5 + 0.5;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0))))
        return 1.0;
    p.z -= 0.002;  // depth bias against self-shadowing
#if GFX_QUALITY >= 7
    vec2 texel = 0.5 / vec2(textureSize(uOcclusionDepthTexture, 0));
    return 0.25 * (texture(uOcclusionDepthTexture, vec3(p.xy + vec2(-texel.x, -texel.y), p.z)) +
                   texture(uOcclusionDepthTexture, vec3(p.xy + vec2(texel.x, -texel.y), p.z)) +
                   texture(uOcclusionDepthTexture, vec3(p.xy + vec2(-texel.x, texel.y), p.z)) +
                   texture(uOcclusionDepthTexture, vec3(p.xy + vec2(texel.x, texel.y), p.z)));
#else
    return texture(uOcclusionDepthTexture, p);
#endif
}
#else
float zuv_sun_visibility(vec3 world, vec3 n)
{
    return 1.0;
}
#endif

// The lit colour of a surface point. `albedo` is the material colour (linear RGB), `n` the unit
// normal, `snowy` the snow sharpness (x) and amount (y): (10, 0) is no snow.
vec3 zuv_lit_colour(vec3 albedo, vec3 world, vec3 n, vec2 crease_coord, vec2 snowy)
{
    float snow = clamp(snowy.y * pow(max(n.z, 0.0), snowy.x), 0.0, 1.0);
    albedo = mix(albedo, uLightColor, snow);

#ifdef ZUV_LIT_NO_CREASES
    float bevel = 1.0;
#else
    float bevel = uSurfaceKind == 0 ? texture(uFlatAmbientOcclusionTexture, crease_coord).r : 1.0;
#endif
    float scene = texture(uSceneOcclusionTexture, world.xy * uSceneRectMapping.xy - uSceneRectMapping.zw).r;
    float ambient = bevel * scene;

    float sun = max(dot(n, uLOM_SunDirection), 0.0) * zuv_sun_visibility(world, n);
    float sky = 0.5 + 0.5 * n.z;
    float bounce = max(dot(n, uLOM_SecondLight), 0.0);
    vec3 light = uLightSun * sun + (uLightSky * sky + uLightExtra) * ambient + uLightSunIndirect * bounce * ambient;

    vec3 to_eye = normalize(uCameraPosition - world);
    vec3 halfway = normalize(uLOM_SunDirection + to_eye);
    float highlight = uMaterialSunSpecular * pow(max(dot(n, halfway), 0.0), max(uMaterialSunShine, 1.0)) * sun;

    return mix(albedo * light + uLightSun * highlight, albedo, clamp(uMaterialEmission, 0.0, 1.0));
}
