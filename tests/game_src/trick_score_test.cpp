// Merging, scoring and signatures of tricks.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "game_src/general_handlers/tricks/trick_score.h"

namespace {

using game::trick_record_t;
using game::trick_records_t;
namespace ts = game::trick_score;

trick_records_t Records(std::initializer_list<trick_record_t> list) {
    return trick_records_t(list.begin(), list.end());
}

// `steps` increments of `kind`, each worth `amount`.
void AddSteps(trick_records_t& out, std::uint8_t kind, int steps, float amount = 45.0f) {
    // At the default 45 a half turn takes 4 steps and a full 360 takes 8.
    for (int i = 0; i < steps; ++i)
        out.push_back({.kind = kind, .value = amount});
}

// Keeps just kind and value, so a comparison of merged parts ignores position and time.
std::vector<std::pair<int, float>> Parts(trick_records_t const& parts) {
    std::vector<std::pair<int, float>> out;
    for (auto const& p : parts)
        out.emplace_back(p.kind, p.value);
    return out;
}

// Take-off is fixed at 10 s, so the landing times expected below are 10 plus air_time; a negative
// air_time puts the landing before the take-off.
trick_records_t Jump(float air_time, math::Vec3<float> from, math::Vec3<float> to) {
    return Records({{.kind = 1, .position = from, .time = 10.0f},
                    {.kind = 2, .position = to, .time = 10.0f + air_time}});
}

TEST(TrickScore, AJumpWithASpinAndAFlipScoresBothPartsAndTheJump) {
    trick_records_t raw = Jump(2.0f, {0, 0, 10}, {30, 40, 4});
    // A kind 4 record with no value, right after the take-off. It comes out of the merge as a part
    // of its own, yet adds neither points nor multiplier.
    raw.insert(raw.begin() + 1, trick_record_t{.kind = 4});
    trick_records_t moves;
    AddSteps(moves, 9, 12);  // 540 left spin
    AddSteps(moves, 12, 8);  // 360 back flip
    raw.insert(raw.begin() + 2, moves.begin(), moves.end());

    // Neighbouring steps of one kind add up: 12 * 45 = 540 and 8 * 45 = 360. The take-off and
    // landing records give no part.
    EXPECT_EQ(Parts(ts::parse_records(ts::Span(raw))),
              (std::vector<std::pair<int, float>>{{4, 0.0f}, {9, 540.0f}, {12, 360.0f}}));
    EXPECT_FLOAT_EQ(ts::air_time(ts::Span(raw)), 2.0f);
    EXPECT_FLOAT_EQ(ts::drop_height(ts::Span(raw)), 6.0f);
    // Horizontal distance only: 30 and 40 give 50, and the 6 m of drop is left out.
    EXPECT_FLOAT_EQ(ts::air_distance(ts::Span(raw)), 50.0f);

    game::trick_sequence_t sequence = ts::copy_records(ts::Span(raw));
    game::trick_score_t const s = ts::score_records(sequence);
    // 75 for distance plus 100 for air time makes 175. The spin adds 964 and the flip 920, so the
    // points are 2059 and the trick value 2059 * 1.5 = 3088.5.
    float const jump = 1.5f * 50.0f + 50.0f * 2.0f;
    float const parts = (1.6f * 540.0f + 100.0f) + (2.0f * 360.0f + 200.0f);
    EXPECT_EQ(s.valid, 1);
    EXPECT_FLOAT_EQ(s.points, jump + parts);
    EXPECT_FLOAT_EQ(s.multiplier, 0.5f + 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(s.landing_time, 12.0f);
    EXPECT_FLOAT_EQ(ts::TrickValue(s), (jump + parts) * 1.5f);

    sequence.repetitions = 2;  // points and jump divided by 3
    EXPECT_FLOAT_EQ(ts::score_records(sequence).points, (jump + parts) / 3.0f);
    // Each part writes its kind followed by its number of half turns: 9 with 3 for the 540, then
    // 12 with 2 for the 360. The other records leave no trace in the signature.
    EXPECT_EQ(ts::records_to_text(ts::Span(raw)), "93122");
}

TEST(TrickScore, LaterPartsOfOneFamilyWeighLess) {
    // No air time and no distance, so the jump itself is worth 0 and the points come from the
    // parts alone.
    trick_records_t raw = Jump(0.0f, {}, {});
    trick_records_t moves;
    for (int i = 0; i < 4; ++i) {  // four separate 360 front flips, split by half spins
        AddSteps(moves, 11, 8);
        // Without a spin in between, the 32 flip steps would run together into a single 1440.
        // Alternating the kinds gives eight parts, four of each.
        AddSteps(moves, 10, 4);
    }
    raw.insert(raw.begin() + 1, moves.begin(), moves.end());
    auto const parts = ts::parse_records(ts::Span(raw));
    ASSERT_EQ(parts.size(), 8u);
    float const flip = 2.0f * 360.0f + 200.0f;
    float const spin = 1.6f * 180.0f + 100.0f;
    game::trick_score_t const s = ts::score_records(ts::copy_records(ts::Span(raw)));
    // Flips and spins are weighted separately, each family running through 1, 0.5, 0.2 and 0.1:
    // (920 + 388) * 1.8 = 2354.4. The multiplier has its own falling series on top of a base of
    // 0.5, which makes 2.7.
    EXPECT_FLOAT_EQ(s.points, (flip + spin) * (1.0f + 0.5f + 0.2f + 0.1f));
    EXPECT_FLOAT_EQ(s.multiplier, 0.5f + 2.0f * (0.5f + 0.3f + 0.2f + 0.1f));
}

TEST(TrickScore, EdgeCasesOfMergingAndScoring) {
    // Take-off and landing alone: valid, no points although the jump is worth something.
    game::trick_score_t const bare = ts::score_records(ts::copy_records(ts::Span(Jump(3.0f, {}, {40, 0, 0}))));
    EXPECT_EQ(bare, (game::trick_score_t{.points = 0.0f, .multiplier = 1.0f, .valid = 1, .landing_time = 13.0f}));
    EXPECT_EQ(ts::score_records({}), game::trick_score_t{});

    // 135 degrees of spin make a half turn.
    trick_records_t spin;
    // 3 * 45 = 135 is 0.75 of a half turn, which rounds up to one.
    AddSteps(spin, 10, 3);
    EXPECT_EQ(Parts(ts::parse_records(ts::Span(spin))), (std::vector<std::pair<int, float>>{{10, 180.0f}}));

    // A rail of 0.3 is running but quantises to nothing: the spin that passes after it cannot close
    // it, so nothing is cleared and nothing comes out.
    trick_records_t rail = Records({{.kind = 23, .value = 0.3f}});
    AddSteps(rail, 9, 8);
    EXPECT_TRUE(ts::parse_records(ts::Span(rail)).empty());
    EXPECT_EQ(ts::records_to_text(ts::Span(rail)), "");

    // A void record voids everything.
    trick_records_t voided = Jump(1.0f, {}, {});
    AddSteps(voided, 9, 8);
    // The void record comes after the landing and a full 360, and still leaves nothing but a
    // default score.
    voided.push_back({.kind = 6});
    EXPECT_EQ(ts::score_records(ts::copy_records(ts::Span(voided))), game::trick_score_t{});
}

// Air time is held to 0..20 s and drop to 0..800 m. A landing above the take-off counts as no
// drop, and an empty span as no air time.
TEST(TrickScore, AirTimeAndDropAreClamped) {
    EXPECT_FLOAT_EQ(ts::air_time(ts::Span(Jump(25.0f, {}, {}))), 20.0f);
    EXPECT_FLOAT_EQ(ts::air_time(ts::Span(Jump(-1.0f, {}, {}))), 0.0f);  // landed before the take-off
    EXPECT_FLOAT_EQ(ts::drop_height(ts::Span(Jump(1.0f, {0, 0, 0}, {0, 0, -900}))), 800.0f);
    EXPECT_FLOAT_EQ(ts::drop_height(ts::Span(Jump(1.0f, {0, 0, 0}, {0, 0, 5}))), 0.0f);
    EXPECT_FLOAT_EQ(ts::air_time({}), 0.0f);
}

TEST(TrickScore, QuantisingRoundsHalfAwayFromZeroPerFamily) {
    struct case_t {
        std::uint8_t kind;
        float amount;
        std::optional<float> part;
    };
    // Spins round to steps of 180: 90 is exactly half a step and goes up, 89 gives nothing, 630 is
    // 3.5 steps and becomes 720. Flips round to 360, and kinds 23 and 25 to whole units. Kind 24
    // keeps a part even at 0, while kind 7 yields none whatever its amount.
    case_t const cases[] = {
        {9, 90.0f, 180.0f},   {9, 89.0f, std::nullopt}, {16, 630.0f, 720.0f}, {11, 180.0f, 360.0f},
        {13, 179.0f, std::nullopt}, {23, 2.5f, 3.0f}, {25, 0.4f, std::nullopt}, {24, 0.0f, 0.0f},
        {7, 100.0f, std::nullopt},
    };
    for (case_t const& c : cases) {
        auto const q = ts::quantize_element(c.kind, c.amount);
        // Has to be an ASSERT: it leaves the test before *c.part could be read from an empty
        // optional.
        ASSERT_EQ(q.has_value(), c.part.has_value()) << int(c.kind) << " " << c.amount;
        if (q) {
            EXPECT_FLOAT_EQ(q->value, *c.part) << int(c.kind) << " " << c.amount;
        }
    }
}

}  // namespace
