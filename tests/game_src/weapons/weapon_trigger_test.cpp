// The weapons' two-button trigger: which shot a sequence of presses and releases fires, how long its
// press waited, what it costs, and how long pending presses have been waiting.

#include "game_src/events/weapon_trigger.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using game::WeaponTriggerState;

// The booleans of each update are: A pressed, B pressed, A held, B held. A press is reported in
// its own frame, while held stays true until the release.
TEST(WeaponTrigger, AButtonHeldHalfASecondAndReleasedThrowsOnce) {
    WeaponTriggerState t{.charge = 9.0f};
    // Pressed at 10 s, held, released at 10.5 s.
    EXPECT_EQ(game::UpdateWeaponTriggerState(t, true, false, true, false, 10.0f).first, game::kWeaponShotNone);
    EXPECT_EQ(game::UpdateWeaponTriggerState(t, false, false, true, false, 10.25f).first, game::kWeaponShotNone);
    // There is no release flag: a pending press whose button is no longer held counts as released.
    // The ramp is the time waited, 10.5 - 10.0 = 0.5, and the shot takes 3 from the charge, 9 - 3
    // = 6.
    auto const [phase, ramp] = game::UpdateWeaponTriggerState(t, false, false, false, false, 10.5f);
    EXPECT_EQ(phase, game::kWeaponShotA);
    EXPECT_FLOAT_EQ(ramp, 0.5f);
    EXPECT_FLOAT_EQ(t.charge, 6.0f);
    EXPECT_FALSE(t.press_a);
    // The shot cleared the pending press, so a further update with the button up does not fire
    // again.
    EXPECT_EQ(game::UpdateWeaponTriggerState(t, false, false, false, false, 10.6f).first, game::kWeaponShotNone);
}

TEST(WeaponTrigger, OneUpdateByTheTable) {
    // One update from `before` to `after`. Both states are written as charge, press time of A,
    // press time of B, with {} for a button that is not pending.
    struct case_t {
        char const* what;
        WeaponTriggerState before;
        bool pressed_a, pressed_b, held_a, held_b;
        float now;
        int phase;
        float ramp;
        WeaponTriggerState after;
    };
    // Phases are 0 for no shot, 1 for A, 2 for B and 3 for both together. In "A released alone"
    // the press at 10 s and the release at 10.25 s give the ramp 0.25, and the charge falls from 5
    // to 2. A combined shot costs the same 3 and ramps from the earlier press: 10.6 - 10.0 = 0.6.
    std::vector<case_t> const cases = {
        {"below a shot's charge a pending press is dropped", {2.9f, 10.0f, {}}, false, false, false, false, 10.5f,
         0, 0.0f, {2.9f, {}, {}}},
        {"below a shot's charge a press is not recorded", {2.9f, {}, {}}, true, true, true, true, 10.0f, 0, 0.0f,
         {2.9f, {}, {}}},
        {"A released alone", {5.0f, 10.0f, {}}, false, false, false, false, 10.25f, 1, 0.25f, {2.0f, {}, {}}},
        {"B released alone", {5.0f, {}, 10.0f}, false, false, false, false, 10.75f, 2, 0.75f, {2.0f, {}, {}}},
        {"a long hold ramps to 1 s", {9.0f, 10.0f, {}}, false, false, false, false, 12.0f, 1, 1.0f, {6.0f, {}, {}}},
        {"A still held waits", {5.0f, 10.0f, {}}, false, false, true, false, 10.5f, 0, 0.0f, {5.0f, 10.0f, {}}},
        {"A released while B is held waits", {5.0f, 10.0f, {}}, false, false, false, true, 10.5f, 0, 0.0f,
         {5.0f, 10.0f, {}}},
        {"B pressed while A is held joins it", {5.0f, 10.0f, {}}, false, true, true, true, 10.2f, 0, 0.0f,
         {5.0f, 10.0f, 10.2f}},
        {"both pending, A released: one combined shot", {5.0f, 10.0f, 10.2f}, false, false, false, true, 10.6f, 3,
         0.6f, {2.0f, {}, {}}},
        {"both pending, both released", {5.0f, 10.0f, 10.2f}, false, false, false, false, 10.6f, 3, 0.6f,
         {2.0f, {}, {}}},
        {"both pending and held wait", {5.0f, 10.0f, 10.2f}, false, false, true, true, 10.6f, 0, 0.0f,
         {5.0f, 10.0f, 10.2f}},
        {"a press in the frame of a shot is not recorded", {9.0f, 10.0f, {}}, false, true, false, false, 10.5f, 1,
         0.5f, {6.0f, {}, {}}},
        {"a second press keeps the first time", {5.0f, 10.0f, {}}, true, false, true, false, 10.5f, 0, 0.0f,
         {5.0f, 10.0f, {}}},
        {"a charge above nine is clamped", {9.5f, {}, {}}, false, false, false, false, 1.0f, 0, 0.0f,
         {9.0f, {}, {}}},
        {"a charge of exactly one shot fires once", {3.0f, 1.0f, {}}, false, false, false, false, 1.5f, 1, 0.5f,
         {0.0f, {}, {}}},
    };
    for (case_t const& c : cases) {
        // The update changes the state in place, so it works on a copy and the table stays
        // constant.
        WeaponTriggerState t = c.before;
        auto const [phase, ramp] = game::UpdateWeaponTriggerState(t, c.pressed_a, c.pressed_b, c.held_a, c.held_b, c.now);
        EXPECT_EQ(phase, c.phase) << c.what;
        EXPECT_NEAR(ramp, c.ramp, 1e-5f) << c.what;
        EXPECT_NEAR(t.charge, c.after.charge, 1e-5f) << c.what;
        // Press times are stored or cleared but not calculated with, so they are compared exactly;
        // ramp and charge come out of subtractions and need a tolerance.
        EXPECT_EQ(t.press_a, c.after.press_a) << c.what;
        EXPECT_EQ(t.press_b, c.after.press_b) << c.what;
    }
}

