#pragma once
// The payloads of the railways, their train cars and the road vehicles in the entity index. The train
// renderer makes them when a scene is installed (railways along the railway markers, two trains on
// each, vehicles on the car lanes); the world update drives them (railway_update.cpp,
// road_vehicle_update.cpp); the renderer draws what they hold.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "game_src/scene/entity_tree.h"
#include "game_src/world/track_sampler.h"
#include "math_src/bounds.h"
#include "math_src/capsule.h"
#include "math_src/mat4.h"
#include "math_src/polyline.h"
#include "math_src/vec.h"

namespace game::ns_entitydata {

// A model's box corners and its capsule in model space: what the world update needs to place a moving
// vehicle's box and collision shape without the mesh.
struct vehicle_model_t {
    std::array<math::Vec3<float>, 8> corners{};
    math::Capsule capsule;
};

// One train on a railway: the locomotive's front runs `distance` metres along the centre line; the
// cars follow each `car_length` behind the previous.
struct railway_train_t {
    float distance = 0.0f;
    float run = 0.0f;  // metres run since the railway was laid, never wrapped
    float car_length = 0.0f;
    std::uint64_t car_count = 0;
    boost::container::static_vector<std::uint32_t, 8> car_ids;
};

struct Railway : entity_data_base_t {
    std::array<std::uint64_t, 2> vertex_range{};  // first vertex and count in the shared rail mesh
    std::vector<math::Vec3<float>> points;        // centre line, a point every 2 m on the terrain
    math::PolylineMeasure measure;                // of `points`
    float length = 0.0f;
    boost::container::static_vector<railway_train_t, 3> trains;
};

// One car of a train: car 0 is the locomotive.
struct Wagon : entity_data_base_t {
    std::string model;  // "train_locomotive0" or "train_wagon0"
    std::uint32_t index = 0;
    math::Vec3<float> front;
    math::Vec3<float> back;
    math::Vec3<float> centre;
    math::Vec3<float> up{0.0f, 0.0f, 1.0f};
    vehicle_model_t shape;
};

// Where one road vehicle is, shared by all vehicles of the scene so that each can find the one
// ahead of it on its lane.
struct car_position_t {
    std::uint64_t lane = 0;
    std::uint64_t segment = 0;
    math::Vec3<float> position;
    std::uint32_t entity = 0;
};
using car_positions_t = std::vector<car_position_t>;

inline constexpr float kCarSpeed = 12.5f;             // m/s, cars and buses
inline constexpr float kGroomerSpeed = 5.5555558f;    // m/s, 20 km/h
inline constexpr float kTrainSpeed = 30.0f;           // m/s

// A car, bus or snow groomer driving round its lane.
struct Train_Car : entity_data_base_t {
    std::uint64_t lane = 0;
    std::uint64_t segment = 0;  // drives from point (segment mod n) to point (segment + 1 mod n)
    math::Vec3<float> position;
    math::Vec3<float> forward{0.0f, 1.0f, 0.0f};  // unit, smoothed
    math::Vec3<float> up{0.0f, 0.0f, 1.0f};       // unit, smoothed
    float speed = kCarSpeed;
    float target_speed = kCarSpeed;
    bool active = true;
    bool groomer = false;
    std::uint8_t state = 1;  // 1: drawn
    EGameItemSub mesh_subtype = EGameItemSub::Standing_Car0;
    float scale = 1.0f;
    vehicle_model_t shape;
    TrackSampler track;
    std::shared_ptr<car_positions_t> positions;
};

}  // namespace game::ns_entitydata

namespace game {

// A train's distance along its railway after `step` seconds at kTrainSpeed, wrapping round the
// rail's length plus the train's own length (the whole train leaves before it comes back).
float AdvanceTrainDistance(float distance, float step, float rail_length, float car_length, std::uint64_t cars);

// The entry of the vehicle that the vehicle at `self` follows on its lane (`lane` its points): one
// ahead of it on its own segment, else the nearest on each of the next three segments in turn; none
// within 10 km gives none.
std::optional<std::size_t> FindLeader(std::span<ns_entitydata::car_position_t const> positions, std::size_t self,
                                      std::span<math::Vec3<float> const> lane);

}  // namespace game
