// One half of the depth-aware blur: HORIZONTAL 1 blurs along rows, HORIZONTAL 0 along columns. How
// much a pixel is blurred follows its distance from the focus point (uFocusPosition), the part across
// the focus plane (along uFocusNormal) counted twice: in play the plane holds the view through the
// rider, so what lies to the side blurs sooner than what lies ahead; with a menu open the point sits
// at the eye and the plane faces it, so the blur follows depth. The distance in kilometres maps over
// uBlurRange onto 0..1 and widens the KERNEL_SIZE taps of a gaussian kernel. Weighing each tap by its
// own depth as well kept a sharp foreground out of a blurred background, but doubled the reads of a
// pass that runs over every pixel twice a frame; the halo it saves is a pixel or two wide. The sky
// (depth at the far plane) stays sharp, and a sharp pixel reads no further taps.
// The column pass also finishes the scene's picture: MOVING_CLOUDS darkens the ground under the cloud
// texture scrolled over the world's x and y; then the distance fog of the fog record (distance from
// uFogPosition over uFogRange, at most uFogMaxAlpha) tints everything but the sky; GAMMA raises the
// colour to the light's gamma exponent (1 / its gamma denominator: 1 leaves it as it is).
@vert
#include "include_fullscreen_quad_vert.glsl"

@frag
uniform sampler2D uColorTexture;
uniform highp sampler2D uDepthTexture;
uniform mat4 uViewProjectionInverseMatrix;
uniform vec2 uBlurRange;      // kilometres from the focus point: blur starts, blur is full
uniform vec3 uFocusPosition;  // world metres
uniform vec3 uFocusNormal;    // unit
uniform vec2 uOriginalStep;   // one tap's step at full blur, texture fractions (x, y)

#if !HORIZONTAL
uniform vec3 uFogColor;
uniform vec3 uFogPosition;
uniform vec2 uFogRange;  // metres from the fog position: fog starts, fog is complete
uniform float uFogMaxAlpha;
uniform float uGamma;    // exponent: 1 / the light's gamma denominator
#endif
#if MOVING_CLOUDS
uniform sampler2D uMovingCloudsTexture;
uniform vec3 uMovingCloudOffset_Scale;                 // texture offset, texture repeats per metre
uniform vec4 uMovingCloudOccludedColor_MinOcclusion;   // shadow colour; the cloud light (1: no shadow)
#endif

in vec2 vUV;

const float kSkyDepth = 0.99999;

highp vec3 zuv_world(vec2 uv, highp float depth)
{
    highp vec4 world = uViewProjectionInverseMatrix * vec4(vec3(uv, depth) * 2.0 - 1.0, 1.0);
    return world.xyz / world.w;
}

// The blur amount of a point of the scene; 0 for the sky (depth at the far plane), a smooth gradient
// that blurring would only cost time on.
float zuv_blur_at(highp vec3 world, highp float depth)
{
    if (depth >= kSkyDepth)
        return 0.0;
    highp vec3 offset = world - uFocusPosition;
    highp float distance = length(offset + uFocusNormal * dot(offset, uFocusNormal)) * 0.001;
    return clamp((distance - uBlurRange.x) / max(uBlurRange.y - uBlurRange.x, 0.0001), 0.0, 1.0);
}

void main()
{
#if HORIZONTAL
    vec2 axis = vec2(uOriginalStep.x, 0.0);
#else
    vec2 axis = vec2(0.0, uOriginalStep.y);
#endif
    highp float depth = texture(uDepthTexture, vUV).r;
    highp vec3 world = zuv_world(vUV, depth);
    float centre_blur = zuv_blur_at(world, depth);
    vec3 sum = texture(uColorTexture, vUV).rgb;
    float weights = 1.0;
    // A sharp pixel (most of the view near the rider, and the sky) reads nothing more. Two neighbouring
    // taps of the kernel are read as one at their weighted middle, which the linear filter blends from
    // the texels around it: half the reads.
    if (centre_blur > 0.01) {
        const int kHalf = KERNEL_SIZE / 2;
        for (int i = 1; i <= kHalf; i += 2) {
            float w1 = exp(-2.0 * float(i * i) / float(kHalf * kHalf + 1));
            float w2 = i + 1 <= kHalf ? exp(-2.0 * float((i + 1) * (i + 1)) / float(kHalf * kHalf + 1)) : 0.0;
            float along = (w1 * float(i) + w2 * float(i + 1)) / (w1 + w2) * centre_blur;
            float w = (w1 + w2) * centre_blur;
            vec2 offset = axis * along;
            sum += (texture(uColorTexture, vUV + offset).rgb + texture(uColorTexture, vUV - offset).rgb) * w;
            weights += 2.0 * w;
        }
    }
    vec3 colour = sum / weights;

#if !HORIZONTAL
    if (depth < kSkyDepth) {
#if MOVING_CLOUDS
        vec2 cloud_uv = world.xy * uMovingCloudOffset_Scale.z + uMovingCloudOffset_Scale.xy;
        float cloud = texture(uMovingCloudsTexture, cloud_uv).r;
        float shadow = cloud * (1.0 - uMovingCloudOccludedColor_MinOcclusion.w);
        colour *= mix(vec3(1.0), uMovingCloudOccludedColor_MinOcclusion.rgb, shadow);
#endif
        float distance = length(world - uFogPosition);
        float fog = clamp((distance - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        colour = mix(colour, uFogColor, fog * uFogMaxAlpha);
    }
#if GAMMA
    colour = pow(max(colour, vec3(0.0)), vec3(uGamma));
#endif
#endif
    KESTEL_SET_FRAGCOLOR(vec4(colour, 1.0));
}
