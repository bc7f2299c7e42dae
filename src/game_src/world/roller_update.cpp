#include <algorithm>
#include <cmath>

#include "game_src/player/player_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/entity_motion.h"
#include "game_src/world/loose_object_motion.h"
#include "game_src/world/slider_roller_data.h"
#include "game_src/world/world_families.h"
#include "math_src/angle.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using ns_entitydata::RollerData;

using math::kPi;
constexpr float kDegenerateSq = 4.7683716e-7f;  // 2^-21
constexpr float kTriggeredSpeed = 25.0f;        // m/s, whatever the rider's speed
constexpr float kAimDistance = 2.0f;            // metres ahead where a triggered roller aims
constexpr float kFriction = 0.03f;              // 0.3 m/s^2: rolling loses little
constexpr float kMinRollSq = 1.0000001e-6f;     // (1 mm)^2 of horizontal travel
constexpr float kHeadingFollow = 0.1f;          // of the turn towards the travel, per step
constexpr float kLeaveScale = 1.5f;             // of the world rectangle about its centre
constexpr float kMinDiameter = 0.01f;           // metres: a degenerate model still rolls finitely

V3 UnitOr(V3 v, V3 fallback) {
    float const l = math::length(v);
    return l * l > kDegenerateSq ? v / l : fallback;
}

// Steps 1 and 2: a waiting roller starts when the rider enters its trigger sphere (triggered ones,
// off downhill against their heading at full speed) or when anything touches it (the others, with
// the pushing shape's motion). True when it rolls.
bool Started(Entity const& entity, RollerData& r, SessionInfo const& info, SessionMutator& mutator) {
    if (r.start_time_)
        return true;
    if (r.triggered_) {
        V3 const rider = GetPlayerCenterPosition(info.players_[0]);
        if (!(math::length_sq(rider - r.trigger_point_) < r.trigger_radius_ * r.trigger_radius_))
            return false;
        float const h = math::wrap_one_turn(r.heading_ + kPi);
        float const x = r.position_.x + kAimDistance * std::cos(h);
        float const y = r.position_.y + kAimDistance * std::sin(h);
        V3 const aim{x, y, LooseGroundHeight(info.scene_proxy_, x, y)};
        r.heading_ = h;
        r.direction_ = UnitOr(aim - r.position_, {std::cos(h), std::sin(h), 0.0f});
        r.speed_ = kTriggeredSpeed;
        r.start_time_ = info.time_;
        return true;
    }
    contact_slot_t moving, still;
    mutator.entity_tree_.QueryShapeContacts(entity.id_, moving, still);
    if (moving.shape) {
        r.direction_ = moving.shape->direction;
        r.speed_ = moving.shape->speed;
    } else if (still.shape) {
        r.direction_ = {0.0f, 1.0f, 0.0f};
        r.speed_ = 0.0f;
    } else {
        return false;
    }
    r.start_time_ = info.time_;
    return true;
}

bool OutsideEnlargedWorld(SceneProxy const& terrain, V3 p) {
    if (terrain.editor_scene_ == nullptr)
        return false;
    math::Vec2<float> const mid = (terrain.world_min_ + terrain.world_max_) * 0.5f;
    math::Vec2<float> const lo = mid + (terrain.world_min_ - mid) * kLeaveScale;
    math::Vec2<float> const hi = mid + (terrain.world_max_ - mid) * kLeaveScale;
    return p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y;
}

}  // namespace

// Waiting rollers cost a contact query (or a distance to the rider) a frame; started ones roll for
// good, also when they come to rest in a hollow.
void UpdateRoller(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* r = EntityData<RollerData>(entity);
    if (r == nullptr || !Started(entity, *r, info, mutator))
        return;

    float const dt = info.step_;
    V3 const before = r->position_;
    ballistic_point_t const next =
        LooseBallisticStep(info.scene_proxy_, before, r->direction_ * r->speed_, dt, kFriction);
    r->position_ = next.position;
    r->speed_ = math::length(next.velocity);
    r->direction_ = UnitOr(next.velocity, {0.0f, 1.0f, 0.0f});

    V3 const moved = r->position_ - before;
    if (moved.x * moved.x + moved.y * moved.y > kMinRollSq) {
        float const travel_heading = AnglesOf(moved, {r->heading_, 0.0f}).heading;
        r->heading_ += kHeadingFollow * math::shortest_turn(r->heading_, travel_heading);
        r->roll_angle_ -= 2.0f * math::length(moved) / std::max(r->diameter_, kMinDiameter);
    }

    PlaceLooseShapes(entity.id_, r->model_, RollerPose(*r), before, r->position_, dt, mutator.entity_tree_);
    if (OutsideEnlargedWorld(info.scene_proxy_, r->position_))
        mutator.QueueEntityRemoval(entity.id_);
    LayLooseTrack(r->track_, r->position_, info, mutator, r->track_width_);
}

}  // namespace game
