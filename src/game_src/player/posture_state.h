#pragma once
// The rider's posture: the posed body parts in world coordinates, the smoothed weights that the
// pose solvers read, and the tumbling body (31 point masses and 30 links) that takes over when the
// rider falls. Until the pose solvers exist the body stands upright on the feet point.
//
//   game::UpdateCharacterPosture(posture, motion, terrain, controls, history, 0, dt, t);
//   math::Vec3<float> head = game::GetCharacterJointPosition(posture, 19, motion.tumbling_);
//
// Plain data; worker thread only while the player step runs.

#include <array>
#include <cstdint>

#include "game_src/input/control_record.h"
#include "math_src/vec.h"

namespace game {

class EventHistory;
struct PlayerMotion;
struct PlayerTerrain;

struct PostureSegment {
    math::Vec3<double> axis_{0.0, 0.0, 1.0};  // unit, across the part
    double axis_length_ = 1.0;
    math::Vec3<double> start_;  // m
    math::Vec3<double> end_;
};

struct SmoothedWeight {
    float value_ = 0.0f;
    float up_rate_ = 0.13f;
    float down_rate_ = 0.13f;
};

struct TumblingNode {
    math::Vec3<double> position;  // m
    math::Vec3<double> previous;  // m, one 0.02 s sub-step ago
};

struct TumblingLink {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    double rest_length_sq = 1.0;  // m^2; 0 makes the link inactive
    double weight_a = 1.0;
    double weight_b = 1.0;
};

inline constexpr int kSegmentCount = 22;
inline constexpr int kWeightCount = 85;
inline constexpr int kTumblingNodes = 31;
inline constexpr int kTumblingLinks = 30;
inline constexpr int kBodyAxisCount = 10;

struct PostureState {
    PostureState();
    std::uint8_t has_pose_ = 0;
    std::uint8_t sport_ = 1;
    // Axes of the posed body, each a unit direction and a length (written by the pose solvers): [0]
    // hip forward, [1] travel direction and speed, [2]/[3] the sides turned toward the hip's up, [4]
    // hip side, [5] torso side, [6] the other hip side, [7]/[8] torso up, [9] the motion's up.
    std::array<math::Vec4<float>, kBodyAxisCount> body_axes_{{{0, 1, 0, 1},
                                                             {0, 1, 0, 1},
                                                             {0, 1, 0, 0},
                                                             {0, 1, 0, 0},
                                                             {-1, 0, 0, 1},
                                                             {-1, 0, 0, 1},
                                                             {1, 0, 0, 1},
                                                             {0, 0, 1, 1},
                                                             {0, 0, 1, 1},
                                                             {0, 0, 1, 1}}};
    std::array<math::Vec3<float>, 3> board_basis_{{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}};
    std::array<PostureSegment, kSegmentCount> segments_;
    std::uint8_t tumbling_seeded_ = 0;
    std::array<TumblingLink, kTumblingLinks> tumbling_links_{};
    std::array<TumblingNode, kTumblingNodes> tumbling_nodes_{};
    math::Vec3<float> pole_end_right_{0.0f, 0.0f, 1.0f};  // last tip of each pole, fed back every pose
    math::Vec3<float> pole_end_left_{0.0f, 0.0f, 1.0f};
    math::Vec3<float> torso_up_{0.0f, 0.0f, 1.0f};
    math::Vec3<float> hip_up_{0.0f, 0.0f, 1.0f};
    std::array<SmoothedWeight, kWeightCount> weights_{};  // by posture_weight name (posture_weights.h)
};

// What the pose solvers take besides the weights.
struct PostureParams {
    float time_ = 0.0f;
    math::Vec3<float> pole_plant_point_;
    // 1 when the newest pole swing pulls the right arm; inverted for a skier riding switch.
    std::uint8_t pole_plant_right_ = 1;
    math::Vec2<float> waggle_;
    std::uint8_t steer_side_ = 0;
};

PostureParams BuildPostureParams(PlayerMotion const& m, EventHistory const& events, float t);

// Eases the value toward the target: the up rate below it, the down rate above, f = clamp(80 dt rate).
void EaseWeight(SmoothedWeight& w, float target, float up, float down, float dt);

// The compression target of the signed vertical speed change c: a dead zone of half-width min, full
// at max. Bounds with max <= min give 0.
float CompressionTarget(float c, float min, float max);

// Eases the weights from the motion, the controls and the events, poses the body and seeds the
// tumbling body from it. dt is the stepped time of the frame (0 poses without easing). The terrain is
// the one the rider rides on: the limbs keep to its ground.
void UpdateCharacterPosture(PostureState& posture, PlayerMotion const& motion, PlayerTerrain const& terrain,
                            control_record_t const& controls, EventHistory const& events,
                            std::uint32_t participant_id, float dt, float t);

// How a posed part keeps the length of its cross axis: 1, or the length of the axis it was given.
enum class EAxisLength : std::uint8_t { Unit, Given };

// Stores a posed part: its points widened from the float solution, its cross axis normalised in
// double ((0, 1, 0) when the axis has no direction).
void SetPostureSegment(PostureSegment& s, math::Vec3<float> start, math::Vec3<float> end, math::Vec3<float> axis,
                       EAxisLength length = EAxisLength::Unit);

// The rider standing upright on its feet point, facing its facing direction.
void PoseUpright(PostureState& posture, PlayerMotion const& motion);

// Joint 0..30 of the posed body (28, 29, 30 the midpoints of the ankles, hips and shoulders); any
// other index gives (0, 0, 0).
math::Vec3<float> ComputeCharacterJointPosition(PostureState const& posture, int joint);
// The same while riding; from the tumbling nodes while tumbling.
math::Vec3<float> GetCharacterJointPosition(PostureState const& posture, int joint, bool tumbling);
// Moves the current nodes to the previous ones, takes the pose's joints as the current ones (an
// implied rise of at most 0.1 m) and links them at their present lengths.
void SeedTumblingBody(PostureState& posture);

}  // namespace game
