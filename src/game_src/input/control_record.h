#pragma once
// The player's controls of one frame: 31 slots of a value with the times the control went active
// and was released, then four further values. Renewed by the event processing every frame and
// copied into every session info.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace game {

// The control slots, named by what the player simulation does with them; the value is the slot's
// index in control_record_t::slots. After each name: the channel of TrackLevel (track_level.h) that
// fills the slot (a pair takes the channel's positive part in its first slot, the negative part in
// its second).
//
//   if (IsActive(controls[EControl::Brake])) ...
enum class EControl : std::uint8_t {
    SteerRight,        // a0: steering on the ground; the heading turns right
    SteerLeft,
    SpinRight,         // a1: the spin axis in the air
    SpinLeft,
    SpinPressNose,     // a12: the press axis while spinning in the air
    SpinPressTail,
    Frontflip,         // a2: the flip axis in the air (swapped riding switch)
    Backflip,
    Brake,             // a3; on the ground it silences steering
    SharpTurn,         // a4; counts for 0.3 s after its press
    Jump,              // a5
    PoleSwingRight,    // a6: a new press swings the pole (or slaps)
    PoleSwingLeft,
    PoleSwingSteered,  // a17: toward the side last steered
    SpinGrab,          // a7: grab while spinning
    GrabIn,            // a8: grab without rotation
    GrabOut,
    FrontflipGrab,     // a9: grab while flipping
    BackflipGrab,
    RollLeft,          // a10: the roll axis in the air
    RollRight,
    RightUpperRight,   // a11 (the right side's upper diagonals): filled, read by nothing
    RightUpperLeft,
    SlideTurn,         // a13
    ButtonA,           // a14: filled, read by nothing
    NosePress,         // set to 0 every frame
    TailPress,         // a15
    AirSteerLeft,      // a16: turns the hip while spinning in the air
    AirSteerRight,
    Spare29,           // never written
    Spare30,           // never written
};
inline constexpr std::size_t kControlSlotCount = 31;
static_assert(static_cast<std::size_t>(EControl::Spare30) + 1 == kControlSlotCount);

struct control_slot_t {
    float value = 0.0f;
    std::optional<float> activation_time;  // game seconds
    std::optional<float> release_time;
    friend bool operator==(control_slot_t const&, control_slot_t const&) = default;
};

struct control_record_t {
    std::array<control_slot_t, kControlSlotCount> slots{};
    std::array<float, 4> tail{};

    control_slot_t& operator[](EControl c) { return slots[static_cast<std::size_t>(c)]; }
    control_slot_t const& operator[](EControl c) const { return slots[static_cast<std::size_t>(c)]; }
    friend bool operator==(control_record_t const&, control_record_t const&) = default;
};

// The channel values the input mapping derives each frame (see TrackLevel).
using control_channels_t = std::array<float, 18>;

// A slot is active while its absolute value exceeds this.
inline constexpr float kControlActiveThreshold = 0.01f;

}  // namespace game
