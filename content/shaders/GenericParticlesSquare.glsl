// Particle systems (snow spray, trails, chimney smoke): one square per particle, turned to the
// camera by its model matrix, showing its frame of a 4 x 4 animation atlas whose red channel is the
// particle's coverage. Where the scene's occlusion texture is dark the particle takes the occluded
// colour, so spray in a forest's shade stays dim.
@vert
uniform mat4 uViewProjectionMatrix;
uniform mat4 uModelMatrices[kdefault_num_instances];  // the quad of each particle, world metres
uniform float uAlphas[kdefault_num_instances];         // opacity per particle
uniform vec2 uTexPoses[kdefault_num_instances];        // atlas offset of each particle's frame
uniform vec4 uSceneRectMapping;                        // scene uv = world xy * xy - zw

in vec3 aVertex;  // the square's corner, (-1, 0, -1) .. (1, 0, 1)
in vec2 aUV;      // 0..1 over the square

out vec2 vUV;
out vec2 vSceneUV;
out float vAlpha;

void main()
{
    vec4 world = uModelMatrices[gl_InstanceID] * vec4(aVertex, 1.0);
    vUV = uTexPoses[gl_InstanceID] + aUV * 0.25;
    vSceneUV = world.xy * uSceneRectMapping.xy - uSceneRectMapping.zw;
    vAlpha = uAlphas[gl_InstanceID];
    gl_Position = uViewProjectionMatrix * world;
}

@frag
uniform sampler2D uTexture;                // the system's atlas, coverage in red
uniform sampler2D uSceneOcclusionTexture;  // grey in red over the scene rectangle
uniform vec3 uColor;                       // in full light
uniform vec3 uColorOccluded;               // in the scene's shade

in vec2 vUV;
in vec2 vSceneUV;
in float vAlpha;

void main()
{
    float coverage = texture(uTexture, vUV).r;
    float light = texture(uSceneOcclusionTexture, vSceneUV).r;
    KESTEL_SET_FRAGCOLOR(vec4(mix(uColorOccluded, uColor, light), coverage * vAlpha));
}
