#pragma once
// What sliders and rollers share when they move: one ballistic step over the terrain, a velocity in
// spherical angles and back, the furrow they plough into
// the ski marks and their shapes set from their model under a new pose.
//
//   ballistic_point_t const next = LooseBallisticStep(info.scene_proxy_, p, v, info.step_, kFriction);
//   LayLooseTrack(data.track_, next.position, info, mutator, data.track_width_);
//   PlaceLooseShapes(entity.id_, data.model_, pose, before, next.position, info.step_, mutator.entity_tree_);
//
// Free functions; worker thread, like the families that call them.

#include <cstdint>

#include "game_src/player/ballistic_step.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game {

class EntityTree;
struct SceneProxy;
struct SessionInfo;
struct SessionMutator;
struct TrackSampler;
namespace ns_entitydata {
struct loose_model_t;
struct RollerData;
struct SliderData;
}

// Heading (radians about z, from +x) and pitch (radians from straight up) of a velocity.
struct spherical_angles_t {
    float heading = 0.0f;
    float pitch = 1.5707964f;
};

// The angles of v: heading = asin(y / |v_xy|) (|v_xy| taken as 1e-6 when 0), pi minus that for
// negative x; pitch = acos(z / |v|). A velocity of squared length at most 2^-21 has no direction and
// gives `unchanged`.
spherical_angles_t AnglesOf(math::Vec3<float> v, spherical_angles_t unchanged);
// The unit vector of the angles.
math::Vec3<float> UnitFromAngles(spherical_angles_t a);

// One step of PredictBallisticPoint over the terrain under `position` (flat ground at height 0
// without terrain): gravity, a 40 m/s cap, and on the ground a slowing of 10 x `friction` m/s^2.
ballistic_point_t LooseBallisticStep(SceneProxy const& terrain, math::Vec3<float> position,
                                     math::Vec3<float> velocity, float step, float friction);

// The terrain height under (x, y); 0 without terrain.
float LooseGroundHeight(SceneProxy const& terrain, float x, float y);

// Feeds the position to the track sampler at the session time and stamps a band `width` metres wide
// and of amount 128 along the newest segment it hands out.
void LayLooseTrack(TrackSampler& track, math::Vec3<float> position, SessionInfo const& info,
                   SessionMutator& mutator, float width);

// The entity's box and capsule from the model under `transform` (the capsule shortened by two
// radii), then every shape given the motion from `from` to `to` over `step` seconds.
void PlaceLooseShapes(std::uint32_t id, ns_entitydata::loose_model_t const& model, math::Mat4 const& transform,
                      math::Vec3<float> from, math::Vec3<float> to, float step, EntityTree& tree);

// The pose a slider is drawn and shaped with: its position lifted by its height offset, turned to
// its smoothed heading and tilted by its smoothed pitch (pi / 2 lies as modelled).
math::Mat4 SliderPose(ns_entitydata::SliderData const& s);
// The pose of a roller: its model, centred on its axle, lifted by its radius off the ground point,
// the axle across its heading, turned about the axle by its roll angle.
math::Mat4 RollerPose(ns_entitydata::RollerData const& r);

}  // namespace game