TEST(WeaponTrigger, ThreeStoredShotsAndNoFourth) {
    WeaponTriggerState t{.charge = 9.0f};
    float now = 0.0f;
    int shots = 0;
    for (int i = 0; i < 4; ++i) {
        // Each round presses and releases 0.1 s apart. The charge goes 9, 6, 3, 0, so the fourth
        // press finds less than the 3 a shot needs and is not recorded. The trigger update itself
        // adds no charge.
        game::UpdateWeaponTriggerState(t, true, false, true, false, now += 0.1f);
        shots += game::UpdateWeaponTriggerState(t, false, false, false, false, now += 0.1f).first == game::kWeaponShotA;
    }
    EXPECT_EQ(shots, 3);
    EXPECT_FLOAT_EQ(t.charge, 0.0f);
}

TEST(WeaponTrigger, PendingPressesWaitFromTheEarlierPressUpToOneSecond) {
    struct case_t {
        std::optional<float> a, b;
        float now;
        std::optional<float> wait;
    };
    // With both pending the wait runs from the earlier press, 10.5 - 10.0 = 0.5; at 12 s it would
    // be 2 and is cut to 1. With one pending its own time counts, and with none there is no wait
    // at all.
    for (case_t const& c : {case_t{10.0f, 10.4f, 10.5f, 0.5f}, case_t{10.0f, 10.4f, 12.0f, 1.0f},
                            case_t{{}, 10.4f, 10.5f, 0.1f}, case_t{10.2f, {}, 10.5f, 0.3f}, case_t{{}, {}, 10.5f, {}}}) {
        WeaponTriggerState const t{.charge = 4.0f, .press_a = c.a, .press_b = c.b};
        std::optional<float> const wait = game::FadeTimes::Evaluate(t, c.now);
        // This has to stop the test on a mismatch, because the expected value is dereferenced
        // below whenever a wait was returned.
        ASSERT_EQ(wait.has_value(), c.wait.has_value()) << c.now;
        if (wait)
            EXPECT_NEAR(*wait, *c.wait, 1e-5f) << c.now;
    }
}

}  // namespace
