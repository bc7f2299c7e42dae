#include "game_src/input/control_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Which slots each channel drives: a positive value its first slot, a negative one its second.
TEST(ControlRecord, EachChannelDrivesItsSlots) {
    struct case_t {
        std::size_t channel;
        int positive_slot;
        int negative_slot;  // -1: the negative part is dropped
    };
    case_t const cases[] = {
        {0, 0, 1},   {1, 2, 3},   {12, 4, 5},  {2, 6, 7},   {3, 8, -1},  {4, 9, -1},
        {5, 10, -1}, {6, 11, 12}, {17, 13, -1}, {7, 14, -1}, {8, 15, 16}, {9, 17, 18},
        {10, 19, 20}, {11, 21, 22}, {13, 23, -1}, {14, 24, -1}, {15, 26, -1}, {16, 27, 28},
    };
    for (auto const& c : cases) {
        for (float const sign : {1.0f, -1.0f}) {
            game::control_record_t previous, next;
            game::control_channels_t a{};
            a[c.channel] = 0.5f * sign;
            game::UpdateControlRecord(next, previous, a, 2.0f, {});
            int const lit = sign > 0 ? c.positive_slot : c.negative_slot;
            for (int slot = 0; slot < 31; ++slot)
                EXPECT_FLOAT_EQ(next.slots[slot].value, slot == lit ? 0.5f : 0.0f)
                    << "channel " << c.channel << " sign " << sign << " slot " << slot;
            EXPECT_EQ(next, previous);
        }
    }
}

TEST(ControlRecord, SlotsRecordWhenTheyTurnActiveAndInactive) {
    game::control_record_t previous, next;
    previous.slots[29].value = 0.7f;  // kept
    previous.slots[25].value = 0.3f;  // always cleared
    game::control_channels_t a{};
    a[0] = 3.0f;  // clamped to 1
    game::UpdateControlRecord(next, previous, a, 1.0f, {1, 2, 3, 4});
    EXPECT_FLOAT_EQ(next.slots[0].value, 1.0f);
    EXPECT_EQ(next.slots[0].activation_time, 1.0f);
    EXPECT_EQ(next.slots[0].release_time, std::nullopt);
    EXPECT_FLOAT_EQ(next.slots[29].value, 0.7f);
    EXPECT_FLOAT_EQ(next.slots[25].value, 0.0f);
    EXPECT_EQ(next.slots[25].release_time, 1.0f);
    EXPECT_EQ(next.tail, (std::array<float, 4>{1, 2, 3, 4}));

    a[0] = 0.5f;  // still active: no new activation time
    game::UpdateControlRecord(next, previous, a, 2.0f, {});
    EXPECT_EQ(next.slots[0].activation_time, 1.0f);
    a[0] = 0.01f;  // at the threshold counts as released
    game::UpdateControlRecord(next, previous, a, 3.0f, {});
    EXPECT_EQ(next.slots[0].release_time, 3.0f);
    EXPECT_EQ(next.slots[0].activation_time, 1.0f);
}

}  // namespace
