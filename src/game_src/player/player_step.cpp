// One frame of the player, in order:
//   1. keep the previous controls; add the frame time to the accumulator;
//   2. tumbling: 0.02 s sub-steps of the tumbling body, the motion read back from it;
//      riding: the contacts within 15 m, then 0.003 s sub-steps, each on the surface under the
//      feet, then the posture;
//   3. the common tail: challenge start velocity, jump impulse, rewind points, jump requests and
//      the state events;
//   4. a frozen player goes back to where it was and stands;
//   5. the controls, the motion and the time are written back.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game_src/audio/voice_event.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/npc/npc_data.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "game_src/renderers/standing_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/tree_data.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/events/sound_request.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using enum EEvent;

// The sub-step loops run while more than one step is owed and leave the rest in the accumulator. A
// riding frame of 16 ms gives five sub-steps, and 1 ms is kept for the next frame.
constexpr float kRideStep = 0.003f;
constexpr float kTumbleStep = 0.02f;
constexpr float kContactRadius = 15.0f;

// Packs the values back to back, without padding, into an event payload of N bytes. Their sizes
// together must fit N. For Bytes<19, 8>(1.0f, impact) the first float fills bytes 0 to 3 and the
// impact bytes 4 to 7.
template <std::size_t I, std::size_t N, typename... T>
ns_events::bytes_t<I, N> Bytes(T... values) {
    ns_events::bytes_t<I, N> out;
    std::size_t at = 0;
    ((std::memcpy(out.bytes.data() + at, &values, sizeof values), at += sizeof values), ...);
    return out;
}

// A character, tree or standing prop placed for a challenge only is not there until one runs;
// proxies never take part.
bool ChallengeOnly(Entity const& e) {
    if (IsSubTypeOfKind(e.subtype_))
        return false;
    switch (e.base_type_) {
    case EGameItemBaseType::Tree: {
        // The cast gives null both for missing data and for data of another type, and such an
        // entity counts as present outside challenges too. Trees take any nonzero flag as
        // challenge-only, while props and NPCs need exactly 1.
        auto const* tree = dynamic_cast<ns_entitydata::Tree const*>(e.data_.get());
        return tree != nullptr && tree->challenge_only_ != 0;
    }
    case EGameItemBaseType::Standing: {
        auto const* prop = dynamic_cast<ns_entitydata::StandingData const*>(e.data_.get());
        return prop != nullptr && prop->challenge_only_ == 1;
    }
    case EGameItemBaseType::NPC: {
        if (e.subtype_ == EGameItemSub::NPC_Control_EndOfPist)
            return false;
        ns_entitydata::NPCData const* npc = GetNPCData(e);
        return npc && npc->challenge_only_ == 1;
    }
    default:
        return false;
    }
}

// Turns the shapes of entities near the rider into contact entries. One entity can add several
// entries, one per capsule or triangle, and their order matters later: SelectSurface takes the
// first entry that fits.
void AddEntityContacts(PlayerMotion const& m, PlayerStepContext const& ctx, std::vector<ContactEntry>& contacts) {
    if (!ctx.entities)
        return;
    EntityTree const& tree = *ctx.entities;
    // Kept between calls so its memory is reused, with one list per thread. It must be cleared
    // first, as it still holds the ids of the previous call.
    static thread_local std::vector<std::uint32_t> ids;
    ids.clear();
    entity_sphere_t const sphere{m.position_, kContactRadius};
    tree.CollectShapedInSphere(sphere, sphere, std::nullopt, ids);
    for (std::uint32_t id : ids) {
        Entity const& e = tree.entity(id);
        auto const sub = static_cast<std::int32_t>(e.subtype_);
        auto const base = static_cast<std::int32_t>(e.base_type_);
        collision_codes_t codes = CollisionCodesOf(sub, base);
        if (codes.empty() || (!ctx.challenge_active && ChallengeOnly(e)))
            continue;
        // The fastest shape supplies one velocity for all capsules of the entity. Starting at -1
        // lets a shape at rest (speed 0) be picked as well, and on equal speeds the first one
        // stays.
        float top_speed = -1.0f;
        V3 velocity;
        for (collision_shape_t const& s : e.shapes_)
            if (s.speed > top_speed) {
                top_speed = s.speed;
                velocity = s.direction * s.speed;
            }
        for (collision_shape_t const& s : e.shapes_) {
            // A triangle is a water surface whatever codes its entity has, and carries no
            // velocity. An entity without codes was already skipped above, so its triangles do not
            // get here.
            if (auto const* triangle = std::get_if<2>(&s.geometry)) {
                contacts.push_back({.entity = id, .codes = {kCodeWaterSurface}, .sub_type = sub, .triangle = *triangle});
                continue;
            }
            auto const* capsule = std::get_if<math::Capsule>(&s.geometry);
            if (!capsule)
                continue;
            ContactEntry entry{.entity = id, .codes = codes, .sub_type = sub, .capsule = *capsule,
                               .entity_velocity = velocity};
            // The limit is 35 degrees from vertical (0.61 rad). A capsule leaning 20 degrees loses
            // its rail or top code, while one leaning 60 degrees keeps it. A capsule without
            // length has no angle to measure and keeps its codes.
            V3 const axis = capsule->b - capsule->a;
            if (math::length_sq(axis) > 0.0f && (entry.Has(kCodeRailable) || entry.Has(kCodeWalkableTop)) &&
                AngleBetween(axis, {0.0f, 0.0f, 1.0f}) < 0.61086524f) {
                // A standing pole is an obstacle, not a rail or a top.
                entry.codes = base == 13 ? collision_codes_t{kCodeDeflect, kCodeReportTouch}
                                         : collision_codes_t{kCodeBounce};
            }
            contacts.push_back(std::move(entry));
        }
    }
}

