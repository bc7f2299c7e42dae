// The render functions of the particle systems: where each particle is, how big, how opaque and how
// lit at the frame's time, from its birth state alone.

#include <algorithm>
#include <cmath>

#include "game_src/renderers/particles/detail/particle_functions.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/session_info.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game::ns_particles::detail {
namespace {

using V3 = math::Vec3<float>;

// The terrain the particles light and clear: none before a scene is loaded, where particles are drawn
// in full light and may dip into the ground.
struct terrain_t {
    // Held by reference, so a terrain_t must not outlive the session info it was built from.
    SceneProxy const& scene;
    math::marray<unsigned char> const* occlusion = nullptr;

    // The pointer stays null when there is no scene data or the grid is empty, and Light takes
    // that as full light.
    explicit terrain_t(SessionInfo const& info) : scene(info.scene_proxy_) {
        if (info.scene_data_ != nullptr && !info.scene_data_->env_occlusion_.empty())
            occlusion = &info.scene_data_->env_occlusion_;
    }
    bool HasHeights() const { return scene.editor_scene_ != nullptr && !scene.heights().empty(); }

    // The occlusion grid's nearest cell at (x, y) over the world rectangle, 0..1; 1 without a grid.
    float Light(V3 const& p) const {
        if (occlusion == nullptr)
            return 1.0f;
        math::marray_size_t const n = occlusion->size();
        // A particle can drift beyond the world rectangle, so the cell indices are clamped to the
        // grid's edge before the lookup. A byte of 127 gives 0.498, which ParticleOpacity still
        // treats as shade, while 128 gives 0.502 and counts as lit.
        std::int32_t const i = ns_scene::NearestCell(ns_scene::WorldToGrid(p.x, scene.world_min_.x, scene.world_max_.x, n.width));
        std::int32_t const j =
            ns_scene::NearestCell(ns_scene::WorldToGrid(p.y, scene.world_min_.y, scene.world_max_.y, n.height));
        return static_cast<float>((*occlusion)(std::clamp(i, 0, n.width - 1), std::clamp(j, 0, n.height - 1))) / 255.0f;
    }

    // Raises the point to at least `clearance` above the terrain's nearest height cell.
    void Clear(V3& p, float clearance) const {
        if (!HasHeights())
            return;
        float const ground = ns_scene::SampleGroundPointNearest(scene.heights(), scene.world_min_, scene.world_max_,
                                                                {p.x, p.y})
                                 .z;
        // Only z changes, and only upward: over ground at 10 with a clearance of 0.66, a point at
        // 10.2 moves to 10.66 and one at 12 stays.
        p.z = std::max(p.z, ground + clearance);
    }
};

std::uint32_t AgeFrame(float age, float frames_per_second) {
    float const f = std::floor(age * frames_per_second);
    return f > 0.0f ? static_cast<std::uint32_t>(std::min(f, 15.0f)) : 0u;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// Computes each output afresh from the birth state and the current time, so nothing carries over
// between frames. Opacity falls linearly, from 0.8 at birth to 0.6 after a quarter second. Its
// upper bound stops a spawn time in the future from brightening the particle, and the max with 0
// keeps the clamp's bounds in order if value_a is negative.
void RenderTrail(ETrailLook look, std::span<TrailSample const> particles, SessionInfo const& info,
                 std::span<render_particle_t> out) {
    terrain_t const terrain(info);
    V3 const sun = info.scene_proxy_.sun_dir_;
    float const clearance = look == ETrailLook::Pebbles ? 0.33f : 0.66f;
    for (std::size_t i = 0; i < particles.size() && i < out.size(); ++i) {
        TrailSample const& p = particles[i];
        float const age = info.time_ - p.spawn_time;
        render_particle_t& r = out[i];
        switch (look) {
            case ETrailLook::Player:
                r.pos = p.position + p.direction * (p.speed * age);
                // Grows from a tenth of the size to all of it in the first 0.1 seconds, so a new
                // particle doesn't pop in; at 0.05 seconds the factor is 0.55.
                r.size = p.value_b * math::remap_clamped(age, 0.0f, 0.1f, 0.1f, 1.0f);
                r.frame_uv = AtlasFrameOffset(AgeFrame(age, 10.0f));
                break;
            case ETrailLook::NPC:
            case ETrailLook::Pebbles:
                // These two looks rise straight up at a fixed rate and ignore the particle's
                // direction and speed.
                r.pos = p.position + V3{0.0f, 0.0f, (look == ETrailLook::NPC ? 1.5f : 0.25f) * age};
                r.size = p.value_b;
                // The seed fixes one frame for the particle's whole life, taken from the atlas's
                // two middle rows: seed 7 gives (0.75, 0.5) and seed 6 gives (0.5, 0.25).
                r.frame_uv = {0.25f * static_cast<float>(p.seed % 4), 0.25f + 0.25f * static_cast<float>(p.seed % 2)};
                break;
        }
        // Taken before the clearing below, so each point is raised against the ground under
        // itself.
        r.offset_pos = r.pos - sun * 1.5f;
        // Fades out over one second.
        r.alpha = std::clamp(p.value_a * (1.0f - age), 0.0f, std::max(p.value_a, 0.0f));
        r.light = terrain.Light(r.pos);
        terrain.Clear(r.pos, clearance);
        terrain.Clear(r.offset_pos, clearance);
    }
}

// Unlike the trails, smoke takes its size and opacity from the age envelopes alone, ignoring
// value_a and value_b, and is not lifted clear of the ground. Both peaks are read on the first
// call and then kept.
void RenderSmoke(std::span<TrailSample const> particles, SessionInfo const& info, std::span<render_particle_t> out) {
    static math::Vec4<float> const size_peak = misc::live_file::get_vec4("particles.chimney.size_peak", {});
    static math::Vec4<float> const alpha_peak = misc::live_file::get_vec4("particles.chimney.alpha_peak", {});
    terrain_t const terrain(info);
    V3 const sun = info.scene_proxy_.sun_dir_;
    for (std::size_t i = 0; i < particles.size() && i < out.size(); ++i) {
        TrailSample const& p = particles[i];
        float const age = info.time_ - p.spawn_time;
        render_particle_t& r = out[i];
        r.pos = p.position + p.direction * (p.speed * age * 2.5f);
        // Only the sun's horizontal part is used, so both quads of a puff stay at the same height.
        r.offset_pos = r.pos - V3{sun.x, sun.y, 0.0f} * 0.5f;
        r.alpha = 0.3f * Clamp01(SmokeEnvelope(age, alpha_peak));
        r.size = 2.0f * Clamp01(SmokeEnvelope(age, size_peak));
        // The last frame is reached after 15/16 of a second and held for the rest of the puff's
        // life.
        r.frame_uv = AtlasFrameOffset(AgeFrame(age, 16.0f));
        r.light = terrain.Light(r.pos);
    }
}

}  // namespace game::ns_particles::detail
