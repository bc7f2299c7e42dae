#include "game_src/npc/npc_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <tuple>

#include "game_src/events/sound_request.h"
#include "game_src/npc/npc_data.h"
#include "game_src/npc/npc_paths.h"
#include "game_src/npc/npc_profile.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/skimarks_stamps.h"
#include "game_src/world/entity_motion.h"
#include "math_src/angle.h"
#include "math_src/bounds.h"
#include "math_src/direction.h"
#include "math_src/remap.h"
#include "math_src/segment.h"

namespace game {
namespace {

using ns_entitydata::NPCData;
using S = EGameItemSub;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

using math::kPi;
using math::kTwoPi;
constexpr float kGravityFall = 9.81f;  // m/s: a character off the ground sinks at this speed
constexpr float kLevelPolar = kPi / 2.0f;

V3 xyz(math::Vec4<float> const& v) {
    return {v.x, v.y, v.z};
}

math::Vec4<float> with_w(V3 const& v, float w) {
    return {v.x, v.y, v.z, w};
}

V3 unit_or(V3 const& v, V3 const& fallback) {
    float const len_sq = math::length_sq(v);
    return len_sq > math::zero_length_sq ? v / std::sqrt(len_sq) : fallback;
}

V2 flat(V3 const& v) {
    return {v.x, v.y};
}

bool is_idle(std::uint32_t state) {
    return state == 0 || state == 11;
}

bool is_coasting(std::uint32_t state) {
    return state == 3 || state == 12;
}

// --- Motion

// The velocity the character wants: along the new heading at the target's speed or the kind's
// cruise speed; a negative speed backs up.
dir_len_t desired_motion(NPCData const& d, NPCProfile const& profile, float heading) {
    float speed = d.own_speed_ ? d.target_speed_ : profile.cruise_speed_;
    float sign = 1.0f;
    if (speed < 0.0f) {
        sign = -1.0f;
        speed = -speed;
    }
    return {sign * std::cos(heading), sign * std::sin(heading), 0.0f, speed};
}

// Knocked over or tumbling: the push of the hit added to the motion the state began with, never
// faster than the faster of the two, fading to a stop one second after the state began.
dir_len_t coasting_motion(NPCState const& st, float now) {
    dir_len_t m = math::add_dir_len(st.imposed_motion_, st.entry_motion_);
    float const limit = std::max(std::fabs(st.imposed_motion_.w), std::fabs(st.entry_motion_.w));
    m.w = std::min(m.w, limit) * math::remap_clamped(now - st.start_time_, 0.0f, 1.0f, 1.0f, 0.0f);
    return m;
}

// Eases toward the wanted velocity, a third of the way per frame at 30 frames per second.
dir_len_t steered_motion(dir_len_t const& stored, dir_len_t const& desired, NPCProfile const& profile, float dt) {
    dir_len_t m = math::lerp_dir_len(stored, desired, std::clamp(10.0f * dt, 0.0f, 1.0f));
    m.w = std::min(m.w, profile.top_speed_);
    return m;
}

// Moves the position by the motion over the terrain: on the ground or sinking toward it.
V3 step_over_terrain(V3 p, dir_len_t const& m, SceneProxy const& terrain, float dt) {
    p.x += m.x * m.w * dt;
    p.y += m.y * m.w * dt;
    float const ground = TerrainHeight(terrain, p.x, p.y);
    p.z += m.z * m.w * dt;
    if (p.z > ground)
        p.z -= kGravityFall * dt;
    p.z = std::max(p.z, ground);
    return p;
}

// A snow slide sweeps everything near the ground along its vector, faster across steep ground.
V3 slide_with_snow(V3 p, SessionState const& state, SceneProxy const& terrain, float dt) {
    float const strength = state.snow_slide_.amount;
    float const ground = TerrainHeight(terrain, p.x, p.y);
    if (!(strength > 0.0f) || !(p.z < ground + 0.5f))
        return p;
    SnowSlideState const& slide = state.snow_slide_;
    V2 const u{slide.speed * std::cos(slide.heading), slide.speed * std::sin(slide.heading)};
    float const u_len = math::length(u);
    if (u_len == 0.0f)
        return p;
    V2 const at = flat(p);
    V2 const behind = at - u * 0.5f;
    V2 const ahead = at + u * 0.5f;
    float const dh = TerrainHeight(terrain, behind.x, behind.y) - TerrainHeight(terrain, ahead.x, ahead.y);
    float const k = strength * std::sqrt(1.0f + (dh / u_len) * (dh / u_len));
    V2 const end = at + u;
    float const rise = TerrainHeight(terrain, end.x, end.y) - ground;
    float const l = std::sqrt(u_len * u_len + rise * rise);
    V2 const v = u * (k / l);
    float const vz = k * rise / l;
    p.x += v.x * dt;
    p.y += v.y * dt;
    p.z = std::max(TerrainHeight(terrain, p.x, p.y), p.z + vz * dt);
    return p;
}

// --- Attitude

V3 ground_normal(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return {0.0f, 0.0f, 1.0f};
    return ns_scene::SampleGroundNormal(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                        terrain.world_max_, x, y, terrain.cell_size_.x, terrain.cell_size_.y);
}

// `v` with its component along the unit vector `n` removed, normalised.
V3 square_to(V3 const& v, V3 const& n, V3 const& fallback) {
    return unit_or(v - n * math::dot(v, n), fallback);
}

V3 ease_toward(math::Vec4<float> const& stored, V3 const& target) {
    return unit_or(xyz(math::lerp_dir_len(with_w(xyz(stored), 1.0f), with_w(target, 1.0f), 0.25f)), target);
}

// The frame the body is drawn and collides in.
struct body_frame_t {
    V3 forward;
    V3 up;
};

// `a` turned by `angle` toward `b` (both unit and square to each other), and `b` turned along.
std::pair<V3, V3> turn_pair(V3 const& a, V3 const& b, float angle) {
    float const c = std::cos(angle);
    float const s = std::sin(angle);
    return {a * c + b * s, b * c - a * s};
}

// Sets up, forward and lean in the record and returns the frame of the body this call.
body_frame_t update_attitude(NPCData& d, NPCProfile const& profile, std::uint32_t id, float old_heading,
                             V3 const& normal, float now, float dt) {
    NPCState const& st = d.state_;
    V3 const heading_dir{std::cos(d.heading_), std::sin(d.heading_), 0.0f};
    V3 const target_forward = square_to(heading_dir, normal, heading_dir);

    V3 up = normal;
    V3 forward = target_forward;
    float sway_tilt = 0.0f;
    if (profile.aligns_to_ground_) {
        d.lean_ = 0.0f;
    } else {
        up = ease_toward(d.up_, normal);
        forward = ease_toward(d.forward_, target_forward);
        if (st.state_ == 11) {
            float const sway = std::sin(1.5f * now + static_cast<float>(id % 1024u)) *
                               std::min(now - st.start_time_, 1.0f);
            d.lean_ = sway * 0.01f;
            sway_tilt = sway * 0.1f;
        } else {
            float const change =
                std::fmod(std::fmod(d.heading_ - old_heading + kPi, kTwoPi) + kTwoPi, kTwoPi) - kPi;
            d.lean_ += dt * 3.0f * (change - d.lean_);
        }
    }
    // The eased pair is what the next call eases on from; sway, roll and tip only shape this frame.
    forward = square_to(forward, up, target_forward);
    d.up_ = with_w(up, 0.0f);
    d.forward_ = with_w(forward, 0.0f);

    if (sway_tilt != 0.0f)
        std::tie(up, forward) = turn_pair(up, forward, sway_tilt);
    if (profile.leans_) {
        // Roll about the forward axis; a left turn (positive lean) tips the top to the left.
        float const roll =
            math::remap_clamped(-25.0f * d.lean_, -kPi / 4.0f, kPi / 4.0f, -kPi / 6.0f, kPi / 6.0f);
        V3 const side = math::cross(forward, up);
        up = up * std::cos(roll) + side * std::sin(roll);
    }
    if (st.state_ == 3) {
        // Falls forward about the side axis and lies flat a quarter of a second after the slap.
        float const age = now - st.start_time_;
        float const angle = math::remap_clamped(age, 0.0f, 0.25f, 0.0f, kPi / 2.0f);
        float const blend = math::remap_clamped(age, 0.0f, 0.25f, 0.0f, 1.0f);
        auto const [tipped_up, tipped_forward] = turn_pair(up, forward, angle);
        V3 const new_up = unit_or(math::lerp(up, tipped_up, blend), tipped_up);
        forward = square_to(math::lerp(forward, tipped_forward, blend), new_up, tipped_forward);
        up = new_up;
    }
    return {forward, up};
}

// --- Entity index

int shape_mode(EGameItemSub sub) {
    return sub == S::NPC_SnowGroomer0 || sub == S::NPC_SnowGroomer1 || sub == S::NPC_SnowScooter0 ? 3 : 2;
}

// --- Marks

bool is_four_legged(EGameItemSub sub) {
    switch (sub) {
    case S::NPC_AnimatedBear0:
    case S::NPC_AnimatedDeer0:
    case S::NPC_AnimatedDeer1:
    case S::NPC_AnimatedMoose0:
    case S::NPC_AnimatedWolf0:
    case S::NPC_AnimatedFox0:
        return true;
    default:
        return false;
    }
}

float flat_length(math::Line3<float> const& s) {
    return math::length(flat(s.end) - flat(s.start));
}

// The segment turned by 90 degrees about its middle, set to `length` and moved to `centre`.
math::Line2<float> crossing(math::Line3<float> const& s, float length, V2 centre) {
    V2 const mid = (flat(s.start) + flat(s.end)) * 0.5f;
    V2 const half = (flat(s.end) - flat(s.start)) * 0.5f;
    V2 const across{-half.y, half.x};
    math::Line2<float> const sized = math::segment_set_length2d({mid - across, mid + across}, length);
    V2 const shift = centre - mid;
    return {sized.start + shift, sized.end + shift};
}

math::Line2<float> stretched(V2 a, V2 b, float factor) {
    return math::segment_set_length2d({a, b}, math::length(b - a) * factor);
}

std::uint8_t mark_value(std::uint32_t id, float base) {
    double const r = RandomDoubleAt(id % kRandomTableSize);
    return static_cast<std::uint8_t>(std::lround(std::clamp(base + base * r, double(base), double(2.0f * base))));
}

void stamp_marks(Entity const& entity, TrackSampler::segments_t const& segments, SceneProxy const& terrain,
                 SessionInfo const& info, SessionMutator& mutator, std::uint64_t& cursor) {
    auto const& [older, newer] = segments;
    if (!(flat_length(older) > 0.0001f) || !(flat_length(newer) > 0.0001f))
        return;
    ns_skimarkshandler::SkimarksHandler& marks = mutator.skimarks_handler_;
    EGameItemSub const sub = entity.subtype_;
    if (is_four_legged(sub)) {
        V2 const offset = info.session_state_.ski_mark_offset_;
        for (V3 const& at : {(newer.start + newer.end) * 0.5f, newer.end}) {
            V2 const print = flat(at) + random_circle_direction(cursor) * 0.33f;
            ns_skimarkshandler::AddTrackMarkAt(marks, terrain.GetGroundPoint(print), 0.25f, terrain, offset);
        }
    } else if (sub == S::NPC_SnowScooter0) {
        std::uint8_t const value = mark_value(entity.id_, 32.0f);
        V2 const mid = (flat(newer.start) + flat(newer.end)) * 0.5f;
        ns_skimarkshandler::AddLineMark(marks, crossing(newer, 1.0f, mid), terrain, value);
        ns_skimarkshandler::AddLineMark(marks, crossing(newer, 1.0f, flat(newer.end)), terrain, value);
    } else if (sub == S::NPC_SnowGroomer0 || sub == S::NPC_SnowGroomer1) {
        ns_skimarkshandler::AddTrackMarkBetween(marks, {flat(newer.start), flat(newer.end)}, terrain,
                                                {RandomFloatSequence(), &cursor});
    } else {
        // Two skis half a metre apart: each line joins the ends of two crossings, one square to the
        // older segment at the last point and one square to the newer segment at the new position.
        std::uint8_t const value = mark_value(entity.id_, 16.0f);
        math::Line2<float> const back = crossing(older, 0.5f, flat(older.end));
        math::Line2<float> const front = crossing(newer, 0.5f, flat(newer.end));
        ns_skimarkshandler::AddLineMark(marks, stretched(back.start, front.start, 1.1f), terrain, value);
        ns_skimarkshandler::AddLineMark(marks, stretched(back.end, front.end, 1.1f), terrain, value);
    }
}

// --- Sounds

void request_sound(SessionMutator& mutator, std::string_view name, V3 const& at, float now, bool one_shot) {
    sound_request_t request;
    request.time = now;
    request.SetName(name);
    request.position = at;
    request.one_shot = one_shot ? 1 : 0;
    mutator.PlaySound(request);
}

void request_sounds(Entity const& entity, std::uint32_t state, std::uint32_t previous_state, float now,
                    SessionMutator& mutator) {
    V3 const at = entity.box_.centre;
    if (state == 8 && previous_state != 8) {
        static constexpr std::string_view kWolf[] = {"wolf0", "wolf1", "wolf2", "wolf3"};
        static constexpr std::string_view kBear[] = {"bear_angry0", "bear_angry1"};
        if (entity.subtype_ == S::NPC_AnimatedWolf0)
            request_sound(mutator, kWolf[std::rand() & 3], at, now, true);
        else if (entity.subtype_ == S::NPC_AnimatedBear0)
            request_sound(mutator, kBear[std::rand() & 1], at, now, true);
    }
    if (entity.subtype_ == S::NPC_SnowScooter0)
        request_sound(mutator, "npc_scooter_0", at, now, false);
}

}  // namespace

float TurnHeading(float heading, float wanted, float dt) {
    return heading + math::shortest_turn_flipping_half(heading, wanted) * std::clamp(2.0f * dt, 0.0f, 1.0f);
}

npc_body_model_t NPCBoxBodyModel(EGameItemSub sub) {
    V3 const size = NPCBodySize(sub);
    V3 const min{-size.x / 2.0f, -size.y / 2.0f, 0.0f};
    V3 const max{size.x / 2.0f, size.y / 2.0f, size.z};
    npc_body_model_t model;
    for (std::size_t k = 0; k < 8; ++k)
        model.points[k] = {(k & 1) != 0 ? max.x : min.x, (k & 2) != 0 ? max.y : min.y, (k & 4) != 0 ? max.z : min.z};
    model.capsule = math::BoxToBoundingCapsule(math::box_from_min_max(min, max));
    return model;
}

math::Mat4 NPCBodyTransform(V3 const& position, V3 const& forward, V3 const& up) {
    V3 const side = math::cross(forward, up);
    math::Mat4 m = math::mat4_identity();
    V3 const columns[4] = {side, forward, up, position};
    for (int c = 0; c < 4; ++c) {
        m.m[static_cast<std::size_t>(0 * 4 + c)] = columns[c].x;
        m.m[static_cast<std::size_t>(1 * 4 + c)] = columns[c].y;
        m.m[static_cast<std::size_t>(2 * 4 + c)] = columns[c].z;
    }
    return m;
}

void MoveNPC(Entity& entity, NPCData& d, NPCProfile const& profile, SceneProxy const& terrain,
             SessionInfo const& info, SessionMutator& mutator, std::uint32_t previous_state) {
    float const dt = info.step_;
    float const now = info.time_;
    std::uint32_t const state = d.state_.state_;
    V3 const old_position = d.position_;
    float const old_heading = d.heading_;

    // Heading toward the target point.
    V3 const to_target = d.target_ - d.position_;
    float const wanted = to_target.x * to_target.x + to_target.y * to_target.y > math::zero_length_sq
                             ? std::atan2(to_target.y, to_target.x)
                             : d.heading_;
    float const heading = TurnHeading(d.heading_, wanted, dt);

    // New motion and the step.
    dir_len_t motion = is_coasting(state) ? coasting_motion(d.state_, now)
                                          : steered_motion(d.motion_, desired_motion(d, profile, heading), profile, dt);
    V3 position = old_position;
    if (is_idle(state)) {
        // Standing: whatever speed is left dies away, a factor of ten per call.
        motion.w = d.motion_.w * 0.1f;
    } else {
        position = step_over_terrain(position, motion, terrain, dt);
        d.facing_length_ = 1.0f;
        d.heading_ = heading;
        d.polar_ = kLevelPolar;
    }
    position = slide_with_snow(position, info.session_state_, terrain, dt);
    d.motion_ = motion;
    d.position_ = position;

    // Attitude and the shape in the entity index.
    body_frame_t const body = update_attitude(d, profile, entity.id_, old_heading,
                                              ground_normal(terrain, position.x, position.y), now, dt);
    npc_body_model_t const model = d.body_model_ ? *d.body_model_ : NPCBoxBodyModel(entity.subtype_);
    EntityTree& tree = mutator.entity_tree_;
    tree.SetBodyShape(entity.id_, {model.points, model.capsule}, NPCBodyTransform(position, body.forward, body.up),
                      shape_mode(entity.subtype_));
    SetShapesMotion(entity, old_position, position, dt);
    d.distance_travelled_ += math::length(position - old_position);

    std::uint64_t& cursor = mutator.immortal_.Data().random_cursor_;
    if (std::optional<TrackSampler::segments_t> const segments = d.trail_.Update(position, now))
        stamp_marks(entity, *segments, terrain, info, mutator, cursor);
    request_sounds(entity, state, previous_state, now, mutator);
}

}  // namespace game
