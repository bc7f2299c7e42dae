#pragma once
// The player's controls of one frame: 31 slots of a value with the times the control went active
// and was released, then four further values. Renewed by the event processing every frame and
// copied into every session info.

#include <array>
#include <optional>
#include <span>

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

// The channel values the input mapping derives each frame (see UpdateControlRecord).
using control_channels_t = std::array<float, 18>;

// A slot is active while its absolute value exceeds this.
inline constexpr float kControlActiveThreshold = 0.01f;

// Renews `previous` from the frame's channels a0..a17 and copies it whole into `next`. Slots from
// the channels (clamp01 limits to [0, 1]; a pair takes the positive and the negative part):
//   0/1 a0, 2/3 a1, 4/5 a12, 6/7 a2, 8 a3, 9 a4, 10 a5, 11/12 a6, 13 a17, 14 a7, 15/16 a8, 17/18 a9,
//   19/20 a10, 21/22 a11, 23 a13, 24 a14, 25 always 0, 26 a15, 27/28 a16; 29 and 30 keep their values.
// A written slot that becomes active gets `now` as its activation time, one that becomes inactive
// `now` as its release time. `tail` is stored after the slots.
void UpdateControlRecord(control_record_t& next, control_record_t& previous, control_channels_t const& a,
                         float now, std::array<float, 4> const& tail);

}  // namespace game
