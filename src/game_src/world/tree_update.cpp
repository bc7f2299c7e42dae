/*
 * Runs one tree for one step: melts or restores its snow, moves a falling trunk, rebuilds its
 * collision capsule, then looks for a reason to fall or rustle. A fall starts in two ways:
 * players_[0] enters the tree's trigger sphere, or a nearby body hits it hard enough. Either way
 * the tree's own payload stores direction, speed and start time, and later updates compute the
 * trunk's pose from these. Falls on entry also share one session-wide time stamp, which keeps two
 * of them from starting together.
 */
#include <algorithm>
#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/tree_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/world/tree_data.h"
#include "game_src/world/world_families.h"
#include "game_src/world/world_sound.h"
#include "math_src/bounds.h"
#include "math_src/direction.h"
#include "math_src/remap.h"
#include "util_src/log.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;

constexpr float kMaxLean = 0.17453292f;             // 10 degrees: leaning more, a tree stays up
constexpr float kFallSpacing = 0.05f;               // seconds between two trees starting to fall
constexpr float kFallDuration = 0.99f;              // seconds of the falling animation
constexpr float kEntryFallSpeed = 8.333334f;        // 30 km/h
constexpr float kTouchReachSq = 4.0f;               // a hitter within 2 m touches
constexpr float kTouchInterval = 2.0f;              // seconds between two touches that count
constexpr float kPlayerFallSpeedSq = 156.25f;       // 12.5 m/s: a faster rider may fell a tree
constexpr double kPlayerFallChance = 0.005;         // per accepted contact
constexpr float kAvalancheFallSpeedSq = 1.9290125f; // 1.3889 m/s (5 km/h)

// The fastest shape's velocity of an entity: direction and speed.
std::pair<V3, float> FastestShape(Entity const& e) {
    // The +y direction with speed 0 is what comes back when no shape moves; callers can use it as
    // a unit vector without a check. On equal speeds the first shape wins.
    std::pair<V3, float> best{{0.0f, 1.0f, 0.0f}, 0.0f};
    for (collision_shape_t const& s : e.shapes_)
        if (s.speed > best.second)
            best = {s.direction, s.speed};
    return best;
}

collision_shape_t TrunkCapsule(V3 base, V3 top, float radius) {
    // A capsule with equal ends has no axis, so the top is put slightly below the base: 0.025 m
    // for a radius of 0.5.
    if (base == top)
        top = base - V3{0.0f, 0.0f, 0.05f * radius};
    return {.geometry = math::Capsule{base, top, radius}};
}

// Where a falling trunk lies after `progress` (0 standing, 1 down): its ends move from the rest pose
// towards the trunk laid from the rest base to 1 m above the ground 4 m along the fall direction,
// kept at its own length about its midpoint.
void LayFallingTrunk(ns_entitydata::Tree& t, SessionInfo const& info, float now) {
    // The impact speed decides how far the trunk goes, not only how fast. At 4.1667 m/s or more
    // the factor is 1 and progress reaches 1 after 0.9 s, passing 0.25 at 0.45 s. At 1.3889 m/s
    // the factor is 0.25, so progress ends at 0.0625 and the trunk merely tilts.
    float const factor = math::remap_clamped(t.fall_speed_, 1.3889f, 4.1667f, 0.25f, 1.0f);
    float const linear = std::clamp((now - t.fall_time_) / 0.9f, 0.0f, 1.0f) * factor;
    float const progress = std::min(linear * linear, 1.0f);
    V3 const dir = t.fall_direction_.value_or(V3{0.0f, 1.0f, 0.0f});
    math::Vec2<float> const at{t.rest_top_.x + 4.0f * dir.x, t.rest_top_.y + 4.0f * dir.y};
    // Without a scene proxy there is no ground to ask, so the height of the tree's own base stands
    // in for it.
    V3 const target{at.x, at.y, info.scene_proxy_.made_ != 0 ? info.scene_proxy_.GetGroundPoint(at).z + 1.0f
                                                               : t.rest_base_.z + 1.0f};
    float const length = math::length(t.rest_top_ - t.rest_base_);
    V3 const mid = (t.rest_base_ + target) * 0.5f;
    // Base and target are rarely one trunk length apart, hence the centring. On flat ground a 10 m
    // trunk standing at the origin has its target at (4, 0, 1) and its midpoint at (2, 0, 0.5), so
    // its ends come to about (-2.85, 0, -0.71) and (6.85, 0, 1.71).
    V3 const along = math::unit_direction({t.rest_base_, target});
    V3 const fallen_base = mid - along * (length * 0.5f);
    V3 const fallen_top = mid + along * (length * 0.5f);
    t.current_base_ = t.rest_base_ + (fallen_base - t.rest_base_) * progress;
    t.current_top_ = t.rest_top_ + (fallen_top - t.rest_top_) * progress;
}

void AdvanceSnow(ns_entitydata::Tree& t, float dt) {
    t.snow_left_ = std::clamp(t.snow_left_ + t.snow_left_rate_ * dt, 0.0f, 1.0f);
}

bool PushedOverOnEntry(ns_entitydata::Tree const& t, SessionInfo const& info, bool challenge) {
    std::optional<float> const last = info.session_state_.last_tree_fall_time_;
    // The spacing looks at falls on entry only, since a fall by impact does not write that time.
    // During a lift ride nothing is pushed over.
    if ((last && !(info.time_ - *last > kFallSpacing)) || t.falls_on_entry_ == 0 || t.fallen_ != 0 ||
        (t.trigger_needs_challenge_ != 0 && !challenge) || !(std::abs(t.lean_) < kMaxLean) ||
        info.event_history_.ActiveLiftRidePayload() != nullptr)
        return false;
    V3 const centre = GetPlayerCenterPosition(info.players_[0]);
    // The comparison is strict, so a trigger left at radius 0 can't fire.
    return math::length_sq(centre - t.trigger_point_) < t.trigger_radius_ * t.trigger_radius_;
}

}  // namespace

