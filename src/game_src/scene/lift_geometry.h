#pragma once
// The geometry of a lift or power line, built from its pole points: the poles with their model
// matrices, the moving cable loop (out along one side, round the top wheel, back along the other
// side and round the bottom wheel) that carries the cabins, the fixed cable loops, the flat cable
// strips that all lifts of a scene share in one vertex buffer, and the loop distances at which the
// cabins hang. Also places a cabin on the moving loop for a loop distance.
//
// The lift renderer builds every lift with it when a scene loads, the scene info builder for the
// lift cables it files in its grid, and the world update places the cabins with it every frame.
// Plain functions of their arguments: any thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/scene_info.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game::ns_liftutil {

// What a lift sub-type looks like and how fast it runs.
struct LiftTypeParams {
    std::optional<float> cabin_spacing;  // metres of loop per cabin; empty: no cabins
    float cable_speed = 0.0f;            // m/s of the moving loop
    float grouping_distance = 0.0f;      // metres within which the pole items of one lift lie
    // (half-width, height) in metres of each cable loop that is drawn but never moves.
    std::vector<std::pair<float, float>> fixed_cables;
    // (half-width, height) of the loop that carries the cabins, round the two bull wheels.
    std::optional<std::pair<float, float>> moving_cable;
    float end_pole_height_scale = 0.5f;  // vertical scale of the first and last pole
};

LiftTypeParams GetLiftTypeParams(EGameItemSub subtype);

// True for the power lines (Lift_ElLedning0, Lift_ElLedning1): cables on poles, no cabins.
bool IsPowerLine(EGameItemSub subtype);

struct alignas(64) LiftPole {
    bool is_first = false;
    bool is_last = false;
    math::Vec3<float> position;  // the foot, on the ground
    math::Vec3<float> up{0.0f, 0.0f, 1.0f};
    // Pole space to world: x across the line, y along it towards the last pole, z up.
    math::Mat4 model = math::mat4_identity();
    std::array<float, 9> normal{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t subtype = 0;
};

// One stretch of a cable loop: a span between two poles or the half circle round an end wheel.
struct LiftCablePart {
    std::vector<float> cumulative_lengths;  // 0 at the first point, then the running length
    float start_distance = 0.0f;            // loop distance at the first point
    std::uint64_t first_vertex = 0;         // in the shared cable vertex buffer
    std::uint64_t vertex_count = 0;
    bool is_wheel_turn = false;
    std::uint32_t subtype = 0;
    std::uint64_t lift_index = 0;  // the owning lift's index on its moving cable, else 0
    std::optional<float> length;   // polyline length; engaged from two points on
    std::vector<math::Vec3<float>> points;
};

// What the world update keeps of a cabin between frames.
struct LiftCabinMotion {
    float last_pass_time = -1000.0f;  // game seconds of the last pass of a pole; long ago at first
    float part_distance_before = 0.0f;  // part distance before the last placement
};

struct alignas(64) LiftCabin {
    std::uint32_t subtype = 0;
    float loop_distance = 0.0f;
    std::uint64_t part_index = 0;  // the moving-cable part that held the cabin last time
    float part_distance = 0.0f;    // metres from that part's start
    std::uint64_t point_index = 0;  // the segment of that part that held the cabin last time
    math::Vec3<float> position;
    // Unit vector from the next cable point back to this one (against the travel) and its length.
    math::Vec4<float> direction{0.0f, 1.0f, 0.0f, 1.0f};
    float heading = 0.0f;  // radians, smoothed yaw
    LiftCabinMotion motion;
    math::Mat4 body_model = math::mat4_identity();    // the body and its windows
    math::Mat4 hanger_model = math::mat4_identity();  // the hanger ("line") parts
};

struct alignas(64) LiftWheel {
    math::Mat4 model = math::mat4_identity();
    math::Vec3<float> centre;
    math::Vec3<float> up{0.0f, 0.0f, 1.0f};
    float radius = 0.0f;
    std::uint64_t lift_index = 0;
};

struct LiftEntityData {
    std::optional<std::uint64_t> lift_index;  // into the scene info's lifts; empty for power lines
    std::vector<LiftPole> poles;              // first to last
    std::vector<std::uint32_t> cabin_entity_indices;
    std::vector<LiftCablePart> moving_cable;  // loop order
    std::vector<LiftCablePart> fixed_cables;  // loop after loop
    float loop_length = 0.0f;                 // of the moving loop
    std::uint32_t subtype = 0;
    std::string name;
    std::vector<float> cabin_distances;
};

// (ground point, unit ground normal) under a ground position.
using lift_ground_sampler_t = std::function<std::pair<math::Vec3<float>, math::Vec3<float>>(math::Vec2<float>)>;

// Three floats per vertex; the strips of every cable part of every lift, in build order.
using cable_vertex_buffer_t = std::vector<float>;

// The lift of `lift.linear_curve_` (at least one point) and `lift.subtype_`; the strips of its
// cable parts are appended to `cable_vertices`. The lift index and the name are left empty.
LiftEntityData MakeLiftEntityData(ns_sceneinfo_types::LiftInfo const& lift, lift_ground_sampler_t const& ground,
                                  cable_vertex_buffer_t& cable_vertices);

// 30 points from a to b sagging (|a - b| - 15) / 15 + 0.5 metres at the middle; spans shorter than
// 7.5 m bow upwards.
std::vector<math::Vec3<float>> MakeCableSpan(math::Vec3<float> const& a, math::Vec3<float> const& b);

// The loop at (-half_width, 0, height) and (half_width, 0, height) in pole space: spans out along
// the -x side, 15 points round the last pole, spans back along the +x side, 15 points round the
// first pole. Lengths and start distances are filled; buffer fields are left 0.
std::vector<LiftCablePart> MakeCableLoop(std::vector<LiftPole> const& poles, float half_width, float height);

// Two vertices per point: the point and the point moved 0.15 m to the left of the horizontal
// direction of travel, a triangle strip.
std::vector<math::Vec3<float>> MakeCableStrip(LiftCablePart const& part);

// The axis each pole stands on: the ground normal leaning towards the vertical by a fraction picked
// from the random table by the pole's position; the end poles stand nearly upright.
std::vector<math::Vec3<float>> MakePoleUpVectors(lift_ground_sampler_t const& ground, bool power_line,
                                                 std::vector<math::Vec3<float>> const& points);

// The cabin at its loop distance on `parts` (not empty): part, part distance, segment, position,
// direction and a tenth of the turn towards the direction of travel. Other fields are kept.
LiftCabin PlaceCabinOnCable(std::vector<LiftCablePart> const& parts, LiftCabin cabin);

// "LiftCabin_" and the sub-type's name.
std::string const& GetLiftCabinMeshName(EGameItemSub subtype);

}  // namespace game::ns_liftutil
