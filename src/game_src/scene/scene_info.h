#pragma once
// What a mountain holds for play, in a form that needs no further work at run time: ski passes and
// star groups, start positions, lifts and power lines, challenges, ground paths, water, jumps,
// half-pipes, avalanches, trees, lights, info texts and a few indexes. Read from the generated scene
// info file; nothing changes it afterwards, so any thread may read it.
//
// World coordinates are metres, z up. A "sphere" is a Vec4: centre x, y, z and radius.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tsl/hopscotch_map.h>
#include <boost/container/small_vector.hpp>
#include <boost/container/static_vector.hpp>

#include "math_src/bounds.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game {

class EditorScene;

// A place to put the player: ground position and unit facing direction in the ground plane.
struct RestartPosition {
    math::Vec2<float> pos_;
    math::Vec2<float> dir_{0.0f, 1.0f};
    friend bool operator==(RestartPosition const&, RestartPosition const&) = default;
};

using gate_segment_t = std::pair<math::Vec3<float>, math::Vec3<float>>;  // the two poles

struct ChallengeInfo {
    std::vector<gate_segment_t> gates_;
    std::vector<gate_segment_t> beamlight_gates_;
    std::uint8_t kind_ = 1;
    std::uint8_t param_ = 0;
    std::int32_t subtype_ = 0;
    std::uint8_t kind2_ = 1;
    std::uint8_t param2_ = 0;
    std::uint8_t is_trial_ = 0;
    std::int32_t required_skipasses_ = 0;
    boost::container::static_vector<float, 4> thresholds_;
    std::optional<float> time_limit_;
    std::string name_;
    std::u32string name_u32_;
    std::string text_;
    float reference_speed_ = 0.0f;
    std::int32_t difficulty_ = 0;
    std::uint8_t multiplayer_mode_ = 0;
    std::uint8_t weapon_mode_ = 0;
    friend bool operator==(ChallengeInfo const&, ChallengeInfo const&) = default;
};

namespace ns_sceneinfo_types {

struct SkipassInfo {
    math::Vec3<float> pos_;
    std::optional<RestartPosition> warp_;
    std::string name_;
    std::string text_;
    friend bool operator==(SkipassInfo const&, SkipassInfo const&) = default;
};

struct StarGroupInfo {
    std::vector<math::Vec4<float>> stars_;
    std::string name_;
    std::u32string name_u32_;
    std::string text_;
    friend bool operator==(StarGroupInfo const&, StarGroupInfo const&) = default;
};

struct TutorialTriggerInfo {
    math::Vec4<float> sphere_;
    std::int32_t a_ = 0;
    std::int32_t b_ = 0;
    std::string text_;
    friend bool operator==(TutorialTriggerInfo const&, TutorialTriggerInfo const&) = default;
};

// Lifts and power lines.
struct LiftInfo {
    std::vector<math::Vec3<float>> linear_curve_;  // poles from the bottom station to the top
    std::vector<math::Vec3<float>> smooth_curve_;
    std::vector<math::Vec3<float>> up_vectors_;  // one per pole
    std::int32_t subtype_ = 0;
    std::int32_t required_skipasses_ = 0;
    std::u32string name_u32_;
    std::string name_;
    std::string text_;
    friend bool operator==(LiftInfo const&, LiftInfo const&) = default;
};

struct AvalancheInfo {
    std::vector<math::Vec3<float>> path_;
    std::vector<math::Vec4<float>> triggers_;
    std::int32_t subtype_ = 0;
    float spacing_ = 1.0f;
    friend bool operator==(AvalancheInfo const&, AvalancheInfo const&) = default;
};

struct ShaperPoint {
    math::Vec3<float> pos_;
    float width_ = 0.0f;
    float angle_ = 0.0f;
    friend bool operator==(ShaperPoint const&, ShaperPoint const&) = default;
};

struct alignas(64) TreeInfo {
    math::Mat4 yaw_ = math::mat4_identity();
    math::Mat4 tilt_ = math::mat4_identity();
    math::Vec3<float> position_;
    math::Mat4 transform_ = math::mat4_identity();
    float size_ = 1.0f;
    std::int32_t subtype_ = 0;
    std::optional<math::Vec4<float>> fall_trigger_;
    std::uint8_t trigger_flag_ = 0;
    std::uint8_t falls_towards_ = 0;
    float tilt_angle_ = 0.0f;
    std::uint8_t flag_ = 0;
};

struct LightInfo {
    math::Vec4<float> sphere_;  // x, y, ground height + 1, radius
    math::Vec4<float> color_;   // r, g, b, a in 0..1
    friend bool operator==(LightInfo const&, LightInfo const&) = default;
};

struct InfoTextInfo {
    std::string id_;
    std::string text_;
    math::Vec4<float> sphere_;
    std::int32_t i0_ = 0;
    std::int32_t i1_ = 0;
    std::int32_t i2_ = 0;
    std::uint8_t everywhere_ = 0;
    friend bool operator==(InfoTextInfo const&, InfoTextInfo const&) = default;
};

struct JumpInfo {
    math::Vec4<float> start_;
    std::vector<math::Vec4<float>> stops_;
    friend bool operator==(JumpInfo const&, JumpInfo const&) = default;
};

struct InventorySpot {
    math::Vec3<float> pos_;
    std::string name_;
    friend bool operator==(InventorySpot const&, InventorySpot const&) = default;
};

struct HalfpipeInfo {
    math::Vec2<float> rect_min_;
    math::Vec2<float> rect_max_{-1.0f, 0.0f};  // empty: max x below min x
    std::vector<std::pair<math::Vec2<float>, math::Vec2<float>>> segments_;
    std::vector<std::pair<math::Vec2<float>, float>> points_;
    float min_radius_ = 0.0f;
    float max_radius_ = 0.0f;
    friend bool operator==(HalfpipeInfo const&, HalfpipeInfo const&) = default;
};

// A cell of the cable grid and its hash: boost's hash_combine of x, then y.
struct cable_cell_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(cable_cell_t const&, cable_cell_t const&) = default;
};
struct cable_cell_hash_t {
    std::size_t operator()(cable_cell_t const& c) const noexcept {
        std::size_t seed = 0;
        seed ^= std::hash<std::int32_t>{}(c.x) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
        seed ^= std::hash<std::int32_t>{}(c.y) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
        return seed;
    }
};
using cable_polylines_t = boost::container::small_vector<std::vector<math::Vec3<float>>, 4>;
using cable_grid_t = tsl::hopscotch_map<cable_cell_t, cable_polylines_t, cable_cell_hash_t>;

}  // namespace ns_sceneinfo_types

