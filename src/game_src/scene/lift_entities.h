#pragma once
// The payloads of the lift renderer's entities: each is the lift geometry's record as an entity
// payload, so the world update, the lift ride and the renderer find them by dynamic_cast:
//
//   if (auto* cabin = dynamic_cast<ns_entitydata::LiftCabinBody*>(e.data_.get())) cabin->loop_distance ...
//
// Entity sub-types: Lift_Proxy_Pole, Lift_Proxy_CablePart, Lift_Proxy_Wheel and
// Lift_Proxy_WheelSmall, Lift_Proxy_Cabin, Lift_Proxy_Lift.

#include "game_src/scene/entity_tree.h"
#include "game_src/scene/lift_geometry.h"

namespace game::ns_entitydata {

struct LiftPoleBody final : entity_data_base_t, ns_liftutil::LiftPole {};
struct LiftCablePartBody final : entity_data_base_t, ns_liftutil::LiftCablePart {};
struct LiftWheelBody final : entity_data_base_t, ns_liftutil::LiftWheel {};
struct LiftCabinBody final : entity_data_base_t, ns_liftutil::LiftCabin {};
struct LiftBody final : entity_data_base_t, ns_liftutil::LiftEntityData {};

// The payload made from a record.
template <typename Body, typename Record>
std::unique_ptr<Body> MakeLiftPayload(Record const& record) {
    auto body = std::make_unique<Body>();
    static_cast<Record&>(*body) = record;
    return body;
}

}  // namespace game::ns_entitydata
