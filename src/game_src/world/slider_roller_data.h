#pragma once
// The payloads of the loose objects in the entity index: sliders (poles, boards, skis, sledges,
// snowballs) that slide once something pushes them, and rollers (wheels, snow and ice balls, rocks
// and logs) that roll once touched or, for the triggered ones, once the rider comes near. The moving
// renderer makes them from the placed items; the world update moves them (slider_update.cpp,
// roller_update.cpp); the renderer draws what they hold.
//
// Both keep the outline of their model (the eight corners of its box and its capsule, in model
// space), so the world update can set the entity's box and shape at every step without reaching
// the renderer's meshes.

#include <array>
#include <optional>

#include "game_src/scene/entity_tree.h"
#include "game_src/world/track_sampler.h"
#include "math_src/capsule.h"
#include "math_src/vec.h"

namespace game::ns_entitydata {

// The model outline the shapes are made from.
struct loose_model_t {
    std::array<math::Vec3<float>, 8> corners{};  // model space, before the pose's scale
    math::Capsule capsule;                       // around the corners, model space
};

struct SliderData : entity_data_base_t {
    float track_width_ = 0.3f;  // metres of the band it ploughs
    math::Vec3<float> position_;
    // What is drawn: the motion below, smoothed over about a tenth of a second.
    float smoothed_speed_ = 0.0f;
    float smoothed_heading_ = 0.0f;
    float smoothed_pitch_ = 1.5707964f;
    float speed_ = 0.0f;          // m/s; 0 while it rests
    float heading_ = 0.0f;        // radians about z, from +x
    float pitch_ = 1.5707964f;    // radians from straight up: pi / 2 slides level
    std::optional<float> last_kick_time_;  // game seconds; empty until the first kick
    TrackSampler track_{.min_distance_sq = 0.04f, .min_interval = 0.05f};

    float height_offset_ = 0.0f;  // metres the model is lifted above the position
    float scale_ = 1.0f;
    math::Vec3<float> colour_{0.6f, 0.6f, 0.6f};  // linear RGB of the coloured instance
    loose_model_t model_;
};

struct RollerData : entity_data_base_t {
    // The sphere the rider must enter to set a triggered roller off.
    math::Vec3<float> trigger_point_;
    float trigger_radius_ = 0.0f;  // metres
    bool triggered_ = false;       // starts by itself (rocks, logs) instead of at the first contact
    float diameter_ = 1.0f;        // metres, scaled
    float track_width_ = 0.5f;     // metres
    math::Vec3<float> position_;   // on the ground: the lowest point of the roller
    math::Vec3<float> direction_{0.0f, 1.0f, 0.0f};  // unit
    float speed_ = 0.0f;                             // m/s
    float roll_angle_ = 0.0f;  // radians about its axle
    float heading_ = 0.0f;     // radians about z: the axle lies across it
    std::optional<float> start_time_;  // game seconds; empty while it waits
    TrackSampler track_{.min_distance_sq = 0.04f, .min_interval = 0.05f};

    float scale_ = 1.0f;
    loose_model_t model_;  // centred on its axle
};

}  // namespace game::ns_entitydata