void AddWallProbe(PlayerMotion const& m, PlayerStepContext const& ctx, std::vector<ContactEntry>& contacts) {
    // Slower than 0.1 m/s (0.01 is its square) there is no travel worth probing. The negated
    // comparison also returns for a speed that is NaN.
    if (!(m.speed_ * m.speed_ > 0.01f) || !IsGrounded(m) || m.surface_.kind != kSurfaceTerrain)
        return;
    V3 dir = Velocity(m);
    dir = math::length_sq(dir) <= math::zero_length_sq ? NormalizeOrDefault(FacingDirection(m)) : NormalizeOrDefault(dir);
    V3 const p = m.position_ + dir;
    // Looks one metre ahead for ground that rises too sharply to ride up. With the rider at height
    // 100, ground at 101.5 there adds a bouncing upright capsule, and ground at 100.8 adds
    // nothing.
    if (ctx.terrain.Height({p.x, p.y}) - m.position_.z <= 1.0f)
        return;
    contacts.push_back({.codes = {kCodeBounce},
                        .sub_type = 231,
                        .capsule = math::Capsule{{p.x, p.y, p.z + 5.0f}, {p.x, p.y, p.z - 5.0f}, 5.0f}});
}

// Air time and the rails: the pairs of events that report lasting states.
void PushPair(PlayerStepContext& ctx, EEvent on, EEvent off, bool condition, V3 position,
              std::function<void(GameEvent&)> const& fill_on = {}) {
    // The history is the memory of the state: whichever of the two events is newer tells whether
    // it is on. A condition that holds for 100 frames therefore raises `on` once, and `off`
    // follows when the condition ends.
    bool const on_newest = ctx.history.IsNewerThanAll(on, {off});
    if (condition && !on_newest) {
        GameEvent e;
        e.type = on;
        e.time = ctx.time;
        e.position = position;
        if (fill_on)
            fill_on(e);
        ctx.PushOncePerStep(std::move(e));
    } else if (!condition && on_newest) {
        ctx.PushAt(off, position);
    }
}

// Rates a landing from 0 to 1 by the speed into the surface, with 20 m/s straight into it as the
// full value. At 20 m/s with half of the direction along the normal the result is 0.5; sliding
// parallel to the surface gives 0.
float LandingImpact(PlayerMotion const& m) {
    if (math::length_sq(m.velocity_dir_) <= math::zero_length_sq)
        return 0.0f;
    float const along = std::min(std::fabs(math::dot(m.surface_.normal, m.velocity_dir_)), 1.0f);
    return std::clamp(m.speed_ * along / 20.0f, 0.0f, 1.0f);
}

