#include "game_src/input/track_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using game::control_channels_t;
using game::control_record_t;

// Which slots each channel drives: a positive value its first slot, a negative one its second.
TEST(TrackLevel, EachChannelDrivesItsSlots) {
    using enum game::EControl;
    struct case_t {
        std::size_t channel;
        game::EControl positive_slot;
        std::optional<game::EControl> negative_slot;  // none: the negative part is dropped
    };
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
        for (float const value : {0.5f, -0.5f, 3.0f, -3.0f}) {
            control_record_t record;
            control_channels_t raw{};
            raw[c.channel] = value;
            control_record_t const next = game::TrackLevel(record, raw, 2.0f, {});
            std::optional<game::EControl> const lit = value > 0 ? c.positive_slot : c.negative_slot;
            float const expected = std::min(std::abs(value), 1.0f);
            for (std::size_t slot = 0; slot < game::kControlSlotCount; ++slot)
                EXPECT_FLOAT_EQ(next.slots[slot].value, lit && static_cast<std::size_t>(*lit) == slot ? expected : 0.0f)
                    << "channel " << c.channel << " value " << value << " slot " << slot;
            EXPECT_EQ(next, record);  // the record itself was updated in place
        }
    }
}

TEST(TrackLevel, SlotsStampWhenTheyTurnActiveAndInactive) {
    control_record_t record;
    record.slots[25].value = 1.0f;  // forced to 0: released on the first call
    record.slots[29].value = 0.7f;  // never written
    record.slots[30].value = -0.2f;
    control_channels_t raw{};
    auto const at = [&](float value, float now) {
        raw[3] = value;  // the brake, slot 8
        return game::TrackLevel(record, raw, now, {1, 2, 3, 4});
    };
    control_record_t r = at(0.5f, 1.0f);
    EXPECT_EQ(r.slots[8].activation_time, 1.0f);
    EXPECT_EQ(r.slots[25].value, 0.0f);
    EXPECT_EQ(r.slots[25].release_time, 1.0f);
    EXPECT_EQ(r.slots[29].value, 0.7f);
    EXPECT_EQ(r.slots[30].value, -0.2f);
    EXPECT_EQ(r.tail, (std::array<float, 4>{1, 2, 3, 4}));

    r = at(0.5f, 2.0f);  // still held: the press keeps its first stamp
    EXPECT_EQ(r.slots[8].activation_time, 1.0f);
    EXPECT_FALSE(r.slots[8].release_time);
    EXPECT_FALSE(r.slots[25].activation_time);

    r = at(0.01f, 3.0f);  // exactly 0.01 counts as inactive
    EXPECT_EQ(r.slots[8].release_time, 3.0f);
    EXPECT_EQ(r.slots[8].activation_time, 1.0f);  // never cleared
    r = at(0.02f, 4.0f);
    EXPECT_EQ(r.slots[8].activation_time, 4.0f);
    EXPECT_EQ(r.slots[8].release_time, 3.0f);
}

// Steering left is the negative part of the steering axis: it lights SteerLeft alone, so the player
// step reads a left turn, and swapping sides stamps each slot once.
TEST(TrackLevel, SteeringLeftThenRightStampsEachSideOnce) {
    control_record_t record;
    control_channels_t raw{};
    raw[0] = -0.8f;
    game::TrackLevel(record, raw, 1.0f, {});
    EXPECT_FLOAT_EQ(record[game::EControl::SteerLeft].value, 0.8f);
    EXPECT_FLOAT_EQ(record[game::EControl::SteerRight].value, 0.0f);
    EXPECT_FALSE(record[game::EControl::SteerRight].activation_time);
    raw[0] = 0.8f;
    game::TrackLevel(record, raw, 2.0f, {});
    EXPECT_EQ(record[game::EControl::SteerLeft].activation_time, 1.0f);
    EXPECT_EQ(record[game::EControl::SteerLeft].release_time, 2.0f);
    EXPECT_EQ(record[game::EControl::SteerRight].activation_time, 2.0f);
}

}  // namespace
