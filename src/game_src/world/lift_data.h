#pragma once
// The payloads of the lifts in the entity index. The lift renderer builds every lift and power line
// with the lift geometry (scene/lift_geometry.h) when a scene loads and puts each part in the index
// with one of these records; the world update runs the cabins (lift_cabins_update.cpp), the lift
// ride reads the lift and its cabins, and the renderer draws what they hold.
//
//   Lift_Proxy_Lift        LiftData       (the lift; its cabin_entity_indices name the cabins)
//   Lift_Proxy_Cabin       LiftCabinData
//   Lift_Proxy_Pole        LiftPoleData
//   Lift_Proxy_CablePart   LiftCablePartData
//   Lift_Proxy_Wheel,
//   Lift_Proxy_WheelSmall  LiftWheelData

#include <vector>

#include "game_src/scene/entity_tree.h"
#include "game_src/scene/lift_geometry.h"
#include "math_src/capsule.h"
#include "math_src/vec.h"

namespace game::ns_entitydata {

struct LiftData : entity_data_base_t {
    ns_liftutil::LiftEntityData lift;
};

// One cabin (chair, gondola, car, balloon). Besides its place on the moving loop it keeps the
// outline of its sub-type's whole cabin model, so that the world update can set the cabin's box and
// collision capsule at every step without reaching the renderer's meshes.
struct LiftCabinData : entity_data_base_t {
    ns_liftutil::LiftCabin cabin;
    std::vector<math::Vec3<float>> outline;  // model space: the cabin mesh's points (or its box corners)
    math::Capsule capsule;                   // model space: around the outline
};

struct LiftPoleData : entity_data_base_t {
    ns_liftutil::LiftPole pole;
};

struct LiftCablePartData : entity_data_base_t {
    ns_liftutil::LiftCablePart part;
};

struct LiftWheelData : entity_data_base_t {
    ns_liftutil::LiftWheel wheel;
};

}  // namespace game::ns_entitydata
