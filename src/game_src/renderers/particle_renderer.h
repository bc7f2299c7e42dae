#pragma once
// The item renderer of base type Particles. On every new scene and items change it makes the
// particle proxies (particle_proxy_data.h): one trail for each player proxy and each non-player
// character, and chimney smoke over every chimney of the scene. Every frame it runs the proxies'
// render functions and gathers their particles into draw groups of instanced quads, one group per
// texture, colour and unlit mix, which the material pass draws (particle_group.cpp).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/particles/particle_system.h"
#include "game_src/world/snow_slide_data.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace gl {
class GLVBOHolder;
}

namespace game {

namespace ns_framedata {

// The particles of the systems that share a texture, colour and unlit mix. A group whose key is the
// free marker (texture 0, colour black, unlit mix -1) is unused this frame.
struct ParticleDrawGroup {
    std::uint64_t texture_index = 0;
    math::Vec3<float> color;
    float unlit_mix = -1.0f;
    std::vector<math::Mat4> instances_a;  // quads at the particles' positions, in upload order
    std::vector<math::Mat4> instances_b;  // the same at their sun-offset positions
    std::vector<float> alphas_a;          // one per instance of A
    std::vector<float> alphas_b;          // one per instance of B
    std::vector<math::Vec2<float>> atlas;  // atlas offset per particle, shared by A and B

    bool IsFree() const { return texture_index == 0 && color == math::Vec3<float>{} && unlit_mix == -1.0f; }
    bool SameKey(ParticleDrawGroup const& other) const {
        return texture_index == other.texture_index && color == other.color && unlit_mix == other.unlit_mix;
    }
};

// The renderer's copy of a running avalanche: every list holds one entry per front point (the
// positions decide the count), so the draw can index them together.
struct AvalancheRenderRecord {
    std::vector<std::vector<ns_entitydata::avalanche_trail_sample_t>> trails;
    std::vector<math::Vec3<float>> sources;
    std::vector<math::Vec3<float>> positions;
    std::vector<ns_entitydata::avalanche_velocity_t> velocities;
    std::vector<std::optional<float>> started;  // game seconds
    std::vector<std::optional<float>> stopped;
};

struct ParticleRenderData {
    std::vector<ParticleDrawGroup> groups;  // kept across frames; only grows
    // The quad every particle is drawn with: 4 vertices (-1, 0, -1) .. (1, 0, 1) as a strip, with uv.
    std::shared_ptr<gl::GLVBOHolder const> quad;
    std::vector<ns_particles::render_particle_t> scratch;  // reused for every proxy
    std::vector<AvalancheRenderRecord> avalanches;          // the avalanches not armed, rebuilt every frame
};

}  // namespace ns_framedata

class ParticleRenderer final : public GameItemRenderer<ns_framedata::ParticleRenderData> {
public:
    ParticleRenderer();
    ~ParticleRenderer() override;
    void doLoadGL(GameItemRendererParams_Load& params) override;
    void doEdited(GameItemRendererParams_Edited& params) override;

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::ParticleRenderData& data) override;

    std::shared_ptr<gl::GLVBOHolder> quad_;  // made by doLoadGL (main thread), read by the worker after
};

// --- The rules of the frame's gathering, each testable alone.

// The draw's copy of an avalanche that has left its armed state, every list sized to its positions.
ns_framedata::AvalancheRenderRecord CopyAvalanche(ns_entitydata::AvalancheData const& avalanche);

// The group of this key: the one that has it, else the first free one (which takes it), else a new one.
ns_framedata::ParticleDrawGroup& FindParticleGroup(std::vector<ns_framedata::ParticleDrawGroup>& groups,
                                                   ns_particles::ParticleSystem const& system);

// The opacity a particle is drawn with: a quarter in the terrain's shade (light below 0.5), clamped to
// [0, 1], then smoothed (o^2 (3 - 2 o)).
float ParticleOpacity(float alpha, float light);

// The quad of a particle of edge `size` at `pos`, turned to the camera at `eye` but leaning toward the
// terrain normal `ground` (so smoke and spray lie on the slope), its up along `camera_up`.
math::Mat4 ParticleQuadMatrix(math::Vec3<float> pos, float size, math::Vec3<float> eye, math::Vec3<float> ground,
                              math::Vec3<float> camera_up);

}  // namespace game