void PushStateEvents(PlayerState const& player, PlayerStepContext& ctx, control_record_t const& c) {
    PlayerMotion const& m = player.motion_;
    V3 const at = m.position_;
    float const z = at.z;
    float const h = m.surface_.height;
    float const t = ctx.time;
    bool const grounded = IsGrounded(m);

    // Landed carries the impact; TakeOff the riding switch byte.
    bool const airborne_newest = ctx.history.IsNewerThanAll(TakeOff, {Landed});
    if (!grounded && !airborne_newest) {
        GameEvent e;
        FillEvent<TakeOff>(e, t, at, ns_events::byte_t<32>{m.riding_switch_});
        ctx.PushOncePerStep(std::move(e));
    } else if (grounded && airborne_newest) {
        GameEvent e;
        FillEvent<Landed>(e, t, at, Bytes<19, 8>(1.0f, LandingImpact(m)));
        ctx.PushOncePerStep(std::move(e));
    }
    PushPair(ctx, BrakeOn, BrakeOff, grounded && IsActive(c[EControl::Brake]), at);

    // Sport 2 cannot start a push while riding switch. A push already under way still ends below,
    // because that branch does not ask for this permission.
    bool const may_push = !(m.sport_ == 2 && m.riding_switch_);
    bool const pushing_newest = ctx.history.IsNewerThanAll(SkatePushOn, {SkatePushOff});
    if (IsSkatePushGesture(m, c, t) && may_push && !pushing_newest) {
        GameEvent e;
        bool const left = IsActive(c[EControl::SteerLeft]);
        FillEvent<SkatePushOn>(e, t, at, ns_events::byte_t<36>{left ? std::uint8_t{0} : std::uint8_t{1}});
        ctx.PushOncePerStep(std::move(e));
    } else if (pushing_newest && SkatePushProgress(ctx.EventAge(SkatePushOn)) <= 0.0f) {
        // The end depends on the age of the push, not on the keys: letting go early does not cut
        // it short, and holding on does not stretch it.
        ctx.PushAt(SkatePushOff, at);
    }
    PushPair(ctx, GrabOn, GrabOff, IsSpinGrab(c, z, h) || IsPlainGrab(c, z, h) || IsFlipGrab(c, z, h), at);
    PushPair(ctx, SpinPressOn, SpinPressOff, IsSpinPress(c, z, h), at);
    PushPair(ctx, SteerOn, SteerOff, IsSteering(c) && !IsBrakingOnGround(c, z, h), at);
    PushPair(ctx, SteerLeftOn, SteerLeftOff, IsSteerLeftHeld(c, z, h), at);
    PushPair(ctx, SharpTurnOn, SharpTurnOff, IsSharpTurnTapAllowed(c, z, h, t), at);
    PushPair(ctx, SlideTurnOn, SlideTurnOff, IsSlideTurnHeld(c, z, h), at);
    PushPair(ctx, RailOn, RailOff, grounded && m.surface_.kind == kSurfaceRail, at, [&](GameEvent& e) {
        FillEvent<RailOn>(e, t, at, ns_events::byte_t<33>{m.riding_switch_});
    });
    // The two pairs below use opposite conditions, so one of them holds in any frame. Being
    // airborne counts as moving even below 1 m/s.
    bool const still = grounded && m.speed_ < 1.0f;
    PushPair(ctx, StandingStillOn, StandingStillOff, still, at);
    PushPair(ctx, MovingOn, MovingOff, !still, at);
    PushPair(ctx, Crash, CrashOver, m.tumbling_ != 0, at, [&](GameEvent& e) {
        FillEvent<Crash>(e, t, at, ns_events::byte_t<29>{m.fall_reason_});
    });

    auto const idle_age = ctx.history.TimeSinceLast(StandingIdle, t);
    GameEvent const* newest_still = ctx.history.LatestOf({StandingStillOn, MovingOn});
    bool const idle_long = !newest_still || newest_still->type != StandingStillOn || t - newest_still->time > 40.0f;
    if ((!idle_age || *idle_age > 40.0f) && idle_long) {
        GameEvent e;
        // The draw is keyed by game time in whole milliseconds (12.3456 s gives 12345). The
        // comparison turns it into 1 or 0, stored as four bytes.
        auto const bit = static_cast<std::uint32_t>(RandomFloatAt(static_cast<std::uint64_t>(t * 1000.0f)) < 0.5f);
        FillEvent<StandingIdle>(e, t, at, Bytes<35, 4>(bit));
        ctx.PushOncePerStep(std::move(e));
    }
}

// A trick's boost (a TrickLevel event of this frame): its level raises the top speed's bonus and
// the speed, its limit boost the bonuses of the rotation limits, and its kind starts the rotation
// held at the raised limit (a zero input leaves the rate as it is).
void ApplyTrickBoost(PlayerMotion& m, control_record_t const& c, ns_events::trick_level_t const& boost) {
    // A rider at rest gets the higher top speed but no push. At 10 m/s a level of 2 gives 12 m/s
    // at once.
    if (boost.level > 0.0f) {
        RaiseBonus(m.top_speed_, boost.level);
        if (m.speed_ > 0.0f)
            m.speed_ += boost.level;
    }
    if (boost.limit_boost > 0.0f)
        for (BonusGroup* g : {&m.spin_limit_, &m.flip_limit_, &m.roll_limit_, &m.combo_limit_})
            RaiseBonus(*g, boost.limit_boost);
    float const z = m.position_.z;
    float const h = m.surface_.height;
    auto const start = [](float& rate, float input, BonusGroup const& limit) {
        if (input != 0.0f)
            rate = input * EffectiveLimit(limit);
    };
    switch (boost.kind) {
        case 1: start(m.spin_rate_, SpinInput(c, z, h), m.spin_limit_); break;
        case 2: start(m.flip_rate_, FlipInput(c, m), m.flip_limit_); break;
        case 3: start(m.roll_rate_, RollInput(c, m), m.roll_limit_); break;
        case 4:
            // The combined rotation has a limit of its own and sets roll and spin together,
            // leaving the flip rate alone. The inputs are written here without the zero test of
            // `start`; IsCombinedRotation is the guard instead.
            if (IsCombinedRotation(c, z, h)) {
                float const limit = EffectiveLimit(m.combo_limit_);
                m.roll_rate_ = RollInput(c, m) * limit;
                m.spin_rate_ = SpinInput(c, z, h) * limit;
            }
            break;
        default: break;
    }
}

