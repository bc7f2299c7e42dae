#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/lift_geometry.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/entity_motion.h"
#include "game_src/world/lift_data.h"
#include "game_src/world/view_volume.h"
#include "game_src/world/world_families.h"
#include "math_src/mat4.h"
#include "math_src/remap.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using ns_entitydata::LiftCabinData;
using ns_entitydata::LiftData;

constexpr float kVisibilityMargin = 50.0f;  // metres outside the view volume a cable still counts
constexpr float kRideSpeedup = 6.0f;        // every running lift while the player rides one
constexpr float kLiftSpeedFactor = 1.0f;    // the session's lift speed: nothing changes it
constexpr float kPassBeforeEnd = 2.5f;      // metres before a part's end where a cabin "passes"
constexpr float kSwingTime = 1.5f;          // seconds of swinging after a pass
constexpr float kSwingFade = 0.49f;         // seconds of the swing's rise and fall
constexpr float kSwingMin = 0.05235988f;    // 3 degrees: the idle swing
constexpr float kSwingMax = 0.34906584f;    // 20 degrees: the swing after a pass

bool IsBalloon(EGameItemSub sub) {
    return sub == EGameItemSub::Lift_Luftballong0 || sub == EGameItemSub::Lift_Luftballong1;
}

// A smoothstep rise over [start, start + fade] and fall over [end - fade, end]; the rise wins where
// the two overlap.
float FadeInOut(float t, float start, float end, float fade) {
    auto const smooth = [](float x) { return x * x * (3.0f - 2.0f * x); };
    float r = 1.0f;
    if (t < start + fade)
        r = smooth(std::clamp((t - start) / fade, 0.0f, 1.0f));
    else if (t > end - fade)
        r = 1.0f - smooth(std::clamp((t - (end - fade)) / fade, 0.0f, 1.0f));
    return std::clamp(r, 0.0f, 1.0f);
}

// The rotation by `angle` about the horizontal unit axis (c, s, 0).
math::Mat4 RotationAboutHorizontal(float c, float s, float angle) {
    float const ca = std::cos(angle);
    float const sa = std::sin(angle);
    float const k = 1.0f - ca;
    return {{c * c * k + ca, c * s * k, s * sa, 0.0f,  //
             c * s * k, s * s * k + ca, -c * sa, 0.0f,  //
             -s * sa, c * sa, ca, 0.0f,                 //
             0.0f, 0.0f, 0.0f, 1.0f}};
}

// The lift runs once the player holds the ski passes it asks for; balloons never run.
bool LiftRuns(ns_liftutil::LiftEntityData const& lift, SessionInfo const& info) {
    if (!lift.lift_index || info.scene_info_ == nullptr || IsBalloon(static_cast<EGameItemSub>(lift.subtype)))
        return false;
    auto const& lifts = info.scene_info_->lifts_;
    if (*lift.lift_index >= lifts.size())
        return false;
    auto const caught = static_cast<std::int64_t>(info.CurrentSceneAchievementsEntry().stars_catched_.size());
    return caught >= lifts[*lift.lift_index].required_skipasses_;
}

bool CableInView(ns_liftutil::LiftEntityData const& lift, math::Frustum const& view) {
    return std::any_of(lift.poles.begin(), lift.poles.end(), [&](ns_liftutil::LiftPole const& pole) {
        return InsideViewVolume(view, pole.position, kVisibilityMargin);
    });
}

void MoveCabin(LiftCabinData& data, std::uint32_t id, ns_liftutil::LiftEntityData const& lift, float advance,
               SessionInfo const& info, SessionMutator& mutator) {
    ns_liftutil::LiftCabin& cabin = data.cabin;
    float const now = info.time_;
    V3 const before = cabin.position;
    if (advance != 0.0f && lift.loop_length > 0.0f)
        cabin.loop_distance = std::fmod(cabin.loop_distance + advance, lift.loop_length);

    cabin.motion.part_distance_before = cabin.part_distance;
    cabin = ns_liftutil::PlaceCabinOnCable(lift.moving_cable, cabin);

    // Every part of the loop ends at a pole or wheel; a cabin passes it 2.5 m before the end.
    float const station = std::max(1.0f, lift.moving_cable[cabin.part_index].length.value() - kPassBeforeEnd);
    if (cabin.motion.part_distance_before < station && cabin.part_distance >= station) {
        cabin.motion.last_pass_time = now;
        GameEvent e;
        FillEvent<EEvent::LiftStationPassed>(e, now, cabin.position, ns_events::lift_station_t{lift.subtype});
        mutator.event_history_.PushEvent(std::move(e));
    }

    // The cabin swings a little all the time and strongly for a moment after each pass, about its
    // own across axis.
    float const w = FadeInOut(now - cabin.motion.last_pass_time, 0.0f, kSwingTime, kSwingFade);
    float const amplitude = math::remap_clamped(w, 0.0f, 1.0f, kSwingMin, kSwingMax);
    float const angle = amplitude * std::sin(static_cast<float>(id % 300) + 3.0f * now);
    float const across = cabin.heading + 1.5f * std::numbers::pi_v<float>;
    math::Mat4 const placed = math::mat4_mul(
        math::mat4_mul(math::mat4_translation(cabin.position),
                       RotationAboutHorizontal(std::cos(across), std::sin(across), angle)),
        math::mat4_rotation_z(cabin.heading - 0.5f * std::numbers::pi_v<float>));
    cabin.body_model = placed;
    cabin.hanger_model = placed;

    EntityTree& tree = mutator.entity_tree_;
    entity_model_t const model{.points = data.outline, .capsule = data.capsule};
    tree.SetBodyShape(id, model, math::mat4_translation(cabin.position), 2);
    SetShapesMotion(tree.entity(id), before, cabin.position, info.step_);
}

}  // namespace

// The cabins of one lift: they run round the loop while the lift runs, swing after each pole and
// carry their velocity in their shapes so that the rider feels them as moving obstacles.
void UpdateLiftCabins(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto const* data = EntityData<LiftData>(entity);
    if (data == nullptr)
        return;
    ns_liftutil::LiftEntityData const& lift = data->lift;
    if (lift.moving_cable.empty() || !CableInView(lift, info.view_volume_))
        return;
    float advance = 0.0f;
    if (LiftRuns(lift, info)) {
        float const ride = info.event_history_.ActiveLiftRidePayload() != nullptr ? kRideSpeedup : 1.0f;
        auto const params = ns_liftutil::GetLiftTypeParams(static_cast<EGameItemSub>(lift.subtype));
        advance = params.cable_speed * kLiftSpeedFactor * ride * info.step_;
    }
    EntityTree& tree = mutator.entity_tree_;
    for (std::uint32_t const id : lift.cabin_entity_indices) {
        if (id >= tree.slot_count())
            continue;
        auto* cabin = EntityData<LiftCabinData>(tree.entity(id));
        if (cabin != nullptr)
            MoveCabin(*cabin, id, lift, advance, info, mutator);
    }
}

}  // namespace game
