#pragma once
// The records a jump or slide is scored from: one record per component (take-off, spin step, grab,
// rail, press, landing, ...), gathered from the event history between the start and the end of a
// trick sequence, and the sequences themselves with the key text repetitions are compared by.
// Plain values; standard headers, Boost containers and math only.

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/container/small_vector.hpp>

#include "math_src/vec.h"

namespace game {

// Record kinds. Trick ids (trick_id.h) and the rotation signatures are written from them, so a kind
// never changes its number.
namespace trick_kind {
inline constexpr std::uint8_t kTakeOff = 1;      // the sequence's start
inline constexpr std::uint8_t kLanding = 2;      // the sequence's end
inline constexpr std::uint8_t kSwitch = 3;       // riding backwards from here on
inline constexpr std::uint8_t kPlainNaming = 4;  // skis
inline constexpr std::uint8_t kSidedNaming = 5;  // a snowboard: rotations named by the side led with
inline constexpr std::uint8_t kVoid = 6;         // the player crashed during a component: no score
inline constexpr std::uint8_t kCompleted = 7;    // a component that ended without a crash
inline constexpr std::uint8_t kJumpEnd = 8;      // where and when a jump's component touched down
// Rotations, one record per 45-degree step: left/right spin, front/back flip, left/right roll,
// left/right rodeo, left/right misty.
inline constexpr std::uint8_t kLeftSpin = 9;
inline constexpr std::uint8_t kRightSpin = 10;
inline constexpr std::uint8_t kFrontFlip = 11;
inline constexpr std::uint8_t kBackFlip = 12;
inline constexpr std::uint8_t kLeftRoll = 13;
inline constexpr std::uint8_t kRightRoll = 14;
inline constexpr std::uint8_t kLeftRodeo = 15;
inline constexpr std::uint8_t kRightRodeo = 16;
inline constexpr std::uint8_t kLeftMisty = 17;
inline constexpr std::uint8_t kRightMisty = 18;
inline constexpr std::uint8_t kGrabOn = 19;
inline constexpr std::uint8_t kGrabOff = 20;
inline constexpr std::uint8_t kSpinPressOn = 21;
inline constexpr std::uint8_t kSpinPressOff = 22;
inline constexpr std::uint8_t kRail = 23;       // valued with the distance slid
inline constexpr std::uint8_t kBonk = 24;       // a tree trunk hit in the air
inline constexpr std::uint8_t kNosePress = 25;  // valued with the distance pressed
inline constexpr std::uint8_t kTailPress = 26;
inline constexpr std::size_t kCount = 27;  // kinds are below this
}  // namespace trick_kind

struct trick_record_t {
    std::uint8_t kind = 0;  // a trick_kind; the trick scoring gives it its weight
    math::Vec3<float> position;
    float time = 0.0f;  // game seconds
    float value = 0.0f;
    friend bool operator==(trick_record_t const&, trick_record_t const&) = default;
};

using trick_records_t = boost::container::small_vector<trick_record_t, 20>;

struct trick_sequence_t {
    trick_records_t records;        // sorted by time
    std::string key;                // the records as text; equal keys are the same trick
    std::uint32_t repetitions = 0;  // earlier sequences of the list with the same key
};

using trick_sequences_t = boost::container::small_vector<trick_sequence_t, 20>;

}  // namespace game
