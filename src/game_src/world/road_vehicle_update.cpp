/*
 * Drives cars, buses and groomers round closed lanes of points. The vehicles know of each other
 * through a positions table: UpdateRoadVehicle writes its own entry, lets FindLeader search the
 * table, adjusts its speed, moves, and writes the entry again. The new pose then goes to the
 * entity tree as shape and motion, and LayTracks marks the snow when the vehicle is near the view.
 * In a multiplayer session none of this runs and the vehicle has no shapes.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/skimarks_stamps.h"
#include "game_src/world/entity_motion.h"
#include "game_src/world/loose_object_motion.h"
#include "game_src/world/train_data.h"
#include "game_src/world/view_volume.h"
#include "game_src/world/world_families.h"
#include "game_src/world/world_sound.h"
#include "math_src/model_matrix.h"

namespace game {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using ns_entitydata::car_position_t;
using ns_entitydata::car_positions_t;
using ns_entitydata::Train_Car;

// Behind a leader doing 10 m/s a vehicle aims for 9.5 m/s, so the gap slowly widens.
constexpr float kFollowFactor = 0.95f;
constexpr float kFarAhead = 10000.0f;  // metres: a leader farther than this is not followed
// The two wheel bands lie this far to either side of the driven line, 2.5 m apart.
constexpr float kTrackHalfGauge = 1.25f;
constexpr float kTrackWidth = 0.4f;
constexpr std::uint8_t kTrackAmount = 10;
constexpr float kTrackMargin = 10.0f;  // metres outside the view volume where tracks are still laid

V3 UnitOr(V3 v, V3 fallback) {
    float const l2 = math::length_sq(v);
    return l2 > math::zero_length_sq ? v / std::sqrt(l2) : fallback;
}

V3 GroundNormalAt(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return {0.0f, 0.0f, 1.0f};
    return ns_scene::SampleGroundNormal(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                        terrain.world_max_, x, y, terrain.cell_size_.x, terrain.cell_size_.y);
}

// Whether the point lies within `margin` metres of every plane of the view volume.
bool NearView(math::Frustum const& view, V3 p, float margin) {
    // The sum is a distance in metres only if the plane normals have unit length. With a margin of
    // 10, a point 8 m outside a plane passes and one 12 m outside fails.
    for (math::Vec4<float> const& plane : view.planes_)
        if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < -margin)
            return false;
    return true;
}

// The sampler is fed before the terrain is checked, so it follows the vehicle even when there is
// nothing to mark. A groomer leaves one mark along the segment and passes on the session's shared
// random cursor; the others leave two parallel bands.
void LayTracks(Train_Car& car, SessionInfo const& info, SessionMutator& mutator) {
    auto const segments = car.track.Update(car.position, info.time_);
    if (!segments || info.scene_proxy_.editor_scene_ == nullptr)
        return;
    math::Line3<float> const& s = segments->second;
    V2 const a{s.start.x, s.start.y}, b{s.end.x, s.end.y};
    if (car.groomer) {
        ns_skimarkshandler::AddTrackMarkBetween(mutator.skimarks_handler_, {a, b}, info.scene_proxy_,
                                                {RandomFloatSequence(), &mutator.immortal_.Data().random_cursor_});
        return;
    }
    V2 const d = b - a;
    float const l2 = math::dot(d, d);
    // The travel direction turned by a quarter and scaled to half the gauge: d = (0, 2) gives
    // (-1.25, 0). A segment without length has no direction, so the offset falls back to the y
    // axis.
    V2 const offset = l2 > math::zero_length_sq ? V2{-d.y, d.x} / std::sqrt(l2) * kTrackHalfGauge
                                                : V2{0.0f, kTrackHalfGauge};
    V2 const mid = (a + b) * 0.5f;
    for (float const side : {-1.0f, 1.0f}) {
        // Stretched by a tenth about its middle, a 2 m piece reaches 0.1 m past both ends, so
        // pieces that meet end to end overlap without a gap.
        V2 const from = mid + (a - mid) * 1.1f + offset * side;
        V2 const to = mid + (b - mid) * 1.1f + offset * side;
        ns_skimarkshandler::AddWideTrackMark(mutator.skimarks_handler_, {from, to}, info.scene_proxy_, kTrackAmount,
                                             kTrackWidth);
    }
}

}  // namespace

// Returns an index into positions, not an entity id. The vehicle's own segment is searched first,
// then the next three, and the first segment with a candidate ends the search; distance only
// decides between vehicles on the same segment. The lane passed in must be the one positions[self]
// is on, and that entry must be up to date.
std::optional<std::size_t> FindLeader(std::span<car_position_t const> positions, std::size_t self,
                                      std::span<V3 const> lane) {
    std::size_t const n = lane.size();
    if (n == 0 || self >= positions.size())
        return std::nullopt;
    car_position_t const& me = positions[self];
    V3 const start = lane[me.segment % n];
    float const my_progress = math::length_sq(me.position - start);
    // On a lane of three points the last pass comes back to the own segment, and there the
    // progress test no longer applies.
    for (std::uint64_t ahead = 0; ahead < 4; ++ahead) {
        std::optional<std::size_t> best;
        float best_sq = kFarAhead * kFarAhead;
        for (std::size_t k = 0; k < positions.size(); ++k) {
            car_position_t const& other = positions[k];
            // Segment counters grow without wrapping, so they are compared modulo the point count:
            // on a lane of 10 points, 2 and 12 are the same segment.
            if (k == self || other.lane != me.lane || other.segment % n != (me.segment + ahead) % n)
                continue;
            // On the own segment only a vehicle strictly farther from its first point qualifies:
            // at 5 m (25) one at 8 m (64) is taken and one at 3 m (9) is not. Two at equal
            // distance do not follow each other.
            if (ahead == 0 && !(math::length_sq(other.position - start) > my_progress))
                continue;
            float const d = math::length_sq(other.position - me.position);
            if (d < best_sq) {
                best_sq = d;
                best = k;
            }
        }
        if (best)
            return best;
    }
    return std::nullopt;
}

// Cars and buses drive everywhere all the time; groomers only near the view (the world update
// decides). Each follows the vehicle ahead on its lane at a little less than its speed.
void UpdateRoadVehicle(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* car = EntityData<Train_Car>(entity);
    if (car == nullptr || car->positions == nullptr || info.scene_info_ == nullptr)
        return;
    if (info.session_state_.multiplayer_ != nullptr) {
        car->active = false;
        entity.shapes_.clear();
        return;
    }
    car->active = true;
    auto const& lanes = info.scene_info_->car_lanes_;
    // The empty-lane test also protects the modulo operations below from a zero count.
    if (car->lane >= lanes.size() || lanes[car->lane].empty())
        return;
    std::vector<V3> const& lane = lanes[car->lane];
    std::size_t const n = lane.size();
    car_positions_t& positions = *car->positions;
    // The entry must already exist; a vehicle missing from the table stays where it is.
    auto const mine = std::find_if(positions.begin(), positions.end(),
                                   [&](car_position_t const& p) { return p.entity == entity.id_; });
    if (mine == positions.end())
        return;
    std::size_t const self = static_cast<std::size_t>(mine - positions.begin());
    // Written before the search because FindLeader reads this entry as the vehicle's own place.
    positions[self].lane = car->lane;
    positions[self].segment = car->segment;
    positions[self].position = car->position;

    float const dt = info.step_;
    // Cruising speed is the default and stays in force when there is no leader or the leader has
    // no vehicle payload.
    car->target_speed = car->groomer ? ns_entitydata::kGroomerSpeed : ns_entitydata::kCarSpeed;
    if (std::optional<std::size_t> const leader = FindLeader(positions, self, lane)) {
        auto const* ahead = EntityData<Train_Car>(mutator.entity_tree_.entity(positions[*leader].entity));
        if (ahead != nullptr)
            car->target_speed = kFollowFactor * ahead->speed;
    }
    // The share of the gap is capped at 1, so a long step lands on the target and does not
    // overshoot. At 0.05 s the share is 0.2: from rest towards 10 m/s the speed becomes 2 m/s.
    car->speed += std::min(std::max(4.0f * dt, 0.0f), 1.0f) * (car->target_speed - car->speed);

    V3 const before = car->position;
    // The modulo closes the lane: after the last point comes the first.
    V3 const current = lane[car->segment % n];
    V3 const next = lane[(car->segment + 1) % n];
    V3 const direction = UnitOr(next - before, {0.0f, 1.0f, 0.0f});
    // The direction is a unit vector in space but only x and y are applied, so slopes shorten the
    // horizontal travel: with (0.8, 0, 0.6), 10 m/s covers 8 m/s on the map. Height follows the
    // ground instead, by a fifth of the gap per update.
    V3 moved{before.x + direction.x * car->speed * dt, before.y + direction.y * car->speed * dt, before.z};
    moved.z += 0.2f * (LooseGroundHeight(info.scene_proxy_, moved.x, moved.y) - moved.z);
    car->position = moved;
    // The path takes the new direction at once while the body turns into it gradually, by a tenth
    // of the difference in a step of 0.05 s.
    car->forward = UnitOr(car->forward + (direction - car->forward) * (2.0f * dt), direction);
    V3 const ground = GroundNormalAt(info.scene_proxy_, moved.x, moved.y);
    car->up = UnitOr(car->up + (ground - car->up) * (3.0f * dt), {0.0f, 0.0f, 1.0f});
    // The segment advances once the next point is the nearer one, about halfway, so the vehicle
    // then steers for the point after it and cuts the corner. It advances by one at most per
    // update.
    if (math::length_sq(moved - next) < math::length_sq(moved - current))
        ++car->segment;
    // Written a second time so that vehicles updated later in this step see the new place.
    positions[self].segment = car->segment;
    positions[self].position = car->position;

    math::Mat4 const m = math::transform_segment_frame(car->forward, car->up, car->position, car->scale);
    EntityTree& tree = mutator.entity_tree_;
    tree.SetBodyShape(entity.id_, {.points = car->shape.corners, .capsule = car->shape.capsule}, m, 3);
    Entity& placed = tree.entity(entity.id_);
    SetShapesMotion(placed, before, car->position, dt);

    if (NearView(info.view_volume_, car->position, kTrackMargin))
        LayTracks(*car, info, mutator);
    // Choosing by the parity of the id keeps a vehicle on the same sound from update to update.
    char const* sound = car->groomer ? "snowgroomer_beep0" : (entity.id_ % 2 == 0 ? "train_car0" : "train_car1");
    mutator.PlaySound(WorldSound(sound, 1.0f, placed.box_.centre, info.time_, false));
}

}  // namespace game
