#pragma once
// The payloads of the birds in the entity index. The moving renderer makes them (from the placed bird
// items and, around the mountain's wires and over its whole area, on its own); the world update flies
// them (bird_update.cpp); the renderer draws what they hold.

#include <cstdint>

#include "game_src/scene/entity_tree.h"
#include "math_src/vec.h"

namespace game::ns_entitydata {

// A bird sitting on a wire or on the ground until the player races towards it, then flying off.
struct BirdGround : entity_data_base_t {
    math::Vec3<float> position_;
    // Horizontal while it sits (where it looks); the flight direction, unit, once it flies.
    math::Vec3<float> direction_{0.0f, 1.0f, 0.0f};
    float speed_factor_ = 1.0f;
    std::uint8_t flying_ = 0;
    std::uint8_t on_ground_ = 0;  // 1: no wire was near, it sits on the terrain
};

// A bird circling close to the player until the player comes too near.
struct BirdFollowingPlayer : entity_data_base_t {
    math::Vec3<float> position_;
    float reach_factor_ = 1.0f;
    float heading_ = 0.0f;  // radians about z, from the x axis
    float pitch_ = 0.0f;    // radians from straight up: pi / 2 flies level
    float reach_ = 1.0f;
    float wanted_heading_ = 0.0f;
    float wanted_pitch_ = 0.0f;
    float scare_time_ = 0.0f;
    std::uint8_t scared_ = 0;  // for good: it flies away fast, gliding
    float landing_time_near_ = 0.0f;
    float landing_time_far_ = 0.0f;
    std::uint8_t landing_ = 0;  // it sinks to the ground, flapping hard
};

// A swarm of birds crossing the mountain at a height above the ground, wrapping round its edges.
// The birds themselves are only drawn: spread around the position by the swarm's entity id.
struct BirdSwarm : entity_data_base_t {
    math::Vec3<float> position_;
    math::Vec2<float> heading_{0.0f, 1.0f};  // unit, horizontal: where it heads
    float look_ahead_ = 1.0f;                // metres: how far ahead it aims
    math::Vec3<float> direction_{0.0f, 1.0f, 0.0f};  // unit: its flight direction of the last step
    float speed_ = 0.0f;                             // metres of the last step
    float height_above_ground_ = 20.0f;
    std::uint32_t bird_count_ = 10;
    float last_sound_time_ = 0.0f;
};

}  // namespace game::ns_entitydata