// The kind of trick rotation that starts now (0: none): a rotation held in the air beside another
// one already turning, or the rotation input held right after a jump. At most one every 0.5 s.
std::int32_t TrickStartKind(PlayerMotion const& m, control_record_t const& c, PlayerStepContext const& ctx,
                            bool airborne_before) {
    float const z = m.position_.z;
    float const h = m.surface_.height;
    float const t = ctx.time;
    // EventAge counts a TrickLevel raised earlier in this same step as 0 s old, so the 0.5 s pause
    // covers it too.
    auto const last = ctx.EventAge(TrickLevel);
    if (IsGrounded(m) || (last && *last <= 0.5f))
        return 0;
    auto const active = [&](EControl a, EControl b) { return IsActive(c[a]) || IsActive(c[b]); };
    bool const spin_axis = active(EControl::SpinRight, EControl::SpinLeft);
    bool const flip_axis = active(EControl::Frontflip, EControl::Backflip);
    bool const roll_axis = active(EControl::RollLeft, EControl::RollRight);
    float const spin = std::fabs(m.spin_rate_);
    float const flip = std::fabs(m.flip_rate_);
    float const roll = std::fabs(m.roll_rate_);
    // For a rider already in the air, the input must be held over 0.15 s and another axis must
    // turn faster than 0.5. The order decides when several fit: combined, roll, flip, spin. With a
    // flip rate of 1.2 and roll held for 0.2 s the kind is 3, unless the combined test matched
    // first.
    if (airborne_before) {
        if (IsCombinedRotation(c, z, h) && RollHoldTime(c, z, h, t) > 0.15f && SpinHoldTime(c, z, h, t) > 0.15f &&
            std::max({spin, flip, roll}) > 0.5f)
            return 4;
        if (roll_axis && RollHoldTime(c, z, h, t) > 0.15f && std::max(spin, flip) > 0.5f)
            return 3;
        if (flip_axis &&
            std::max(HoldTime(c[EControl::Frontflip], t), HoldTime(c[EControl::Backflip], t)) > 0.15f &&
            std::max(spin, roll) > 0.5f)
            return 2;
        if (spin_axis && SpinHoldTime(c, z, h, t) > 0.15f && std::max(flip, roll) > 0.5f)
            return 1;
    }
    // Without a turning axis, the input still starts a trick within 0.4 s of a jump. Spin alone
    // also needs the spin grab here, and a plain grab rules out this whole path.
    auto const jump = ctx.EventAge(Jump);
    if (!jump || *jump >= 0.4f || IsPlainGrab(c, z, h))
        return 0;
    if (IsCombinedRotation(c, z, h))
        return 4;
    if (spin_axis && IsSpinGrab(c, z, h))
        return 1;
    if (flip_axis)
        return 2;
    return roll_axis ? 3 : 0;
}

