// The sky behind the mountain: a unit sphere seen from its centre by a camera at the origin that
// turns with the main camera, so a vertex's position is its direction in the world (z up). The sky
// is a gradient from a pale haze at the horizon to a deeper blue overhead, tinted by the frame's
// sky and sun colours. The cloud map "backdrop2_r" (grey in red: longitude across, zenith at the
// top, the horizon halfway) lays clouds above the horizon; quality 5 adds a second layer, and at
// quality 7 the layers drift.
//
// The sphere writes no depth and is drawn after the mountain with the depth test on: every vertex
// is put just in front of the far plane, so terrain anywhere in view stays in front of it.
@vert
uniform mat4 uModelViewProjectionMatrix;
uniform float uFarPlane;  // metres: the sphere is drawn at half of it

in vec3 aVertex;  // unit sphere

out vec3 vDirection;

void main()
{
    vDirection = aVertex;
    vec4 clip = uModelViewProjectionMatrix * vec4(aVertex * (0.5 * max(uFarPlane, 1.0)), 1.0);
    clip.z = clip.w * 0.999999;
    gl_Position = clip;
}

@frag
uniform vec3 uLightSky;          // the frame's light colours, linear RGB
uniform vec3 uLightSun;
uniform vec3 uLightSunIndirect;
uniform float uTime;             // seconds
uniform vec2 uScreenSizeInverse; // 1 / the render size in pixels
uniform sampler2D uTexture0;     // the cloud map

in vec3 vDirection;

const float kPi = 3.14159265;

// Where the direction lies on the cloud map: longitude in x, polar angle in y (0 zenith, 0.5 horizon).
vec2 zuv_sky_uv(vec3 d, float drift)
{
    float longitude = atan(d.y, d.x) / (2.0 * kPi) + 0.5;
    float polar = acos(clamp(d.z, -1.0, 1.0)) / kPi;
    return vec2(longitude + drift, polar);
}

void main()
{
    vec3 d = normalize(vDirection);
    float up = clamp(d.z, -1.0, 1.0);
    // The light's sky colour gives the hue (its largest channel brought to 1) and, by its strength,
    // the brightness: a deep blue overhead, paling to a hazy blue-white towards the horizon.
    float strength = max(max(uLightSky.r, uLightSky.g), uLightSky.b);
    vec3 hue = uLightSky / max(strength, 0.001);
    float level = clamp(strength * 1.5, 0.08, 1.0);
    vec3 zenith = pow(hue, vec3(1.5)) * 0.7 * level;
    vec3 horizon = mix(hue, vec3(1.0), 0.45) * 0.95 * clamp(level * 1.2, 0.08, 1.0);
    // Most of the change happens in the lowest 20 degrees: a pale haze along the horizon that turns
    // blue quickly above it. The sphere's narrow view often shows only a few degrees around the
    // horizon, so the sky also deepens towards the top of the screen.
    float screen = smoothstep(0.4, 1.0, gl_FragCoord.y * uScreenSizeInverse.y);
    float h = max(sqrt(smoothstep(-0.01, 0.36, up)), 0.8 * screen);
    vec3 colour = mix(horizon, zenith, h);
    // Below the horizon (seen past the edge of the world) the haze stays.
    colour = mix(colour, horizon * 0.95, clamp(-up * 4.0, 0.0, 1.0) * (1.0 - screen));

#if GFX_QUALITY >= 7
    float drift = uTime * 0.0008;
#else
    float drift = 0.0;
#endif
    float cloud = texture(uTexture0, zuv_sky_uv(d, drift)).r;
#if GFX_QUALITY >= 5
    // A second, slower layer turned against the first.
    cloud = max(cloud, 0.6 * texture(uTexture0, zuv_sky_uv(d, 0.37 - drift * 0.6)).r);
#endif
    // Clouds are white, warmed by the sun's colour; only a dim sky (dusk, night) greys them. They
    // thin out towards the horizon, where the haze takes over.
    vec3 sun = uLightSun + uLightSunIndirect;
    vec3 cloud_colour = mix(vec3(0.96, 0.97, 0.99), sun / max(max(sun.r, sun.g), max(sun.b, 0.001)), 0.15) *
                        clamp(level * 1.6, 0.08, 1.0);
    colour = mix(colour, cloud_colour, cloud * 0.55 * smoothstep(0.03, 0.3, up));
    KESTEL_SET_FRAGCOLOR(vec4(colour, 1.0));
}
