#pragma once
// A particle system: a trail of particles (trail_samples.h) with the two functions that give it life.
// The update function emits new particles and drops expired ones (the world update calls it for the
// proxies near the view); the render function turns the particles into drawable ones for the current
// time (the particle renderer calls it every frame). Particles are never stepped: each keeps its birth
// state and everything it shows is a closed-form function of its age.
//
//   game::ns_particles::ParticleSystem smoke = game::ns_particles::MakeParticleSystem_Chimney(top);
//   smoke.update_fn(info, nullptr, smoke, cursor);              // world update, worker thread
//   std::vector<render_particle_t> out(smoke.particles.size());
//   smoke.render_fn(smoke.particles, info, out);                // render-data job, worker thread
//
// Of a particle, `value_a` is its opacity factor and `value_b` its size factor, both chosen at
// emission. Both functions run on the worker thread (the update and the render-data job never
// overlap) and only there advance the session's random cursor.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "game_src/renderers/particles/trail_samples.h"
#include "math_src/vec.h"

namespace game {
struct Entity;
struct SessionInfo;
}  // namespace game

namespace game::ns_particles {

// One particle as drawn this frame.
struct render_particle_t {
    math::Vec3<float> pos;         // metres
    math::Vec3<float> offset_pos;  // pos moved against the sun: the quad that lights the far side
    math::Vec2<float> frame_uv;    // offset of the particle's frame in the 4 x 4 atlas
    float alpha = 0.0f;
    float size = 0.0f;   // edge length of the drawn quad, metres
    float light = 0.0f;  // 0 in the terrain's shade .. 1 in full light
};

struct ParticleSystem {
    // (the frame, the entity the system follows or null, the system, the session's random cursor).
    using update_fn_t = std::function<void(SessionInfo const&, Entity const*, ParticleSystem&, std::uint64_t&)>;
    // (the particles, the frame, one output per particle to overwrite in order).
    using render_fn_t =
        std::function<void(std::span<TrailSample const>, SessionInfo const&, std::span<render_particle_t>)>;

    ParticleSystem(update_fn_t update, render_fn_t render);

    std::vector<TrailSample> particles;  // in birth order
    TrailEmitter last_emit;              // where a moving emitter last emitted
    float last_emit_time = 0.0f;         // game seconds (chimney smoke)
    math::Vec3<float> color{1.0f, 1.0f, 1.0f};
    // Index of the texture's name among the game textures (GameTextureNames), 0 when absent.
    std::uint64_t texture_index = 0;
    // Opacity factors of the quad at `pos` (x) and of the one at `offset_pos` (y).
    math::Vec2<float> alpha_scale{1.0f, 1.0f};
    // How far the drawn colour goes from scene-lit (0) toward `color` (1).
    float unlit_mix = 0.0f;
    update_fn_t update_fn;
    render_fn_t render_fn;
};

// The snow spray and trail behind the player.
ParticleSystem MakeParticleSystem_Player();
// The trail behind a moving non-player character.
ParticleSystem MakeParticleSystem_NPC();
// Smoke rising from a chimney at `position`.
ParticleSystem MakeParticleSystem_Chimney(math::Vec3<float> position);
// The trail of a rolling snow pebble.
ParticleSystem MakeParticleSystem_Pebbles();

// --- The rules the systems share, each testable alone.

// Offset of frame i (0..15) of a 4 x 4 atlas: (0.25 (i mod 4), 0.25 (i div 4)).
math::Vec2<float> AtlasFrameOffset(std::uint32_t frame);

// The smoke envelope of an age over a peak (x, y, z, w): rising over z seconds from x, falling over the
// w seconds before y, 1 between, clamped to [0, 1]. A zero z or w is a step instead of a division by
// zero (an absent key gives all zeros).
float SmokeEnvelope(float age, math::Vec4<float> peak);

// How the player's trail grows, from what the update measured.
struct trail_size_input_t {
    float takeoff = 0.0f;    // 1 at the take-off, 0 half a second later
    float turn = 0.0f;       // 0..1
    float ratio = 0.0f;      // speed over the effective top speed, 0..1
    float impact = 0.0f;     // fading landing impact
    std::uint8_t material = 0;
};
// The tuning curves of the player's trail, as the configuration holds them.
struct trail_curves_t {
    math::Vec4<float> emit_size;   // speed ratio x0, x1 onto size y0, y1
    math::Vec4<float> vel_power;   // speed ratio a0, a1 onto b0, b1
    math::Vec2<float> impact;      // size at no impact and at an impact of 0.4
    math::Vec2<float> flying;      // size half a second after a take-off and at the take-off
};
// Read from the configuration on the first call, kept for the run.
trail_curves_t const& PlayerTrailCurves();
// Just after a take-off the flying trail; else the turn's spray by material and speed plus the
// landing's, clamped to [0, 2] metres. Remaps over empty ranges are steps, never divisions by zero
// (absent keys give all zeros).
float PlayerTrailSize(trail_size_input_t const& in, trail_curves_t const& curves);
// The spray and water particle size from the speed ratio.
float PlayerEmitSize(float ratio, trail_curves_t const& curves);
// How much more a material throws up than plain snow: 0 for materials that throw nothing.
float TrailMaterialFactor(std::uint8_t material);

}  // namespace game::ns_particles
