/*
 * Builds the particle systems by pairing an update lambda with a render lambda and then setting
 * the look that the renderer groups and scales by. The lambdas bind what a system needs beyond the
 * common signature, such as a chimney's position or the player's trail memory, and forward to the
 * functions in detail. The remaining functions are stateless rules for atlas frames, envelopes and
 * trail sizes, fed by tuning curves that are read once.
 */
#include "game_src/renderers/particles/particle_system.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "game_src/loading/load_textures.h"
#include "game_src/renderers/particles/detail/particle_functions.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game::ns_particles {
namespace {

// An unknown name gives 0, which is also the index of the first name, so callers cannot tell the
// two apart.
std::uint64_t GameTextureIndex(std::string_view name) {
    auto const names = ns_loaders::GameTextureNames();
    auto const it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? 0 : static_cast<std::uint64_t>(it - names.begin());
}

// Colour, texture index and unlit mix form the key by which FindParticleGroup merges systems; the
// alpha scale is applied per particle and may differ within a group.
ParticleSystem Styled(ParticleSystem system, math::Vec3<float> color, math::Vec2<float> alpha_scale,
                      std::string_view texture, float unlit_mix) {
    system.color = color;
    system.alpha_scale = alpha_scale;
    system.texture_index = GameTextureIndex(texture);
    system.unlit_mix = unlit_mix;
    return system;
}

ParticleSystem::render_fn_t TrailRenderer(detail::ETrailLook look) {
    return [look](std::span<TrailSample const> particles, SessionInfo const& info, std::span<render_particle_t> out) {
        detail::RenderTrail(look, particles, info, out);
    };
}

}  // namespace

ParticleSystem::ParticleSystem(update_fn_t update, render_fn_t render)
    : update_fn(std::move(update)), render_fn(std::move(render)) {}

ParticleSystem MakeParticleSystem_Player() {
    static math::Vec3<float> const color = misc::live_file::get_vec3("particles.player_trail.color", {});
    // Each system (a copy carries its own) remembers the previous update's player record.
    auto memory = std::make_shared<detail::player_trail_memory_t>();
    // std::function needs a copyable callable, hence the shared pointer. Each call of this maker
    // creates a new record, while copies of one update function point to the same one. The
    // followed entity is ignored here.
    ParticleSystem system(
        [memory](SessionInfo const& info, Entity const*, ParticleSystem& self, std::uint64_t& cursor) {
            detail::UpdatePlayerTrail(info, self, cursor, *memory);
        },
        TrailRenderer(detail::ETrailLook::Player));
    return Styled(std::move(system), color, {0.27f, 0.3f}, "avalanche5_anim16f_r", 0.0f);
}

ParticleSystem MakeParticleSystem_NPC() {
    // Read on the first call and reused, so all systems from this maker have the same colour and
    // fall into one draw group.
    static math::Vec3<float> const color = misc::live_file::get_vec3("particles.npc.color", {});
    ParticleSystem system(
        [](SessionInfo const& info, Entity const* entity, ParticleSystem& self, std::uint64_t& cursor) {
            detail::UpdateNPCTrail(info, entity, self, cursor);
        },
        TrailRenderer(detail::ETrailLook::NPC));
    // The texture is the player trail's, but the unlit mix of 0.1 against 0 keeps the two in
    // separate groups.
    return Styled(std::move(system), color, {0.3f, 0.3f}, "avalanche5_anim16f_r", 0.1f);
}

ParticleSystem MakeParticleSystem_Chimney(math::Vec3<float> position) {
    static math::Vec3<float> const color = misc::live_file::get_vec3("particles.chimney.color", {});
    // The position is captured by value and is no part of the draw key, so the smoke of all
    // chimneys shares one group.
    ParticleSystem system(
        [position](SessionInfo const& info, Entity const*, ParticleSystem& self, std::uint64_t& cursor) {
            detail::UpdateChimneySmoke(info, position, self, cursor);
        },
        [](std::span<TrailSample const> particles, SessionInfo const& info, std::span<render_particle_t> out) {
            detail::RenderSmoke(particles, info, out);
        });
    return Styled(std::move(system), color, {0.3f, 0.4f}, "avalanche0_anim16f_r", 1.0f);
}

