#pragma once
// The player's controls of one frame: 31 slots of a value with the times the control went active
// and was released, then four further values. Renewed by the event processing every frame and
// copied into every session info.

#include <array>
#include <optional>

namespace game {

struct control_slot_t {
    float value = 0.0f;
    std::optional<float> activation_time;  // game seconds
    std::optional<float> release_time;
    friend bool operator==(control_slot_t const&, control_slot_t const&) = default;
};

struct control_record_t {
    std::array<control_slot_t, 31> slots{};
    std::array<float, 4> tail{};
    friend bool operator==(control_record_t const&, control_record_t const&) = default;
};

}  // namespace game
