/*
 * Checks how UpdateControlRecord turns one frame's signed input channels into slots that hold a
 * value and the times they last became active and inactive. The new record is built from the
 * previous one, and the call also brings the previous one up to date, so repeated calls on the
 * same pair act as successive frames. The first test takes a fresh pair for each channel and sign
 * to check the routing alone. The second keeps one pair through three updates to follow the times.
 */
#include "game_src/input/control_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Which slots each channel drives: a positive value its first slot, a negative one its second.
TEST(ControlRecord, EachChannelDrivesItsSlots) {
    using enum game::EControl;
    struct case_t {
        std::size_t channel;
        game::EControl positive_slot;
        std::optional<game::EControl> negative_slot;  // none: the negative part is dropped
    };
    // Channels 10 and 16 have left on their positive side, the reverse of channels 0, 1 and 6.
    case_t const cases[] = {
        {0, SteerRight, SteerLeft},
        {1, SpinRight, SpinLeft},
        {12, SpinPressNose, SpinPressTail},
        {2, Frontflip, Backflip},
        {3, Brake, {}},
        {4, SharpTurn, {}},
        {5, Jump, {}},
        {6, PoleSwingRight, PoleSwingLeft},
        {17, PoleSwingSteered, {}},
        {7, SpinGrab, {}},
        {8, GrabIn, GrabOut},
        {9, FrontflipGrab, BackflipGrab},
        {10, RollLeft, RollRight},
        {11, RightUpperRight, RightUpperLeft},
        {13, SlideTurn, {}},
        {14, ButtonA, {}},
        {15, TailPress, {}},
        {16, AirSteerLeft, AirSteerRight},
    };
    for (auto const& c : cases) {
        for (float const sign : {1.0f, -1.0f}) {
            game::control_record_t previous, next;
            game::control_channels_t a{};
            a[c.channel] = 0.5f * sign;
            game::UpdateControlRecord(next, previous, a, 2.0f, {});
            // A negative input of -0.5 must show as +0.5 in the second slot. Without a second slot
            // nothing is lit, and all slots must read 0.
            std::optional<game::EControl> const lit = sign > 0 ? c.positive_slot : c.negative_slot;
            // Going through all the slots also catches a channel that leaks into a slot it does
            // not own.
            for (std::size_t slot = 0; slot < game::kControlSlotCount; ++slot)
                EXPECT_FLOAT_EQ(next.slots[slot].value, lit && static_cast<std::size_t>(*lit) == slot ? 0.5f : 0.0f)
                    << "channel " << c.channel << " sign " << sign << " slot " << slot;
            EXPECT_EQ(next, previous);
        }
    }
}

TEST(ControlRecord, SlotsRecordWhenTheyTurnActiveAndInactive) {
    game::control_record_t previous, next;
    // The values are set in the previous record because the update carries them over from there.
    // No channel in the table above drives either slot.
    previous[game::EControl::Spare29].value = 0.7f;  // kept
    previous[game::EControl::NosePress].value = 0.3f;  // always cleared
    game::control_channels_t a{};
    a[0] = 3.0f;  // clamped to 1
    game::UpdateControlRecord(next, previous, a, 1.0f, {1, 2, 3, 4});
    EXPECT_FLOAT_EQ(next[game::EControl::SteerRight].value, 1.0f);
    EXPECT_EQ(next[game::EControl::SteerRight].activation_time, 1.0f);
    EXPECT_EQ(next[game::EControl::SteerRight].release_time, std::nullopt);
    EXPECT_FLOAT_EQ(next[game::EControl::Spare29].value, 0.7f);
    EXPECT_FLOAT_EQ(next[game::EControl::NosePress].value, 0.0f);
    // NosePress was active at 0.3 before the update cleared it, so the clearing counts as a
    // release at time 1.
    EXPECT_EQ(next[game::EControl::NosePress].release_time, 1.0f);
    EXPECT_EQ(next.tail, (std::array<float, 4>{1, 2, 3, 4}));

    a[0] = 0.5f;  // still active: no new activation time
    game::UpdateControlRecord(next, previous, a, 2.0f, {});
    EXPECT_EQ(next[game::EControl::SteerRight].activation_time, 1.0f);
    a[0] = 0.01f;  // at the threshold counts as released
    game::UpdateControlRecord(next, previous, a, 3.0f, {});
    // The release leaves the activation time at 1, so both ends of the press can still be read
    // afterwards.
    EXPECT_EQ(next[game::EControl::SteerRight].release_time, 3.0f);
    EXPECT_EQ(next[game::EControl::SteerRight].activation_time, 1.0f);
}

}  // namespace