void CommonTail(PlayerState& player, PlayerStepContext& ctx, control_record_t const& c,
                control_record_t const& previous_controls, bool grounded_before) {
    PlayerMotion& m = player.motion_;
    float const t = ctx.time;
    // Order matters from here to the jump impulse: the start velocity replaces the current one,
    // the boost then adds to it, and the jump adds its own part last. Setting the start velocity
    // later would wipe out the other two.
    if (auto const* start = ctx.frame.FindLast<ChallengeStarted>()) {
        V3 const v{start->values[0], start->values[1], start->values[2]};
        SetVelocity(m, v);
    }
    if (auto const* boost = ctx.frame.FindLast<TrickLevel>())
        ApplyTrickBoost(m, c, *boost);
    // This reads the Jump event of the frame, while the request further down raises one after this
    // test. That request therefore gets its impulse in a later step that finds the event in its
    // frame.
    if (ctx.frame.Contains(Jump)) {
        // Lifts the rider towards 0.9 m above the surface, by at most 0.9 m. From 0.6 m above it
        // rises 0.3 m, from 0.5 m below it rises the full 0.9 m, and from 1.2 m above it stays.
        m.position_.z += std::clamp(m.surface_.height - m.position_.z + 0.9f, 0.0f, 0.9f);
        SetVelocity(m, Velocity(m) + m.surface_.normal * 4.0f);
    }

    bool const grounded = IsGrounded(m);
    if (grounded && m.surface_.kind == kSurfaceTerrain && !m.tumbling_) {
        GameEvent const* last = ctx.history.Newest(RestartCandidate);
        // A rewind point needs both 1 m of distance and more than 0.5 s since the last one. At 10
        // m/s the time decides and points lie about 5 m apart; at 1 m/s the distance decides,
        // about one per second.
        bool const far = !last || math::length_sq(last->position - m.position_) >= 1.0f;
        bool const old = !last || t - last->time > 0.5f;
        if (far && old) {
            V3 const f = FacingDirection(m);
            GameEvent e;
            FillEvent<RestartCandidate>(e, t, m.position_,
                                        ns_events::restart_candidate_t{.heading_x = f.x,
                                                                       .heading_y = f.y,
                                                                       .value = f.z,
                                                                       .velocity = Velocity(m),
                                                                       .flag = m.riding_switch_});
            ctx.PushOncePerStep(std::move(e));
        }
    }

    bool const jump = IsActive(c[EControl::Jump]);
    bool const jump_before = IsActive(previous_controls[EControl::Jump]);
    auto const rewind_age = ctx.history.TimeSinceLast(Restart, t);
    auto const takeoff_age = ctx.EventAge(TakeOff);
    // Holding the key on the ground does not repeat the jump, since it was down and the rider
    // grounded in the step before. On touching down after a step in the air, a jump needs a
    // TakeOff at most 0.2 s old, so a short hop still counts. The first 0.2 s after a Restart are
    // blocked.
    if (grounded && jump && !(jump_before && grounded_before) && !(rewind_age && *rewind_age <= 0.2f) &&
        ((takeoff_age && *takeoff_age <= 0.2f) || grounded_before) && !m.tumbling_) {
        ctx.PushAt(Jump, m.position_);
        ctx.PlaySound("player_jump1");
    }
    PushStateEvents(player, ctx, c);
    // Runs after the jump request, but not to the same end: the step that raises Jump is grounded,
    // which gives kind 0. The trick starts in a later airborne step.
    if (std::int32_t const kind = TrickStartKind(m, c, ctx, !grounded_before)) {
        GameEvent e;
        FillEvent<TrickLevel>(e, t, m.position_, ns_events::trick_level_t{.kind = kind});
        ctx.PushOncePerStep(std::move(e));
    }
}

}  // namespace

