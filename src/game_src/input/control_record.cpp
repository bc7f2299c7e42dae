#include "game_src/input/control_record.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

void WriteSlot(control_slot_t& slot, float value, float now) {
    bool const was_active = std::fabs(slot.value) > kControlActiveThreshold;
    bool const is_active = std::fabs(value) > kControlActiveThreshold;
    if (is_active && !was_active)
        slot.activation_time = now;
    if (!is_active && was_active)
        slot.release_time = now;
    slot.value = value;
}

}  // namespace

void UpdateControlRecord(control_record_t& next, control_record_t& previous, control_channels_t const& a,
                         float now, std::array<float, 4> const& tail) {
    auto& s = previous.slots;
    auto const single = [&](std::size_t slot, float x) { WriteSlot(s[slot], Clamp01(x), now); };
    auto const pair = [&](std::size_t slot, float x) {
        WriteSlot(s[slot], Clamp01(x), now);
        WriteSlot(s[slot + 1], Clamp01(-x), now);
    };
    pair(0, a[0]);
    pair(2, a[1]);
    pair(4, a[12]);
    pair(6, a[2]);
    single(8, a[3]);
    single(9, a[4]);
    single(10, a[5]);
    pair(11, a[6]);
    single(13, a[17]);
    single(14, a[7]);
    pair(15, a[8]);
    pair(17, a[9]);
    pair(19, a[10]);
    pair(21, a[11]);
    single(23, a[13]);
    single(24, a[14]);
    WriteSlot(s[25], 0.0f, now);
    single(26, a[15]);
    pair(27, a[16]);
    previous.tail = tail;
    next = previous;
}

}  // namespace game
