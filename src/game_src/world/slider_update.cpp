#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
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
using ns_entitydata::SliderData;

constexpr float kKickPause = 0.5f;          // seconds after a kick before the next one counts
constexpr float kStartBlend = 0.8f;         // a resting slider keeps this much of its own lie
constexpr float kPushBlend = 0.45f;         // a moving slider takes this much of a new push
constexpr float kBounceKeep = 0.1f;         // speed kept when it runs into something still
constexpr float kBounceTurn = 2.0943952f;   // 120 degrees: a bounce turns by 120 to 240
constexpr float kStopSpeed = 5.0f / 3.6f;   // m/s: slower than 5 km/h, friction holds it
constexpr float kFriction = 0.15f;          // 1.5 m/s^2 on the ground
constexpr float kSmoothingRate = 10.0f;     // per second

// A push from a moving shape (speed k, unit direction d).
void Push(SliderData& s, float k, V3 d) {
    spherical_angles_t const along = AnglesOf(d, {});
    if (s.speed_ == 0.0f) {
        s.heading_ = along.heading + kStartBlend * math::shortest_turn(along.heading, s.smoothed_heading_);
        s.pitch_ = along.pitch + kStartBlend * (s.smoothed_pitch_ - along.pitch);
        float const facing = math::dot(UnitFromAngles(along), UnitFromAngles({s.smoothed_heading_, s.smoothed_pitch_}));
        s.speed_ = k * std::clamp(1.5f * facing, 0.1f, 1.5f);
        return;
    }
    float const old_speed = s.speed_;
    s.speed_ += kPushBlend * (k - s.speed_);
    s.heading_ += kPushBlend * math::shortest_turn(s.heading_, along.heading);
    s.pitch_ += kPushBlend * (along.pitch - s.pitch_);
    if (k * k < old_speed * old_speed)
        s.speed_ = old_speed;  // a slower push turns it but does not brake it
}

// Step 1: kicks and bounces, at most one per half second. True when the slider moves afterwards.
void TakeKicks(Entity const& entity, SliderData& s, SessionInfo const& info, SessionMutator& mutator) {
    float const now = info.time_;
    if (s.last_kick_time_ && !(now - *s.last_kick_time_ > kKickPause))
        return;
    contact_slot_t moving, still;
    mutator.entity_tree_.QueryShapeContacts(entity.id_, moving, still);
    if (moving.shape && moving.shape->speed > 0.0f) {
        Push(s, moving.shape->speed, moving.shape->direction);
        s.last_kick_time_ = now;
    } else if (still.shape && s.speed_ != 0.0f) {
        std::uint64_t& cursor = mutator.immortal_.Data().random_cursor_;
        ++cursor;
        float const u = RandomFloatAt(cursor % kRandomTableSize);
        s.speed_ *= kBounceKeep;
        s.heading_ += kBounceTurn * (1.0f + u);
        s.last_kick_time_ = now;
    }
}

}  // namespace

// Resting sliders cost one contact query a frame and are otherwise left alone.
void UpdateSlider(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* s = EntityData<SliderData>(entity);
    if (s == nullptr)
        return;
    TakeKicks(entity, *s, info, mutator);
    if (s->speed_ == 0.0f) {
        // The step that stopped it left its shapes with that step's speed: a slider lying still
        // must not go on pushing the rider as if it still slid.
        SetShapesMotion(entity, s->position_, s->position_, info.step_);
        return;
    }

    float const dt = info.step_;
    V3 const before = s->position_;
    V3 const velocity = UnitFromAngles({s->heading_, s->pitch_}) * s->speed_;
    ballistic_point_t const next = LooseBallisticStep(info.scene_proxy_, before, velocity, dt, kFriction);
    spherical_angles_t const angles = AnglesOf(next.velocity, {s->heading_, s->pitch_});
    s->position_ = next.position;
    s->speed_ = math::length(next.velocity);
    s->heading_ = angles.heading;
    s->pitch_ = angles.pitch;
    if (s->speed_ < kStopSpeed)
        s->speed_ = 0.0f;

    float const x = std::min(kSmoothingRate * dt, 1.0f);
    s->smoothed_speed_ += x * (s->speed_ - s->smoothed_speed_);
    s->smoothed_heading_ += x * math::shortest_turn(s->smoothed_heading_, s->heading_);
    s->smoothed_pitch_ += x * (s->pitch_ - s->smoothed_pitch_);

    LayLooseTrack(s->track_, s->position_, info, mutator, s->track_width_);
    PlaceLooseShapes(entity.id_, s->model_, SliderPose(*s), before, s->position_, dt, mutator.entity_tree_);
}

}  // namespace game