void UpdateTree(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* t = dynamic_cast<ns_entitydata::Tree*>(entity.data_.get());
    if (t == nullptr)
        return;
    bool const challenge = info.event_history_.ActiveChallengePayload() != nullptr;
    // Outside a challenge such a tree is left exactly as it was: snow, shapes and touch state all
    // stand still.
    if (t->challenge_only_ != 0 && !challenge)
        return;
    float const now = info.time_;
    float const dt = info.step_;
    std::uint32_t const id = entity.id_;
    EntityTree& tree = mutator.entity_tree_;

    AdvanceSnow(*t, dt);
    // The window is a little longer than the 0.9 s of motion, leaving time for a step that lays
    // the trunk in its end pose. After it the current ends stay where they are.
    if (t->fallen_ != 0 && now - t->fall_time_ < kFallDuration)
        LayFallingTrunk(*t, info, now);
    entity.shapes_.clear();
    entity.shapes_.push_back(TrunkCapsule(t->current_base_, t->current_top_, t->scale_ * 0.5f));

    if (PushedOverOnEntry(*t, info, challenge)) {
        t->fallen_ = 1;
        t->fall_time_ = now;
        mutator.session_state_.last_tree_fall_time_ = now;
        // With the trigger at the origin and the base at (3, 0, 0) the tree falls along +x, or
        // along -x when reversed. If the two points coincide the direction defaults to +y.
        V3 const away = t->fall_reversed_ != 0 ? t->trigger_point_ - t->rest_base_ : t->rest_base_ - t->trigger_point_;
        t->fall_direction_ = math::direction_or_default({{}, away}, {0.0f, 1.0f, 0.0f});
        t->fall_speed_ = kEntryFallSpeed;
        LOG_I << "Tree" << GetEntityTypeNames()[to_index(entity.subtype_)] << "falls at" << t->rest_base_.x
              << t->rest_base_.y;
        // Room for the trunk lying on the ground, as after a fall by impact.
        tree.SetBodyBox(id, math::scaled_box_bounds(entity.box_, {5.0f, 5.0f}, 1.0f));
    }

    // The second value is compared with a squared distance. A tree pushed over just above gets no
    // further than the fallen_ check below, so its touch time stays unwritten.
    std::optional<std::pair<std::uint32_t, float>> const near = tree.QueryAroundEntity(id);
    if (!near || !(near->second < kTouchReachSq))
        return;
    if (t->last_touch_time_ && !(now - *t->last_touch_time_ >= kTouchInterval))
        return;
    // The same rider brushing past again counts again once the two seconds are over.
    if (t->fallen_ != 0)
        return;

    Entity const& hitter = tree.entity(near->first);
    auto const [direction, speed] = FastestShape(hitter);
    bool const avalanche = hitter.subtype_ == EGameItemSub::Particles_AvalancheProxy0;
    bool falls = false;
    // Trees with an entry trigger never fall by impact; a touch only makes them rustle.
    if (t->falls_on_entry_ == 0 && std::abs(t->lean_) < kMaxLean) {
        if (hitter.subtype_ == EGameItemSub::Character_PlayerProxy && speed * speed > kPlayerFallSpeedSq) {
            // Only a contact fast enough to matter uses up a random number. The mask makes the
            // sequence repeat after 65536 draws: cursor 65536 reads entry 0 again.
            std::uint64_t& cursor = mutator.immortal_.Data().random_cursor_;
            ++cursor;
            falls = RandomDoubleAt(cursor & 0xFFFFu) < kPlayerFallChance;
        } else if (avalanche && speed * speed > kAvalancheFallSpeedSq) {
            falls = true;
        }
    }
    if (falls) {
        if (now - t->fall_time_ > 1.0f)
            mutator.PlaySound(WorldSound("tree_fall", 1.0f, t->rest_base_, now));
        // The trunk goes the way the hitter was moving, and the hitter's speed later sets how far
        // it gets in LayFallingTrunk.
        t->fall_direction_ = direction;
        t->fall_speed_ = speed;
        t->fallen_ = 1;
        t->fall_time_ = now;
        tree.SetBodyBox(id, math::scaled_box_bounds(entity.box_, {5.0f, 5.0f}, 1.0f));
    }
    if (!IsDeadTree(entity.subtype_))
        mutator.PlaySound(WorldSound("tree_rustle", 1.0f, t->rest_base_, now));
    if (falls || hitter.subtype_ == EGameItemSub::Character_PlayerProxy)
        LOG_I << "Tree" << GetEntityTypeNames()[to_index(entity.subtype_)] << (falls ? "falls" : "rustles") << "at"
              << t->rest_base_.x << t->rest_base_.y;
    t->last_touch_time_ = now;
    t->last_toucher_ = near->first;
    // The rate stays in force after the touch until the clamp stops the snow: at -6 a full load is
    // gone in a sixth of a second, at 2 a bare tree is full in half a second. The extra
    // AdvanceSnow makes the touch show in this same step.
    t->snow_left_rate_ = avalanche ? 2.0f : -6.0f;
    AdvanceSnow(*t, dt);
}

}  // namespace game
