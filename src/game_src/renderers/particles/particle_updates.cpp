// The update functions of the four particle systems: what each emits and when its particles expire.

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <numbers>
#include <utility>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/npc/npc_data.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/particles/detail/particle_functions.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "math_src/direction.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game::ns_particles::detail {
namespace {

using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;

// World up is +z. FromAngles measures its pitch from this axis, and the lifted directions below
// lean toward it.
constexpr V3 kUp{0.0f, 0.0f, 1.0f};
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
constexpr std::size_t kBurst = 5;  // particles of one spray emission

// The next N values of the random float table after the cursor; the cursor moves past them.
template <std::size_t N>
std::array<float, N> NextRandoms(std::uint64_t& cursor) {
    std::array<float, N> values{};
    // The cursor names the last value already used, so reading starts one past it. From cursor 10
    // with N = 4 the indices are 11 to 14 and the cursor ends at 14. The order and number of draws
    // decide what every later draw returns.
    for (std::size_t i = 0; i < N; ++i)
        values[i] = RandomFloatAt(cursor + 1 + i);
    cursor += N;
    return values;
}

// Two random unit vectors at the scrambles of the next two cursor values.
std::pair<V3, V3> NextRandomUnitVectors(std::uint64_t& cursor) {
    auto const at = [&](std::uint64_t k) {
        // The scramble spreads neighbouring counters apart before the table lookup, and the cast
        // keeps only its low 32 bits.
        return RandomUnitVectorFromTable(static_cast<std::uint32_t>(ScrambleCounter(k)));
    };
    std::pair<V3, V3> const u{at(cursor + 1), at(cursor + 2)};
    cursor += 2;
    return u;
}

// Packs a velocity as unit direction in x, y, z and length in w, the layout that vel_a and vel_b
// of an emission expect.
V4 DirLen(V3 const& v) {
    auto const [d, length] = math::NormalizeWithLength(v);
    return {d.x, d.y, d.z, length};
}

V4 WithLength(V4 v, float length) {
    v.w = length;
    return v;
}

// Blends linearly toward the unit up vector without renormalising, so the length changes too.
// DirLen afterwards splits the result into direction and speed.
V3 TowardUp(V3 const& v, float f) {
    return v + (kUp - v) * f;
}

V3 ToFloat(math::Vec3<double> const& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

V3 Lerp(V3 const& a, V3 const& b, float f) {
    return a + (b - a) * f;
}

// (pitch from +z, yaw from +x toward +y, length).
V4 FromAngles(float pitch, float yaw, float length) {
    // Pitch 0 points straight up and 90 degrees is level, so subtracting from the pitch of a level
    // direction raises it. The length only lands in w and does not scale x, y, z.
    return {std::sin(pitch) * std::cos(yaw), std::sin(pitch) * std::sin(yaw), std::cos(pitch), length};
}

// Sets has_last along with the position, so from then on TrailPush measures distance instead of
// treating the push as the emitter's first.
void Store(ParticleSystem& system, V3 const& position) {
    system.last_emit = {.last_position = position, .has_last = 1};
}

// What the player update measures of one frame.
struct player_frame_t {
    V3 centre, previous_centre;
    float ankle_z = 0.0f, previous_ankle_z = 0.0f;
    float ground_z = 0.0f, previous_ground_z = 0.0f;
    std::uint8_t material = 0;
    bool grounded = false;
    bool water = false;
    std::array<V3, 4> ski;  // left tail, left tip, right tail, right tip
    V4 side_a, side_b;      // the body's side axes pulled a third toward their mean
    float ratio = 0.0f;
    V3 velocity_dir;  // unit, or zero at rest
    V3 forward;
    float kmh = 0.0f;
    float impact = 0.0f;
    float takeoff = 0.0f;
};

float AnkleHeight(PlayerState const& player) {
    PostureState const& posture = player.posture_;
    // The body is held in two forms, and which one is read depends on whether the player is
    // tumbling. SkiPoints makes the same choice.
    return static_cast<float>(player.motion_.tumbling_ ? posture.tumbling_nodes_[4].position.z
                                                       : posture.segments_[9].start_.z);
}

std::array<V3, 4> SkiPoints(PlayerState const& player) {
    PostureState const& posture = player.posture_;
    if (player.motion_.tumbling_) {
        auto const node = [&](int i) { return ToFloat(posture.tumbling_nodes_[i].position); };
        // The nodes are listed out of index order to give the tail, tip, tail, tip order that the
        // callers index by.
        return {node(2), node(0), node(3), node(1)};
    }
    return {ToFloat(posture.segments_[0].start_), ToFloat(posture.segments_[0].end_),
            ToFloat(posture.segments_[1].start_), ToFloat(posture.segments_[1].end_)};
}

// Gathers this frame's measurements and compares them with the previous frame's memory, so it has
// to run before that memory is overwritten. It dereferences the material grid without a test;
// UpdatePlayerTrail checks it first.
player_frame_t MeasurePlayer(SessionInfo const& info, player_trail_memory_t const& memory) {
    PlayerState const& player = info.players_[0];
    PlayerMotion const& m = player.motion_;
    SceneProxy const& scene = info.scene_proxy_;
    auto const ground = [&](V3 const& p) {
        return ns_scene::SampleHeight(scene.heights(), *scene.material_grid_, scene.world_min_, scene.world_max_,
                                      {p.x, p.y});
    };
    player_frame_t f;
    f.centre = GetPlayerCenterPosition(player);
    f.ankle_z = AnkleHeight(player);
    f.ground_z = ground(f.centre);
    // Without valid memory the previous values equal the current ones. Speed is then 0 and no
    // landing can be detected, instead of both being measured against a meaningless position.
    f.previous_centre = memory.valid ? memory.centre : f.centre;
    f.previous_ankle_z = memory.valid ? memory.ankle_z : f.ankle_z;
    f.previous_ground_z = ground(f.previous_centre);
    f.material = ns_scene::SampleMaterialIdx(*scene.material_grid_, scene.world_min_, scene.world_max_,
                                             {f.centre.x, f.centre.y});
    f.grounded = IsGrounded(m);
    // Water counts only while the player is grounded.
    f.water = f.grounded && m.surface_.kind == kSurfaceWater;
    f.ski = SkiPoints(player);

    V4 const a = player.posture_.body_axes_[2];
    V4 const b = player.posture_.body_axes_[3];
    V4 mean = math::add_dir_len(a, b);
    // add_dir_len sums the two axes, so halving the length turns the sum into their mean.
    mean.w *= 0.5f;
    f.side_a = math::lerp_dir_len(a, mean, 0.33f);
    f.side_b = math::lerp_dir_len(b, mean, 0.33f);

    f.ratio = SpeedFraction(m);
    V3 const v = m.velocity_dir_ * m.speed_;
    // Dividing by the length of a near-zero velocity would give infinities or NaN, so a player at
    // rest gets the zero vector.
    f.velocity_dir = math::length_sq(v) <= math::zero_length_sq ? V3{} : v / math::length(v);
    f.forward = FacingDirection(m);
    // Speed comes from the distance the centre really moved, not from the motion state. Moving
    // 0.25 m in a 0.02 s step is 12.5 m/s, or 45 km/h. A zero step gives 0 instead of a division
    // by zero.
    f.kmh = info.step_ > 0.0f ? math::length(f.centre - f.previous_centre) / info.step_ * 3.6f : 0.0f;

    float const now = info.time_;
    EventHistory const& history = info.event_history_;
    // The landing's strength fades linearly to nothing over 0.4 s: 0.1 s after touching down, 75
    // percent is left.
    if (GameEvent const* landed = history.Newest(EEvent::Landed))
        f.impact = LandingStrength(*landed) * std::clamp(1.0f - (now - landed->time) / 0.4f, 0.0f, 1.0f);
    // Starts at 1 on take-off and reaches 0 after half a second, for example 0.6 at 0.2 s. While
    // it is above 0, UpdatePlayerTrail does not treat height above the ground as a reason to stop.
    if (auto const takeoff = history.LastTime(EEvent::TakeOff))
        f.takeoff = std::clamp(1.0f - 2.0f * (now - *takeoff), 0.0f, 1.0f);
    return f;
}

// A spray cone around the rider's forward direction, slightly lifted.
std::pair<V4, V4> SprayDirections(V3 const& forward, std::uint64_t& cursor) {
    // For a level forward direction this lifts the axis by about 3 degrees, a pitch near 87
    // degrees.
    V3 const d = NormalizeOrDefault(forward * 0.95f + V3{0.0f, 0.0f, 0.05f});
    float const horizontal = std::hypot(d.x, d.y);
    // asin covers only the half turn where x is positive, so a negative x is mirrored through pi.
    // A level part of (-0.6, 0.8) gives about 53 degrees and then 127. A vertical direction has no
    // yaw and takes 0.
    float yaw = horizontal > 0.0f ? std::asin(std::clamp(d.y / horizontal, -1.0f, 1.0f)) : 0.0f;
    if (d.x < 0.0f)
        yaw = std::numbers::pi_v<float> - yaw;
    // Rounding can push a unit component slightly past 1, where acos returns NaN; the clamp
    // prevents that.
    float const pitch = std::acos(std::clamp(d.z, -1.0f, 1.0f));
    auto const r = NextRandoms<4>(cursor);
    // A random value of 0 raises the direction by 10 degrees and a value of 1 by 5, while yaw
    // swings from -10 to +10 degrees. The two results have speeds 4 and 6, and TrailAppend picks
    // velocities between them.
    return {FromAngles(pitch + 5.0f * kDegree * r[0] - 10.0f * kDegree, yaw + 20.0f * kDegree * r[1] - 10.0f * kDegree,
                       4.0f),
            FromAngles(pitch + 5.0f * kDegree * r[2] - 10.0f * kDegree, yaw + 20.0f * kDegree * r[3] - 10.0f * kDegree,
                       6.0f)};
}

// Keeps a size range positive when a small emit size would take it to zero or below. An emit size
// of 0 makes the spray range -0.125 to 0.125, which becomes 0.01 to 0.125.
math::Vec2<float> AtLeastHundredth(float lo, float hi) {
    return {std::max(lo, 0.01f), std::max(hi, 0.01f)};
}

}  // namespace

// Measures the frame, decides which kinds of emission apply, appends them in a fixed order and
// finally trims. The branches share one random cursor and one last emission position, so
// reordering them changes both the random values and how far each push believes the player has
// moved.
void UpdatePlayerTrail(SessionInfo const& info, ParticleSystem& system, std::uint64_t& random_cursor,
                       player_trail_memory_t& memory) {
    SceneProxy const& scene = info.scene_proxy_;
    // MeasurePlayer samples the height map and material grid, so both must exist and hold data.
    // Returning here leaves the particles, the memory and the cursor as they were.
    if (scene.editor_scene_ == nullptr || scene.material_grid_ == nullptr || scene.heights().empty() ||
        scene.material_grid_->empty())
        return;
    PlayerState const& player = info.players_[0];
    PlayerMotion const& m = player.motion_;
    float const now = info.time_;
    player_frame_t const f = MeasurePlayer(info, memory);
    // Saved even in frames that emit nothing, so the next landing test and speed always compare
    // two consecutive measurements.
    memory = {.centre = f.centre, .ankle_z = f.ankle_z, .ground_z = f.ground_z, .valid = true};

    // Drawn before it is known whether anything will be emitted, so the cursor moves by two even
    // in an idle frame.
    auto const t = NextRandoms<2>(random_cursor);
    float const k = m.riding_switch_ == 1 ? 0.6f : 0.1f;
    // Picks one point on each ski, measured from tail to tip. A random value of 0.5 gives 25
    // percent of the way normally and 75 percent when riding_switch_ is 1, which moves the
    // emission toward the tips.
    math::Line3<float> const feet{Lerp(f.ski[0], f.ski[1], 0.3f * t[0] + k), Lerp(f.ski[2], f.ski[3], 0.3f * t[1] + k)};
    // Runs diagonally from the left tail to the right tip, so samples spread along it cover the
    // area of both skis.
    math::Line3<float> const skis{f.ski[0], f.ski[3]};
    // Saturates at a turn rate of 4 in either direction.
    float const turn = std::min(std::fabs(m.turn_rate_) * 0.25f, 1.0f);
    trail_curves_t const& curves = PlayerTrailCurves();
    float const emit_size = PlayerEmitSize(f.ratio, curves);
    float const trail_size = PlayerTrailSize(
        {.takeoff = f.takeoff, .turn = turn, .ratio = f.ratio, .impact = f.impact, .material = f.material}, curves);

    // Stops the landing, path and spray emissions when the player is slow, on a lift, on a
    // material above 199, or at least half a metre above the ground with the take-off fade over.
    bool const idle = f.kmh < 30.0f || info.event_history_.ActiveLiftRidePayload() != nullptr || f.material > 199 ||
                      (f.ankle_z >= f.ground_z + 0.5f && f.takeoff == 0.0f);
    bool landing = false;
    bool path = false;
    bool spray = false;
    if (!idle) {
        // A landing is a crossing: the ankle was at least 0.5 m above the ground in the previous
        // frame and is below that now. Going from 0.7 m to 0.3 m counts, while staying at 0.3 m
        // does not, so it fires once per touchdown.
        landing = f.ratio >= 0.05f && f.previous_ankle_z >= f.previous_ground_z + 0.5f && f.ankle_z < f.ground_z + 0.5f;
        // Moves the last emission point to where this frame began. Otherwise the next push would
        // measure from the last sample before the jump.
        if (landing)
            Store(system, f.previous_centre);
        path = landing || f.ratio >= 0.05f;
        spray = path && f.grounded && m.surface_.kind != kSurfaceRail && IsActive(player.controls_[EControl::Brake]) &&
                f.ratio > 0.3f;
    }

    // The burst of a landing or a fall: the velocity, lifted a little.
    auto const burst = [&](math::Vec2<float> size, math::Vec2<float> alpha) {
        // The two ends are 10 and 15 m/s along the velocity, each moved 2.5 percent toward up. A
        // level (10, 0, 0) becomes (9.75, 0, 0.025). This appends directly and leaves last_emit
        // alone, so it does not affect the spacing of the pushes.
        TrailAppend(kBurst,
                    {.segment = skis,
                     .vel_a = DirLen(TowardUp(f.velocity_dir * 10.0f, 0.025f)),
                     .vel_b = DirLen(TowardUp(f.velocity_dir * 15.0f, 0.025f)),
                     .value_b_range = size,
                     .value_a_range = alpha},
                    system.particles, now, random_cursor);
    };

    // SprayDirections advances the cursor by four, and only in frames that spray.
    if (spray) {
        auto const [d1, d2] = SprayDirections(f.forward, random_cursor);
        TrailAppend(kBurst,
                    {.segment = feet,
                     .vel_a = d1,
                     .vel_b = d2,
                     .value_b_range = AtLeastHundredth(1.5f * emit_size - 0.125f, 1.5f * emit_size + 0.125f),
                     .value_a_range = {0.4f, 0.4f}},
                    system.particles, now, random_cursor);
    }
    // Depends on the water flag alone and not on idle, so a slow player on water still splashes.
    if (f.water) {
        V4 const splash = DirLen(f.forward * 0.875f + V3{0.0f, 0.0f, 0.125f});
        TrailAppend(kBurst,
                    {.segment = feet,
                     .vel_a = splash,
                     .vel_b = splash,
                     .value_b_range = AtLeastHundredth(0.5f * emit_size - 0.1f, 0.5f * emit_size + 0.1f),
                     .value_a_range = {1.0f, 1.0f}},
                    system.particles, now, random_cursor);
    }
    if (landing && f.kmh > 40.0f)
        burst({1.0f, 1.5f}, {0.2f, 0.2f});
    // Runs before the ordinary path push and stores the current centre. That later push then finds
    // a distance of 0, below its spacing, and adds nothing, so on this material these samples take
    // the place of the ordinary ones.
    if (f.material == 101 && path) {
        auto const [u1, u2] = NextRandomUnitVectors(random_cursor);
        trail_emission_t const e{.segment = skis,
                                 .vel_a = DirLen(TowardUp(u1, 0.9f)),
                                 .vel_b = DirLen(TowardUp(u2, 0.9f)),
                                 .value_b_range = {1.0f, 2.0f},
                                 .value_a_range = {0.9f, 1.0f}};
        Store(system, TrailPush(system.last_emit, f.centre, e, system.particles, info.step_, now, random_cursor));
    }
    // Unlike the landing burst this has no crossing test, so it repeats in every frame in which
    // the conditions hold.
    if (path && info.event_history_.CrashTimeIfActive() && f.ankle_z < f.ground_z + 0.5f && f.material < 200 &&
        f.ratio > 0.2f)
        burst({2.0f, 3.0f}, {0.25f, 0.33f});
    if (path) {
        float const a = math::remap_clamped(f.kmh, 5.0f, 20.0f, 0.0f, 1.0f);
        trail_emission_t const e{.segment = feet,
                                 .vel_a = WithLength(f.side_a, f.side_a.w * 10.0f),
                                 .vel_b = WithLength(f.side_b, f.side_b.w * 10.0f),
                                 .value_b_range = {trail_size, 1.1f * trail_size},
                                 .value_a_range = {a, a}};
        // The frame step in seconds serves as the spacing in metres. At 10 m/s and 0.02 s the
        // player moves 0.2 m, ten spacings, which TrailPush limits to two samples. The count
        // therefore stays at two per frame over a wide range of speeds.
        Store(system, TrailPush(system.last_emit, f.centre, e, system.particles, info.step_, now, random_cursor));
    }
    // Runs in idle frames too, so the trail keeps expiring after emission stops.
    TrimTrailBefore(system.particles, 1.0f, now);
    system.color = f.water ? V3{0.6f, 0.6f, 1.0f} : V3{1.0f, 1.0f, 1.0f};
}

// Leaves a trail behind the listed kinds of character, with size and opacity growing with speed.
// Its early returns also skip the trimming, so the existing samples stay until a later call gets
// through.
void UpdateNPCTrail(SessionInfo const& info, Entity const* entity, ParticleSystem& system,
                    std::uint64_t& random_cursor) {
    if (entity == nullptr)
        return;
    switch (entity->subtype_) {
        case EGameItemSub::NPC_Kid:
        case EGameItemSub::NPC_Skier0:
        case EGameItemSub::NPC_Skier1:
        case EGameItemSub::NPC_Sledge0:
        case EGameItemSub::NPC_Snowboarder0:
        case EGameItemSub::NPC_SnowGroomer0:
        case EGameItemSub::NPC_SnowGroomer1:
        case EGameItemSub::NPC_SnowScooter0:
            break;
        default:
            return;
    }
    // The cast yields null both for an entity without data and for data of another type, so the
    // single test below covers both.
    auto const* npc = dynamic_cast<ns_entitydata::NPCData const*>(entity->data_.get());
    if (npc == nullptr || npc->state_.state_ == 11 || npc->state_.state_ == 12)
        return;
    constexpr float kWalkingPace = 1.388889f;  // 5 km/h in m/s
    constexpr float kSpan = 2.7777781f;        // 10 km/h in m/s
    float const speed = npc->motion_.w;
    // The absolute value makes a negative speed count like a positive one for size and opacity,
    // while the travel vector keeps the sign.
    float const s = std::fabs(speed) - kWalkingPace;
    // Size and opacity rise together: 0.5 and 0.2 up to 5 km/h, 1.0 and 0.4 at 10 km/h, and 1.5
    // and 0.6 from 15 km/h on.
    float const h = std::clamp(s / kSpan + 0.5f, 0.5f, 1.5f);
    float const c = std::clamp(s * 0.4f / kSpan + 0.2f, 0.2f, 0.6f);
    V4 const travel = FromAngles(npc->polar_, npc->heading_, 0.5f * speed);
    // Start and end coincide, so every sample is born exactly at the character's position.
    trail_emission_t const e{.segment = {npc->position_, npc->position_},
                             .vel_a = travel,
                             .vel_b = travel,
                             .value_b_range = {h, 1.1f * h},
                             .value_a_range = {c, 0.9f * c}};
    // With half a metre of spacing, moving 0.4 m adds nothing, 0.6 m adds one sample and 0.8 m
    // adds two. When nothing is added the old position comes back and is stored again, so short
    // steps accumulate.
    Store(system, TrailPush(system.last_emit, npc->position_, e, system.particles, 0.5f, info.time_, random_cursor));
    TrimTrailBefore(system.particles, 1.0f, info.time_);
}

// Emits by elapsed time rather than distance, because the source does not move.
void UpdateChimneySmoke(SessionInfo const& info, math::Vec3<float> chimney, ParticleSystem& system,
                        std::uint64_t& random_cursor) {
    // Read once, on the first call, and shared by every chimney from then on.
    static V3 const offset = misc::live_file::get_vec3("particles.chimney.start_offset", {});
    // Drawn on every call, so the cursor advances by two even when no puff is due.
    auto const [u1, u2] = NextRandomUnitVectors(random_cursor);
    V3 const base = chimney + offset;
    float const now = info.time_;
    // At most one particle per call and no catching up: after a gap of 0.35 s a single one is
    // added. With the 8 s lifetime below, a chimney holds about 80 particles.
    if (now - system.last_emit_time >= 0.1f) {
        TrailAppend(1,
                    {.segment = {base + u1 * 0.3f, base + u2 * 0.3f},
                     .vel_a = {0.0f, 0.0f, 1.0f, 1.0f},
                     .vel_b = {0.0f, 0.0f, 1.0f, 1.0f},
                     .value_b_range = {0.9f, 1.1f},
                     .value_a_range = {0.9f, 1.0f}},
                    system.particles, now, random_cursor);
        system.last_emit_time = now;
    }
    TrimTrailBefore(system.particles, 8.0f, now);
}

// Drops motionless samples along the path of the entity's box centre, one or two per push once it
// has moved 0.25 m.
void UpdatePebbleTrail(SessionInfo const& info, Entity const* entity, ParticleSystem& system,
                       std::uint64_t& random_cursor) {
    if (entity == nullptr)
        return;
    V3 const p = entity->box_.centre;
    trail_emission_t const e{.segment = {p, p},
                             .vel_a = {0.0f, 1.0f, 0.0f, 0.0f},
                             .vel_b = {0.0f, 1.0f, 0.0f, 0.0f},
                             .value_b_range = {0.33f, 0.33f},
                             .value_a_range = {1.0f, 1.0f}};
    Store(system, TrailPush(system.last_emit, p, e, system.particles, 0.25f, info.time_, random_cursor));
    // An entity at rest adds nothing, so its trail is empty soon after one second.
    TrimTrailBefore(system.particles, 1.0f, info.time_);
}

}  // namespace game::ns_particles::detail
