/*
 * Moves trains along a closed cycle of rail distance and places each car by sampling the rail
 * polyline at its front and back. AdvanceTrainDistance moves the head of the train; UpdateRailway
 * then derives the cars from it, smooths their ends and up vector against the values kept in the
 * Wagon, and hands pose and motion to the entity tree. The smoothed ends are written back, so each
 * update builds on the last one. The car nearest to the player decides where the running sound is
 * played.
 */
#include <cmath>
#include <optional>

#include "game_src/player/player_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/entity_motion.h"
#include "game_src/world/train_data.h"
#include "game_src/world/world_families.h"
#include "game_src/world/world_sound.h"
#include "math_src/direction.h"
#include "math_src/model_matrix.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using ns_entitydata::Railway;
using ns_entitydata::Wagon;

// A share per update, not per second, so how far a car lags depends on the update rate.
constexpr float kSmoothing = 0.1f;
constexpr float kJumpDistance = 10.0f;       // metres: a farther move is a wrap, not smoothed
constexpr float kCollapsedSq = 0.01f;        // (0.1 m)^2
constexpr float kSoundReachSq = 22500.0f;    // (150 m)^2

V3 GroundNormalAt(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return {0.0f, 0.0f, 1.0f};
    return ns_scene::SampleGroundNormal(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                        terrain.world_max_, x, y, terrain.cell_size_.x, terrain.cell_size_.y);
}

V3 UnitOr(V3 v, V3 fallback) {
    // The squared length is tested before the division, so a vanishing vector yields the fallback
    // and not infinities.
    float const l2 = math::length_sq(v);
    return l2 > math::zero_length_sq ? v / std::sqrt(l2) : fallback;
}

}  // namespace

// The cycle is the rail plus the whole train, so the head wraps only when the last car has run off
// the end. With 1000 m of rail and 5 cars of 10 m it is 1050 m: at 1049 m the last car's back is
// at 999 m, and two metres later the head is at 1 m. fmod keeps the sign of its first argument,
// hence the correction for a negative distance. A cycle that is not positive leaves the distance
// unchanged.
float AdvanceTrainDistance(float distance, float step, float rail_length, float car_length, std::uint64_t cars) {
    float const loop = rail_length + car_length * static_cast<float>(cars);
    if (!(loop > 0.0f))
        return distance;
    float const d = std::fmod(distance + ns_entitydata::kTrainSpeed * step, loop);
    return d < 0.0f ? d + loop : d;
}

// The trains run round their railway at a steady speed: past the end they come back in at the start.
void UpdateRailway(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* railway = EntityData<Railway>(entity);
    // The length must be positive because the car fractions below are divided by it.
    if (railway == nullptr || railway->points.size() < 2 || !(railway->length > 0.0f))
        return;
    float const dt = info.step_;
    EntityTree& tree = mutator.entity_tree_;
    V3 const player = GetPlayerCenterPosition(info.players_[0]);
    std::optional<V3> nearest;
    float nearest_sq = kSoundReachSq;

    for (ns_entitydata::railway_train_t& train : railway->trains) {
        train.distance = AdvanceTrainDistance(train.distance, dt, railway->length, train.car_length, train.car_count);
        // Unlike distance, run is never wrapped here and keeps growing.
        train.run += ns_entitydata::kTrainSpeed * dt;
        for (std::size_t i = 0; i < train.car_ids.size(); ++i) {
            Entity& car = tree.entity(train.car_ids[i]);
            auto* wagon = EntityData<Wagon>(car);
            if (wagon == nullptr)
                continue;
            // Car i has its front i car lengths behind the head. While a train enters or leaves,
            // the fraction can be below 0 or above 1.
            float const d = train.distance - train.car_length * static_cast<float>(i);
            V3 front = math::polyline_point_at_fraction(railway->points, railway->measure, d / railway->length);
            V3 back = math::polyline_point_at_fraction(railway->points, railway->measure,
                                                       (d - train.car_length) / railway->length);
            V3 const old_front = wagon->front;
            // Measured against the unsmoothed target; after smoothing, the move would look ten
            // times shorter and a wrap could pass for ordinary travel.
            bool const near = math::length_sq(front - old_front) < kJumpDistance * kJumpDistance;
            if (near) {
                // A tenth of the gap is closed: a target 5 m away moves the end by 0.5 m.
                front = wagon->front + (front - wagon->front) * kSmoothing;
                back = wagon->back + (back - wagon->back) * kSmoothing;
            }
            V3 const middle = (front + back) * 0.5f;
            V3 const ground = GroundNormalAt(info.scene_proxy_, middle.x, middle.y);
            // The up vector is eased even when the ends have jumped, so a wrapped car still tilts
            // gradually to its new ground.
            V3 const up = UnitOr(wagon->up + (ground - wagon->up) * kSmoothing, {0.0f, 0.0f, 1.0f});
            if (math::length_sq(front - back) < kCollapsedSq)
                return;
            V3 const forward = UnitOr(front - back, {0.0f, 1.0f, 0.0f});
            math::Mat4 const m = math::transform_segment_frame(forward, up, middle, 1.0f);
            tree.SetBodyShape(car.id_, {.points = wagon->shape.corners, .capsule = wagon->shape.capsule}, m, 2);
            Entity& moved = tree.entity(car.id_);
            // Only a continuous move gives a speed. A wrap of 500 m in a step of 0.02 s would
            // otherwise read as 25000 m/s for whatever the car touches.
            if (near && dt > 0.0f) {
                V3 const velocity = (front - old_front) / dt;
                SetShapesMotion(moved, old_front, old_front + velocity * dt, dt);
            } else {
                for (collision_shape_t& shape : moved.shapes_)
                    shape.speed = 0.0f;
            }
            wagon->front = front;
            wagon->back = back;
            wagon->centre = middle;
            wagon->up = up;
            float const player_sq = math::length_sq(middle - player);
            if (player_sq < nearest_sq) {
                nearest_sq = player_sq;
                nearest = middle;
            }
        }
    }
    // At most one sound per railway and update, and none when no car came within 150 m.
    if (nearest)
        mutator.PlaySound(WorldSound("train_running0", 1.0f, *nearest, info.time_, false));
}

}  // namespace game