bool ContactEntry::Has(std::uint8_t code) const {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// --- Terrain

bool PlayerTerrain::HasGrids() const {
    // Both grids must exist and hold cells. Without them the queries below fall back to height 0,
    // a normal straight up and material 100, so callers need no check of their own.
    return heights && materials && heights->size().product() > 0 && materials->size().product() > 0;
}

float PlayerTerrain::Height(math::Vec2<float> p) const {
    return HasGrids() ? ns_scene::SampleHeight(*heights, *materials, world_min, world_max, p) : 0.0f;
}

math::Vec3<float> PlayerTerrain::Normal(math::Vec2<float> p) const {
    if (!HasGrids())
        return {0.0f, 0.0f, 1.0f};
    // The size of one grid cell in x and y: a world 1000 m wide over 500 columns gives 2 m.
    // HasGrids has already ruled out an empty grid, so the division is by a nonzero count.
    float const a = (world_max.x - world_min.x) / static_cast<float>(heights->size().width);
    float const b = (world_max.y - world_min.y) / static_cast<float>(heights->size().height);
    return ns_scene::SampleGroundNormal(*heights, *materials, world_min, world_max, p.x, p.y, a, b);
}

std::uint8_t PlayerTerrain::Material(math::Vec2<float> p) const {
    return HasGrids() ? ns_scene::SampleMaterialIdx(*materials, world_min, world_max, p) : std::uint8_t{100};
}

SurfaceContact PlayerTerrain::Sample(math::Vec2<float> p) const {
    return TerrainContact(Height(p), Normal(p), Material(p));
}

// --- Tuning

float TuningCurve::At(float x) const {
    // Linear between three points and constant outside them; the points must ascend. With points
    // (0, 10, 20) and values (1, 2, 4), 15 gives 3 and 30 gives 4.
    if (x < points.x)
        return values.x;
    if (x > points.z)
        return values.z;
    if (x < points.y)
        return math::remap_clamped(x, points.x, points.y, values.x, values.y);
    return math::remap_clamped(x, points.y, points.z, values.y, values.z);
}

RideTuning const& ConfiguredRideTuning() {
    // Built on the first call and kept for the life of the program, so settings changed afterwards
    // do not reach it. The initialisation of a local static runs once even when threads meet here.
    static RideTuning const tuning = [] {
        RideTuning t;
        // The position in this list is the index into the curve arrays: turn_velocity[2] belongs
        // to "sharpturn" and reads player.turn_velocity_points.sharpturn and the matching values
        // key.
        static constexpr char const* kKinds[4] = {"overturn", "standardturn", "sharpturn", "slideturn"};
        auto const curve = [](std::string const& name, char const* kind) {
            return TuningCurve{misc::live_file::get_vec3("player." + name + "_points." + kind, {}),
                               misc::live_file::get_vec3("player." + name + "_values." + kind, {})};
        };
        for (int k = 0; k < 4; ++k) {
            t.turn_velocity[k] = curve("turn_velocity", kKinds[k]);
            t.turn_turntime[k] = curve("turn_turntime", kKinds[k]);
            t.drift_velocity[k] = curve("drift_velocity", kKinds[k]);
            t.drift_turntime[k] = curve("drift_turntime", kKinds[k]);
        }
        t.slide_skid_loss = misc::live_file::get_float("player.skid_loss.slideturn", 0.0f);
        t.water_buoyancy = misc::live_file::get_vec4("player.water.velocity_buoyancy", {});
        t.water_depth_spring = misc::live_file::get_vec4("player.water.depth_spring", {});
        t.water_friction = misc::live_file::get_vec4("player.water.velocity_friction", {});
        return t;
    }();
    return tuning;
}

// --- Context

std::optional<float> PlayerStepContext::EventAge(EEvent type) const {
    // An event raised in this step has age 0 whether or not the history shows it yet. Later checks
    // in the same step can thus react to it.
    if (std::find(types.begin(), types.end(), type) != types.end())
        return 0.0f;
    return history.TimeSinceLast(type, time);
}

void PlayerStepContext::PushOncePerStep(GameEvent&& e) {
    // A second event of the same type within one step is dropped, even if its payload differs.
    // `types` is the list for this, and StepPlayer clears it at the start.
    if (std::find(types.begin(), types.end(), e.type) != types.end())
        return;
    types.push_back(e.type);
    sink.PushEvent(std::move(e));
}

void PlayerStepContext::PushAt(EEvent type, math::Vec3<float> position) {
    GameEvent e;
    e.type = type;
    e.time = time;
    e.position = position;
    PushOncePerStep(std::move(e));
}

void PlayerStepContext::Push(EEvent type, math::Vec3<float> position) {
    GameEvent e;
    e.type = type;
    e.time = time;
    e.position = position;
    // Unlike PushOncePerStep this sends the event even when its type was raised before. The type
    // is still noted once, so EventAge sees it and a later PushOncePerStep of that type is
    // dropped.
    if (std::find(types.begin(), types.end(), type) == types.end())
        types.push_back(type);
    sink.PushEvent(std::move(e));
}

void PlayerStepContext::PlaySound(char const* name) {
    // Both the pointer and the function behind it may be empty; calling an empty std::function
    // would throw.
    if (!on_voice || !*on_voice)
        return;
    ns_audio::VoiceEvent voice;
    voice.request.time = time;
    voice.request.SetName(name);
    voice.request.volume = 1.0f;
    (*on_voice)(voice);
}

// --- Contacts and surface

collision_codes_t CollisionCodesOf(std::int32_t s, std::int32_t b) {
    auto const in = [s](std::initializer_list<std::int32_t> list) {
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    // This subtype is decided before the base type is looked at. After it the base type rules,
    // with exceptions by subtype. An empty result means no contact, as AddEntityContacts skips
    // such an entity.
    if (s == 3)
        return {kCodeDeflect, kCodeReportTouch};
    switch (b) {
    case 1:
        return {};
    case 6:
        if (in({208, 209, 210, 211, 212, 213, 214, 215, 216, 218, 219, 220, 221, 222, 223, 224, 225, 226}))
            return {kCodeDeflect, kCodeReportTouch};
        if (s == 227 || s == 228)
            return {kCodePush, kCodeBounce, kCodeKeepClear};
        return {kCodePush};
    case 8:
        if (s == 263 || s == 267)
            return {kCodeKnockDown};
        if (in({273, 274, 275}))
            return {kCodeBounce, kCodePush};
        return {kCodeDeflect, kCodeReportTouch};
    case 9:
        return {kCodePush, kCodeReportTouch};
    case 10:
        return {kCodeDeflect, kCodeReportTouch};
    case 12:
        return {kCodeBounce, kCodePush};
    case 13:
        return {kCodeRailable};
    case 16:
        if (s == 623)
            return {kCodeDeflect, kCodeReportTouch};
        if (s == 624)
            return {kCodeRailable};
        return {};
    default:
        break;
    }
    // Reached by base types without a case above, since those cases return. Here the subtype alone
    // decides, and one that is not listed is an obstacle that bounces.
    if (s == 261)
        return {kCodeRailable};
    if (in({448, 449, 450, 451, 453, 455, 456, 457}))
        return {};
    if (in({367, 368, 432, 433}))
        return {kCodeWalkableTop};
    return {kCodeBounce};
}

void BuildContacts(PlayerMotion const& m, PlayerStepContext const& ctx, std::vector<ContactEntry>& contacts) {
    contacts.clear();
    AddEntityContacts(m, ctx, contacts);
    AddWallProbe(m, ctx, contacts);
}

// Finds what carries the rider's feet, in a fixed order: rails and walkable tops, then water, then
// the terrain. Within a group the first fitting entry wins, not the nearest or highest.
SurfaceContact SelectSurface(PlayerMotion const& m, PlayerTerrain const& terrain,
                             std::vector<ContactEntry> const& contacts) {
    V3 const f = GetPlayerFeetPoint(m);
    float const ground = terrain.Height({f.x, f.y});
    for (ContactEntry const& e : contacts) {
        if (!e.capsule || !(e.Has(kCodeRailable) || e.Has(kCodeWalkableTop)))
            continue;
        math::Capsule const& c = *e.capsule;
        math::Vec2<float> const a{c.a.x, c.a.y};
        math::Vec2<float> const ab{c.b.x - c.a.x, c.b.y - c.a.y};
        float const len_sq = math::dot(ab, ab);
        // Less than 0.1 m of horizontal run gives no usable line to stand on, and dividing by such
        // a length would blow up the projection below.
        if (len_sq < 0.01f)
            continue;
        math::Vec2<float> const af = math::Vec2<float>{f.x, f.y} - a;
        float const s = std::clamp(math::dot(af, ab) / len_sq, 0.0f, 1.0f);
        if (!(math::length(af - ab * s) < c.radius + 0.5f))
            continue;
        // The horizontal test is done; the projection is now repeated in 3D to find the height at
        // this spot of a sloping capsule. Its top there is the axis point plus the radius.
        V3 const ab3 = c.b - c.a;
        float const s3 = std::clamp(math::dot(f - c.a, ab3) / math::length_sq(ab3), 0.0f, 1.0f);
        V3 const closest = c.a + ab3 * s3;
        float const top = closest.z + c.radius;
        // A top below the terrain is buried, so the ground must carry the rider instead.
        if (top < ground)
            continue;
        // The feet may be somewhat below or above the top. A radius of 0.1 allows 1.5 m both ways;
        // a radius of 1 allows 2 m below and 1.5 m above.
        if (f.z < top - std::max(1.5f, 2.0f * c.radius) || f.z > top + std::max(1.5f, c.radius))
            continue;
        V3 const dir = NormalizeOrDefault(ab3);
        // Two cross products give the direction at right angles to the capsule that points
        // upwards. A level capsule yields straight up, and a sloping one a normal tilted along its
        // run.
        V3 const across = math::cross(dir, V3{0.0f, 0.0f, 1.0f});
        V3 normal = NormalizeOrDefault(math::cross(across, dir), {0.0f, 0.0f, 1.0f});
        if (normal.z < 0.0f)
            normal = -normal;
        if (e.Has(kCodeRailable))
            return {.height = top, .normal = normal, .kind = kSurfaceRail,
                    .source = SurfaceContact::source_t{std::in_place_index<2>, dir}};
        return {.height = top, .normal = normal, .kind = kSurfaceObjectTop,
                .source = SurfaceContact::source_t{std::in_place_index<1>, std::uint8_t{1}}};
    }
    for (ContactEntry const& e : contacts) {
        if (!e.triangle || !e.Has(kCodeWaterSurface))
            continue;
        auto const& tri = *e.triangle;
        math::Vec2<float> const centre{(tri[0].x + tri[1].x + tri[2].x) / 3.0f, (tri[0].y + tri[1].y + tri[2].y) / 3.0f};
        // The triangle is enlarged by half around its centre, so neighbouring triangles overlap
        // and the rider does not drop through at a seam.
        auto const scaled = [&](int k) { return centre + (math::Vec2<float>{tri[k].x, tri[k].y} - centre) * 1.5f; };
        math::Vec2<float> const p0 = scaled(0);
        math::Vec2<float> const e1 = scaled(1) - p0;
        math::Vec2<float> const e2 = scaled(2) - p0;
        math::Vec2<float> const q = math::Vec2<float>{f.x, f.y} - p0;
        float const det = e1.x * e2.y - e1.y * e2.x;
        if (det == 0.0f)
            continue;
        // u and v express the feet along the two edges; the point is inside when neither is
        // negative and their sum is below 1. Dividing by the signed `det` makes this work for both
        // windings.
        float const u = (q.x * e2.y - q.y * e2.x) / det;
        float const v = (e1.x * q.y - e1.y * q.x) / det;
        if (!(u >= 0.0f && v >= 0.0f && u + v < 1.0f))
            continue;
        // The water is taken as level at the mean height of the corners. With water at 10, ground
        // at 10.2 beneath the feet rules it out, as do feet above 10. The ground height travels
        // along in the contact.
        float const w = (tri[0].z + tri[1].z + tri[2].z) / 3.0f;
        if (ground > w + 0.1f || f.z > w)
            continue;
        return {.height = w, .normal = {0.0f, 0.0f, 1.0f}, .kind = kSurfaceWater,
                .source = SurfaceContact::source_t{std::in_place_index<3>, ground}};
    }
    return terrain.Sample({f.x, f.y});
}

// --- The step

void StepPlayer(PlayerState& player, PlayerStepContext& ctx, control_record_t const& controls, bool freeze,
                player_step_block_t& block, float dt) {
    // Copied before anything changes: the tail compares the old jump key with the new one, and a
    // frozen player returns to the old position.
    control_record_t const previous_controls = player.controls_;
    V3 const position_before = player.motion_.position_;
    bool const grounded_before = IsGrounded(player.motion_);
    player.time_accumulator_ += dt;
    ctx.types.clear();

    if (player.motion_.tumbling_) {
        while (player.time_accumulator_ > kTumbleStep) {
            player.time_accumulator_ -= kTumbleStep;
            StepTumblingBody(player, ctx.terrain);
        }
        // Read back even when no sub-step ran, so the tail below works from the tumbling body.
        ReadTumblingMotion(player);
    } else {
        // The list is built once and shared by the frame's sub-steps, so the radius must cover the
        // way travelled in them. At 30 m/s a frame of 0.1 s covers 3 m.
        BuildContacts(player.motion_, ctx, block.contacts_);
        float stepped = 0.0f;
        // A fall during a sub-step ends the loop. The time still owed stays in the accumulator and
        // goes to the tumbling body in the next frame.
        while (player.time_accumulator_ > kRideStep && !player.motion_.tumbling_) {
            player.time_accumulator_ -= kRideStep;
            // The sub-step writes to `next` while `previous` stays as it was, so it can compare
            // both. The surface is chosen at the old position, before the rider moves.
            PlayerMotion const previous = player.motion_;
            PlayerMotion next = previous;
            next.surface_ = SelectSurface(previous, ctx.terrain, block.contacts_);
            RidePlayerSubStep(next, player, previous, ctx, controls, previous_controls, block.contacts_, block);
            player.motion_ = next;
            stepped += kRideStep;
        }
        if (!player.motion_.tumbling_)
            UpdateCharacterPosture(player.posture_, player.motion_, ctx.terrain, controls, ctx.history,
                                   ctx.participant_id, stepped, ctx.time);
    }

    CommonTail(player, ctx, controls, previous_controls, grounded_before);

    // Comes after the tail, so events are still raised and the owed time is still used up, but a
    // movement or jump impulse from this step is undone. The heading keeps its new value, and the
    // travel direction follows it.
    if (freeze) {
        PlayerMotion& m = player.motion_;
        m.position_ = position_before;
        m.velocity_dir_ = NormalizeOrDefault(m.heading_ * m.heading_length_);
        m.speed_ = 0.0f;
    }
    player.controls_ = controls;
    player.last_step_time_ = ctx.time;
    // Must come last, after a freeze has put the position and speed back, or readers would see the
    // summary of the discarded movement.
    SyncPlayerSummary(player);
}

void SyncPlayerSummary(PlayerState& player) {
    PlayerMotion const& m = player.motion_;
    bool const tumbling = m.tumbling_ != 0;
    V3 const neck = GetCharacterJointPosition(player.posture_, 18, tumbling);
    V3 const ankles = GetCharacterJointPosition(player.posture_, 28, tumbling);
    // Before a pose exists the joints have no usable positions, so the motion's own position
    // stands in for the centre.
    player.center_ = player.posture_.has_pose_ ? (neck + ankles) * 0.5f : m.position_;
    player.velocity_ = Velocity(m);
    math::Vec3<float> const f = FacingDirection(m);
    math::Vec2<float> const h{f.x, f.y};
    float const len = math::length(h);
    // A heading straight up or down has no horizontal part to normalise. The field then keeps its
    // last direction, so readers still get a unit vector.
    if (len * len > math::zero_length_sq)
        player.heading_ = h / len;
    player.sport_ = m.sport_;
}

}  // namespace game
