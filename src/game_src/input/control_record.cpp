/*
 * Folds the frame's 18 channel values into lasting control slots and stamps the moments a slot
 * crosses the active threshold. The earlier record is updated in place, because its old values are
 * what reveals a crossing. It is then copied whole, so both records are equal on return.
 */
#include "game_src/input/control_record.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

// Times change only on a crossing: values 0, 0.5, 0.7 keep the activation time stamped at 0.5.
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
    using enum EControl;
    auto const single = [&](EControl slot, float x) { WriteSlot(previous[slot], Clamp01(x), now); };
    // For x = -0.4 the first slot gets 0 and the second 0.4, so a change of sign releases one slot
    // as it activates the other.
    auto const pair = [&](EControl positive, EControl negative, float x) {
        WriteSlot(previous[positive], Clamp01(x), now);
        WriteSlot(previous[negative], Clamp01(-x), now);
    };
    pair(SteerRight, SteerLeft, a[0]);
    pair(SpinRight, SpinLeft, a[1]);
    pair(SpinPressNose, SpinPressTail, a[12]);
    pair(Frontflip, Backflip, a[2]);
    single(Brake, a[3]);
    single(SharpTurn, a[4]);
    single(Jump, a[5]);
    pair(PoleSwingRight, PoleSwingLeft, a[6]);
    single(PoleSwingSteered, a[17]);
    single(SpinGrab, a[7]);
    pair(GrabIn, GrabOut, a[8]);
    pair(FrontflipGrab, BackflipGrab, a[9]);
    pair(RollLeft, RollRight, a[10]);
    pair(RightUpperRight, RightUpperLeft, a[11]);
    single(SlideTurn, a[13]);
    single(ButtonA, a[14]);
    WriteSlot(previous[NosePress], 0.0f, now);
    single(TailPress, a[15]);
    pair(AirSteerLeft, AirSteerRight, a[16]);
    previous.tail = tail;
    next = previous;
}

}  // namespace game
