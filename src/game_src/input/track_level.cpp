#include "game_src/input/track_level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace game {
namespace {

// Which raw value a slot takes, and whether clamped to 0..1; none: the slot is set to 0.
struct slot_source_t {
    std::optional<std::uint8_t> raw;
    bool clamped = true;
};

// Slots 0..28 in order.
constexpr std::array<slot_source_t, 29> kSlotSources = {{
    {0, true},  {0, false},  {1, true},  {1, false},  {12, true}, {12, false}, {2, true},  {2, false},
    {3, true},  {4, true},   {5, true},  {6, true},   {6, false}, {17, true},  {7, true},  {8, true},
    {8, false}, {9, true},   {9, false}, {10, true},  {10, false}, {11, true}, {11, false}, {13, true},
    {14, true}, {std::nullopt, true},    {15, true},  {16, true}, {16, false},
}};

void Track(control_slot_t& slot, float value, float now) {
    bool const was = std::fabs(slot.value) > kControlActiveThreshold;
    bool const is = std::fabs(value) > kControlActiveThreshold;
    if (is && !was)
        slot.activation_time = now;
    else if (!is && was)
        slot.release_time = now;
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
            if (source.clamped)
                value = std::clamp(value, 0.0f, 1.0f);
        }
        Track(record.slots[i], value, now);
    }
    record.tail = words;
    return record;
}

}  // namespace game
