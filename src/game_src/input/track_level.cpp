/*
 * Turns a frame's raw control values into slot values with press and release times. TrackLevel
 * walks a fixed table giving each slot's source and sign, and Track compares the new value with
 * the one kept from the previous call, so the same record must be passed every frame.
 */
#include "game_src/input/track_level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace game {
namespace {

// Which raw value a slot takes and which part of it; none: the slot is set to 0.
struct slot_source_t {
    enum class part_t : std::uint8_t { positive, negative };
    std::optional<std::uint8_t> raw;
    part_t part = part_t::positive;
};
constexpr auto kNegative = slot_source_t::part_t::negative;

// Slots 0..28 in order (see EControl); 29 and 30 are never written.
constexpr std::array<slot_source_t, 29> kSlotSources = {{
    {0},  {0, kNegative},  {1},  {1, kNegative},  {12}, {12, kNegative}, {2},  {2, kNegative},
    {3},  {4},             {5},  {6},             {6, kNegative},        {17}, {7},
    {8},  {8, kNegative},  {9},  {9, kNegative},  {10}, {10, kNegative}, {11}, {11, kNegative},
    {13}, {14},            {std::nullopt},        {15}, {16},            {16, kNegative},
}};
// The table must end exactly where the spare slots begin; a missing or extra entry fails to
// compile.
static_assert(kSlotSources.size() == static_cast<std::size_t>(EControl::Spare29));

void Track(control_slot_t& slot, float value, float now) {
    bool const was = std::fabs(slot.value) > kControlActiveThreshold;
    bool const is = std::fabs(value) > kControlActiveThreshold;
    if (is && !was)
        slot.activation_time = now;
    else if (!is && was)
        slot.release_time = now;
    // Stored last, because the crossing test above needs the previous value.
    slot.value = value;
}

}  // namespace

control_record_t TrackLevel(control_record_t& record, control_channels_t const& raw, float now,
                            std::array<float, 4> const& words) {
    for (std::size_t i = 0; i < kSlotSources.size(); ++i) {
        slot_source_t const& source = kSlotSources[i];
        float value = 0.0f;
        if (source.raw) {
            value = raw[*source.raw];
            if (source.part == kNegative)
                value = -value;
            // A raw -0.4 gives 0 in its positive slot and 0.4 in its negative one.
            value = std::clamp(value, 0.0f, 1.0f);
        }
        // The slot without a source comes here too, with 0.
        Track(record.slots[i], value, now);
    }
    record.tail = words;
    return record;
}

}  // namespace game