namespace ns_scene {

// Members in declaration order, which is also the order of the generated file.
struct SceneInfo {
    SceneInfo();
    // Built from the placed items and the grids of an editor scene, which must not change meanwhile.
    // Runs on the caller's thread and a few short-lived threads of its own; a thread that cannot be
    // started ends it with std::system_error ("thread constructor failed").
    explicit SceneInfo(EditorScene const& scene);

    // Users index lifts_, challenges_ and skipasses_ by position, below these counts.
    std::size_t GetLiftCount() const { return lifts_.size(); }
    std::size_t GetChallengeInfoCount() const { return challenges_.size(); }

    std::vector<ns_sceneinfo_types::SkipassInfo> skipasses_;
    std::vector<ns_sceneinfo_types::StarGroupInfo> stargroups_;
    RestartPosition start_position_;
    std::vector<RestartPosition> retail_start_positions_;
    std::vector<ns_sceneinfo_types::TutorialTriggerInfo> tutorial_triggers_;
    std::vector<ChallengeInfo> challenges_;
    std::vector<ns_sceneinfo_types::LiftInfo> lifts_;
    std::vector<ns_sceneinfo_types::LiftInfo> powerlines_;
    std::vector<ns_sceneinfo_types::AvalancheInfo> avalanches_;
    std::unordered_map<std::uint32_t, std::vector<math::Vec4<float>>> rolling_trigger_zones_;
    std::vector<std::vector<math::Vec4<float>>> skimarks_many_paths_;
    std::vector<std::vector<math::Vec4<float>>> skimarks_single_paths_;
    std::vector<std::vector<math::Vec4<float>>> skimarks_few_paths_;
    std::vector<std::vector<math::Vec4<float>>> all_ground_paths_;
    std::vector<std::vector<math::Vec4<float>>> groomed_paths_;
    std::vector<std::vector<math::Vec4<float>>> hardpressed_paths_;
    std::vector<std::vector<math::Vec4<float>>> footmarks_paths_;
    std::vector<std::vector<math::Vec3<float>>> groomed_centerlines_;
    std::vector<std::vector<math::Vec3<float>>> offpiste_paths_;
    std::vector<std::vector<math::Vec3<float>>> water_polygons_;
    std::vector<std::vector<ns_sceneinfo_types::ShaperPoint>> shaper_paths_;
    std::vector<math::Vec4<float>> event_spots_;  // x, y, z and a facing angle (radians)
    std::vector<ns_sceneinfo_types::TreeInfo> trees_;
    std::vector<ns_sceneinfo_types::LightInfo> lights_;
    std::vector<math::Vec4<float>> topdown_camera_zones_;
    std::vector<std::pair<math::Vec3<float>, math::Vec3<float>>> lamp_segments_;
    ns_sceneinfo_types::cable_grid_t cable_grid_;
    std::uint64_t cable_grid_count_ = 0;
    std::int32_t cable_grid_cell_ = 1;  // metres
    std::vector<ns_sceneinfo_types::InfoTextInfo> infotexts_;
    std::vector<math::Vec3<float>> chimneys_;
    std::optional<float> snowfall_threshold_z_;
    std::vector<std::vector<math::Vec3<float>>> car_lanes_;
    math::BoundingBox bounds_;
    std::vector<math::Vec3<float>> house_positions_;
    std::vector<ns_sceneinfo_types::JumpInfo> jumps_;
    std::vector<ns_sceneinfo_types::InventorySpot> inventory_spots_;
    std::vector<ns_sceneinfo_types::HalfpipeInfo> halfpipes_;
};

// Where a player who restarts at lift `lift` is put: the event spot nearest to the lift's top station
// (the last smooth_curve_ point) when one lies within 30 m, facing along the spot's angle; otherwise
// 5 m beyond the top station along the last curve segment, facing back down it ((0, 1) for a segment
// of no length). Empty for an index at or past GetLiftCount() or a lift without curve points.
std::optional<RestartPosition> FindNearestListedPoint(SceneInfo const& info, std::size_t lift);

// The restart position named `name`: the start pose of the first challenge of that name (10 m before
// its first beam-light gate, facing the second), else the nearest event spot of the first lift of that
// name (FindNearestListedPoint). Empty when nothing has the name, or when the matching challenge has
// no gates.
std::optional<RestartPosition> FindLiftByName(SceneInfo const& info, std::string_view name);

// The start pose of a challenge: with A and B the ground midpoints of its first and second beam-light
// gates, A moved 10 m away from B, facing from A to B; facing (0, 1) at A + (0, 10) when A and B
// (nearly) coincide or the course has a single gate. Empty without beam-light gates.
std::optional<RestartPosition> ChallengeStartPose(ChallengeInfo const& challenge);

}  // namespace ns_scene
}  // namespace game
