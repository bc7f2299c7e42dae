#pragma once
// The update and render functions of the four particle systems, for their makers
// (particle_system.cpp) and their tests. Worker thread.

#include <cstdint>
#include <span>

#include "game_src/renderers/particles/particle_system.h"

namespace game::ns_particles::detail {

enum class ETrailLook : std::uint8_t { Player, NPC, Pebbles };

// The player's trail keeps what it measured last update: the previous record's centre and ankle height.
struct player_trail_memory_t {
    math::Vec3<float> centre;
    float ankle_z = 0.0f;
    float ground_z = 0.0f;
    bool valid = false;
};

void UpdatePlayerTrail(SessionInfo const& info, ParticleSystem& system, std::uint64_t& random_cursor,
                       player_trail_memory_t& memory);
void UpdateNPCTrail(SessionInfo const& info, Entity const* entity, ParticleSystem& system,
                    std::uint64_t& random_cursor);
void UpdateChimneySmoke(SessionInfo const& info, math::Vec3<float> chimney, ParticleSystem& system,
                        std::uint64_t& random_cursor);
void UpdatePebbleTrail(SessionInfo const& info, Entity const* entity, ParticleSystem& system,
                       std::uint64_t& random_cursor);

void RenderTrail(ETrailLook look, std::span<TrailSample const> particles, SessionInfo const& info,
                 std::span<render_particle_t> out);
void RenderSmoke(std::span<TrailSample const> particles, SessionInfo const& info, std::span<render_particle_t> out);

}  // namespace game::ns_particles::detail
