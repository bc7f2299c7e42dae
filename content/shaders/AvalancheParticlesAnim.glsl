// Avalanche clouds: one square per front point of a running avalanche and per point of its trail,
// showing a frame of the 4 x 4 animation atlas whose red channel is the cloud's coverage, blended
// with the next frame. A trail cloud grows and thins out over the two seconds it lives; every cloud
// of a point that stopped fades out over two seconds. The shadow copy lies flat on the snow in a
// dim blue; the lit copy is snow lit by the sun and the sky. Near the rider the clouds thin out so
// the rider stays visible inside them.
@vert
uniform mat4 uViewProjectionMatrix;
uniform mat4 uModelMatrix;       // places the square: its centre, its tilt and spin
uniform vec2 uCorner0;           // atlas offset of this frame
uniform vec2 uCorner1;           // and of the next one
uniform float uNow;              // game seconds
uniform float uStartTimeParticle;  // when this trail point was left; now for the front point
uniform int uIsFirst;            // 1 for the front point itself

in vec2 aVertex;  // the square's corner, (-1, -1) .. (1, 1)

out vec2 vUV0;
out vec2 vUV1;
out vec3 vWorld;
out float vAge;  // seconds since the point was left, in [0, 2]

void main()
{
    float age = uIsFirst == 1 ? 0.0 : clamp(uNow - uStartTimeParticle, 0.0, 2.0);
    float size = 3.0 + 1.5 * age;  // metres from the centre to an edge
    vec4 world = uModelMatrix * vec4(aVertex * size, 0.0, 1.0);
    vec2 uv = aVertex * 0.5 + 0.5;
    vUV0 = uCorner0 + uv * 0.25;
    vUV1 = uCorner1 + uv * 0.25;
    vWorld = world.xyz;
    vAge = age;
    gl_Position = uViewProjectionMatrix * world;
}

@frag
uniform sampler2D uTexture;      // the cloud atlas, coverage in red
uniform float uAnimationT;       // blend toward the next frame, in [0, 1)
uniform float uNow;
uniform float uStartTimeTrail;   // when the front point started
uniform float uKillTime;         // when it stopped; far in the future while it runs
uniform int uIsShadow;
uniform vec3 uPlayerPosition;
uniform vec3 uLOM_SunDirection;  // unit, towards the sun
uniform vec3 uLightSun;          // light colours of the frame, linear RGB
uniform vec3 uLightSky;

in vec2 vUV0;
in vec2 vUV1;
in vec3 vWorld;
in float vAge;

void main()
{
    float coverage = mix(texture(uTexture, vUV0).r, texture(uTexture, vUV1).r, uAnimationT);
    float fade_in = clamp((uNow - uStartTimeTrail) * 2.0, 0.0, 1.0);
    float fade_trail = 1.0 - vAge * 0.5;
    float fade_kill = clamp(1.0 - (uNow - uKillTime) * 0.5, 0.0, 1.0);
    float near_rider = mix(0.4, 1.0, smoothstep(1.5, 5.0, distance(vWorld, uPlayerPosition)));
    float alpha = coverage * fade_in * fade_trail * fade_kill * near_rider;
    if (uIsShadow == 1) {
        KESTEL_SET_FRAGCOLOR(vec4(uLightSky * vec3(0.45, 0.5, 0.6), alpha * 0.35));
    } else {
        float sun = 0.6 + 0.4 * clamp(uLOM_SunDirection.z, 0.0, 1.0);
        vec3 lit = vec3(0.95, 0.97, 1.0) * (uLightSky + uLightSun * sun);
        KESTEL_SET_FRAGCOLOR(vec4(lit, alpha * 0.9));
    }
}
