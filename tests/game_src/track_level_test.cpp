#include "game_src/input/track_level.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using game::control_channels_t;
using game::control_record_t;

// The slots that hold something after raw value `index` alone was `value`.
std::set<std::size_t> SlotsLitBy(std::size_t index, float value, control_record_t* out = nullptr) {
    control_record_t record;
    control_channels_t raw{};
    raw[index] = value;
    control_record_t const r = game::TrackLevel(record, raw, 1.0f, {});
    std::set<std::size_t> lit;
    for (std::size_t s = 0; s < r.slots.size(); ++s)
        if (r.slots[s].value != 0.0f)
            lit.insert(s);
    if (out)
        *out = r;
    return lit;
}

TEST(TrackLevel, EachRawValueFillsItsClampedSlotAndItsRawTwin) {
    struct Case {
        std::size_t raw;
        std::set<std::size_t> positive;  // slots lit by +0.5: the clamped slot and any raw twin
        std::set<std::size_t> negative;  // slots lit by -0.5: the raw twin only
    };
    Case const cases[] = {
        {0, {0, 1}, {1}},     {1, {2, 3}, {3}},     {12, {4, 5}, {5}},    {2, {6, 7}, {7}},
        {3, {8}, {}},         {4, {9}, {}},         {5, {10}, {}},        {6, {11, 12}, {12}},
        {17, {13}, {}},       {7, {14}, {}},        {8, {15, 16}, {16}},  {9, {17, 18}, {18}},
        {10, {19, 20}, {20}}, {11, {21, 22}, {22}}, {13, {23}, {}},       {14, {24}, {}},
        {15, {26}, {}},       {16, {27, 28}, {28}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(SlotsLitBy(c.raw, 0.5f), c.positive);
        control_record_t r;
        EXPECT_EQ(SlotsLitBy(c.raw, -0.5f, &r), c.negative);
        for (std::size_t s : c.negative)
            EXPECT_EQ(r.slots[s].value, -0.5f);
        // Above 1 the clamped slot holds 1, the raw twin the value.
        control_record_t big;
        SlotsLitBy(c.raw, 3.0f, &big);
        EXPECT_EQ(big.slots[*c.positive.begin()].value, 1.0f);
        if (c.positive.size() == 2)
            EXPECT_EQ(big.slots[*c.positive.rbegin()].value, 3.0f);
    }
}

TEST(TrackLevel, SlotsStampWhenTheyTurnActiveAndInactive) {
    control_record_t record;
    record.slots[25].value = 1.0f;  // forced to 0: released on the first call
    record.slots[29].value = 0.7f;  // never written
    record.slots[30].value = -0.2f;
    control_channels_t raw{};
    auto const at = [&](float value, float now) {
        raw[3] = value;  // slot 8, clamped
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
    // The record itself was updated in place.
    EXPECT_EQ(record, r);
}

}  // namespace