ParticleSystem MakeParticleSystem_Pebbles() {
    static math::Vec3<float> const color = misc::live_file::get_vec3("particles.player_trail_pebbles.color", {});
    ParticleSystem system(
        [](SessionInfo const& info, Entity const* entity, ParticleSystem& self, std::uint64_t& cursor) {
            detail::UpdatePebbleTrail(info, entity, self, cursor);
        },
        TrailRenderer(detail::ETrailLook::Pebbles));
    return Styled(std::move(system), color, {0.4f, 0.4f}, "new_particles_texture1_anim16f_r", 0.0f);
}

// The integer division picks the row: frame 6 gives (0.5, 0.25). Frames above 15 would fall
// outside the atlas, so callers limit the frame first.
math::Vec2<float> AtlasFrameOffset(std::uint32_t frame) {
    return {0.25f * static_cast<float>(frame % 4), 0.25f * static_cast<float>(frame / 4)};
}

// With a peak of (0, 4, 1, 2), age 0.5 gives 0.5, age 2 gives 1, age 3 gives 0.5 and anything past
// 4 gives 0. The rise is tested first, so it wins where the two ramps overlap.
float SmokeEnvelope(float age, math::Vec4<float> peak) {
    float const x = peak.x, y = peak.y, z = peak.z, w = peak.w;
    if (age < x + z)
        return math::remap_clamped(age, x, x + z, 0.0f, 1.0f);
    if (age > y - w)
        return math::remap_clamped(age, y - w, y, 1.0f, 0.0f);
    return 1.0f;
}

float TrailMaterialFactor(std::uint8_t material) {
    switch (material) {
        case 100:
        case 107:
            return 2.0f;
        case 101:
            return 4.0f;
        case 102:
        case 103:
            return 1.5f;
        // Removes only the turn's spray; PlayerTrailSize still adds the landing's share on this
        // material.
        case 202:
            return 0.0f;
        case 204:
        case 206:
            return 0.5f;
        default:
            return 1.0f;
    }
}

trail_curves_t const& PlayerTrailCurves() {
    static trail_curves_t const curves{
        .emit_size = misc::live_file::get_vec4("particles.player_trail.emit_size", {}),
        .vel_power = misc::live_file::get_vec4("particles.player_trail.vel_power", {}),
        .impact = misc::live_file::get_vec2("particles.player_trail.player_impact", {}),
        .flying = misc::live_file::get_vec2("particles.player_trail.player_flying_trail", {})};
    return curves;
}

// Ratios outside x..y hold the nearer end's size, z below and w above.
float PlayerEmitSize(float ratio, trail_curves_t const& curves) {
    math::Vec4<float> const s = curves.emit_size;
    return math::remap_clamped(ratio, s.x, s.y, s.z, s.w);
}

float PlayerTrailSize(trail_size_input_t const& in, trail_curves_t const& curves) {
    float size = 0.0f;
    // Any remaining take-off value replaces the ground terms entirely, so turn, material and
    // impact count only once it has reached 0.
    if (in.takeoff > 0.0f) {
        size = math::remap_clamped(in.takeoff, 0.0f, 1.0f, curves.flying.x, curves.flying.y);
    } else {
        math::Vec4<float> const v = curves.vel_power;
        float const vp = math::remap_clamped(in.ratio, v.x, v.y, v.z, v.w);
        // An impact of 0.2 lies halfway between the two configured sizes; above 0.4 it adds no
        // more.
        float const ip = math::remap_clamped(in.impact, 0.0f, 0.4f, curves.impact.x, curves.impact.y);
        // The landing term is added outside the product, so it shows even without a turn. With
        // material 101, turn 0.5, vp 0.2 and ip 0.1, the size is 4 * 0.5 * 5 * 0.2 * 0.3 + 0.1 =
        // 0.7.
        size = TrailMaterialFactor(in.material) * in.turn * 5.0f * vp * 0.3f + ip;
    }
    return std::clamp(size, 0.0f, 2.0f);
}

}  // namespace game::ns_particles
