/*
 * Moves loose objects over the terrain and turns their state into poses, collision shapes and ski
 * marks. A step starts from the ground height and normal under the old position, and the ballistic
 * prediction gives the next point from them. That point can then feed the track sampler, and a
 * pose matrix built from the object's data places its shapes. Nothing is kept here between calls:
 * state lives in the caller's records, the sampler and the session's mutator.
 */
#include "game_src/world/loose_object_motion.h"

#include <algorithm>
#include <cmath>

#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/skimarks/skimarks_stamps.h"
#include "game_src/world/entity_motion.h"
#include "game_src/world/slider_roller_data.h"
#include "game_src/world/track_sampler.h"
#include "math_src/direction.h"
#include "math_src/model_matrix.h"

namespace game {
namespace {

constexpr float kDegenerateSq = 4.7683716e-7f;  // 2^-21
constexpr float kSpeedCap = 40.0f;              // m/s
constexpr float kMaxLiftOffAngle = 1.3f;        // radians off the ground normal
constexpr float kHorizontalDrag = 0.006f;
constexpr std::uint8_t kTrackAmount = 128;

// Both pointers must be set before the terrain is sampled. Without them height 0 and an upright
// normal together describe one flat plane, and no track is stamped.
bool HasTerrain(SceneProxy const& terrain) {
    return terrain.editor_scene_ != nullptr && terrain.material_grid_ != nullptr;
}

}  // namespace

spherical_angles_t AnglesOf(math::Vec3<float> v, spherical_angles_t unchanged) {
    // Returning early keeps the last heading and pitch of an object that has all but stopped,
    // below about 0.0007 m/s, and keeps a zero length out of the conversion.
    if (math::length_sq(v) <= kDegenerateSq)
        return unchanged;
    math::spherical_t const s = math::CartesianToSpherical(v);
    return {.heading = s.azimuth, .pitch = s.polar};
}

// Inverse of AnglesOf up to length: heading 0 with pitch pi / 2 gives (1, 0, 0), and pitch 0 gives
// straight up.
math::Vec3<float> UnitFromAngles(spherical_angles_t a) {
    float const s = std::sin(a.pitch);
    return {s * std::cos(a.heading), s * std::sin(a.heading), std::cos(a.pitch)};
}

float LooseGroundHeight(SceneProxy const& terrain, float x, float y) {
    return HasTerrain(terrain) ? terrain.GetGroundPoint({x, y}).z : 0.0f;
}

// The normal of the interpolated ground half a metre either way. SceneProxy::GetNormal reads the
// nearest cells, which on a steady slope turns flat whenever two of its samples share a cell: a
// ball then leaves the slope as if off a kicker at every such cell.
math::Vec3<float> GroundNormal(SceneProxy const& terrain, float x, float y) {
    if (!HasTerrain(terrain))
        return {0.0f, 0.0f, 1.0f};
    constexpr float d = 0.5f;
    float const dx = terrain.GetGroundPoint({x + d, y}).z - terrain.GetGroundPoint({x - d, y}).z;
    float const dy = terrain.GetGroundPoint({x, y + d}).z - terrain.GetGroundPoint({x, y - d}).z;
    // Cross product of the two ground tangents, divided by 2d. A 45 degree rise along x has dx =
    // 1, dy = 0 and n = (-1, 0, 1). As z is 1, the length is at least 1 and the division is sound.
    math::Vec3<float> const n{-dx, -dy, 2.0f * d};
    return n / math::length(n);
}

ballistic_point_t LooseBallisticStep(SceneProxy const& terrain, math::Vec3<float> position,
                                     math::Vec3<float> velocity, float step, float friction) {
    math::Vec3<float> const normal = GroundNormal(terrain, position.x, position.y);
    return PredictBallisticPoint(position, velocity, normal, LooseGroundHeight(terrain, position.x, position.y),
                                 step, friction, kSpeedCap, kMaxLiftOffAngle, kHorizontalDrag);
}

void LayLooseTrack(TrackSampler& track, math::Vec3<float> position, SessionInfo const& info,
                   SessionMutator& mutator, float width) {
    // The sampler is fed before the terrain check, so it follows the object even when nothing can
    // be stamped.
    auto const segments = track.Update(position, info.time_);
    if (!segments || !HasTerrain(info.scene_proxy_))
        return;
    math::Line3<float> const& s = segments->second;
    ns_skimarkshandler::AddWideTrackMark(mutator.skimarks_handler_, {{s.start.x, s.start.y}, {s.end.x, s.end.y}},
                                         info.scene_proxy_, kTrackAmount, width);
}

void PlaceLooseShapes(std::uint32_t id, ns_entitydata::loose_model_t const& model, math::Mat4 const& transform,
                      math::Vec3<float> from, math::Vec3<float> to, float step, EntityTree& tree) {
    tree.SetBodyShape(id, {.points = model.corners, .capsule = model.capsule}, transform, 3);
    // The motion comes last, so that it lands on the shapes SetBodyShape leaves on the entity.
    SetShapesMotion(tree.entity(id), from, to, step);
}

math::Mat4 SliderPose(ns_entitydata::SliderData const& s) {
    return math::make_rotation_pose({.position = s.position_,
                                     .height_offset = s.height_offset_,
                                     .scale = s.scale_,
                                     .rot_z = s.smoothed_heading_,
                                     .rot_x = s.smoothed_pitch_});
}

math::Mat4 RollerPose(ns_entitydata::RollerData const& r) {
    return math::make_pose_matrix({.position = r.position_,
                                   .height_offset = 0.5f * r.diameter_,
                                   .scale = r.scale_,
                                   .rot_z = r.heading_,
                                   .rot_x = r.roll_angle_});
}

}  // namespace game
