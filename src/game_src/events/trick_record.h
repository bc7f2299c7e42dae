#pragma once
// The records a jump or slide is scored from: one record per component (take-off, spin step, grab,
// rail, press, landing, ...), gathered from the event history between the start and the end of a
// trick sequence, and the sequences themselves with the key text repetitions are compared by.
// Plain values; standard headers, Boost containers and math only.

#include <cstdint>
#include <string>

#include <boost/container/small_vector.hpp>

#include "math_src/vec.h"

namespace game {

struct trick_record_t {
    std::uint8_t kind = 0;  // what the record stands for; the trick scoring gives it its weight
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
