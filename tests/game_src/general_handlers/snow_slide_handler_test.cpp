/*
 * Checks the sliding snow at three levels: the packing of a report into bytes, the step function
 * on a bare state, and the handler fed by events. A report sets targets for speed, heading and
 * amount, and during a challenge the step moves the slide towards them and adds up a drift. The
 * handler tests push reports into the history, call Update and read both the raised events and the
 * session's slide state. The challenge has to be started before a report can set the snow moving.
 */
#include "game_src/general_handlers/snow_slide_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/handler_fixture.h"
#include "game_src/session/session_state.h"
#include "game_src/session/snow_slide_state.h"

namespace {

using game::EEvent;
using game::SnowSlideState;
using game::snow_slide_report_t;
using game::snow_slide_step_t;

constexpr float kPi = std::numbers::pi_v<float>;

// Wraps a report as the handler receives it: packed into a 16-byte payload. The position is an
// arbitrary fixed one.
game::GameEvent Report(snow_slide_report_t const& r, float t) {
    game::GameEvent e;
    game::FillEvent<EEvent::SnowSlideTriggered>(e, t, {1.0f, 2.0f, 3.0f},
                                               game::ns_events::bytes_t<16, 16>{game::PackSnowSlideReport(r)});
    return e;
}

// Works on the list that Update returns, so it counts what a single update raised.
std::size_t Count(std::vector<game::GameEvent> const& events, EEvent type) {
    std::size_t n = 0;
    for (game::GameEvent const& e : events)
        n += e.type == type ? 1 : 0;
    return n;
}

TEST(SnowSlideReport, SurvivesItsSixteenBytes) {
    // The values include a negative heading and an id with its top bit set, so a lost sign or a
    // narrowed id would show. The comparison is exact.
    snow_slide_report_t const r{.speed = 1.0f, .heading = -2.5f, .amount = 14.0f, .id = 0xDEADBEEFu};
    EXPECT_EQ(game::UnpackSnowSlideReport(game::PackSnowSlideReport(r)), r);
}

TEST(StepSnowSlide, AReportOutsideAChallengeSetsTargetsButStartsNothing) {
    SnowSlideState s;
    // The report's fields are given in order: speed, heading, amount, id. The id is remembered
    // even though no slide starts, so HasFired can answer for it later.
    bool const ended = game::StepSnowSlide(
        s, {.report = snow_slide_report_t{2.0f, 1.0f, 5.0f, 7u}, .challenge = false, .now = 3.0f, .dt = 0.1f});
    EXPECT_FALSE(ended);
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.target_speed, 2.0f);
    EXPECT_EQ(s.target_heading, 1.0f);
    EXPECT_EQ(s.target_amount, 5.0f);
    EXPECT_EQ(s.ids, std::vector<std::uint32_t>{7u});
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_EQ(s.amount, 0.0f);
    EXPECT_EQ(s.drift_offset, (math::Vec2<float>{0.0f, 0.0f}));
    EXPECT_TRUE(s.HasFired(7u));
    EXPECT_FALSE(s.HasFired(8u));
}

TEST(StepSnowSlide, AReportDuringAChallengeStartsAtTheTargetsAndDriftsBackwards) {
    SnowSlideState s;
    // Starting copies speed and heading from the targets at once; only the amount is eased.
    game::StepSnowSlide(s, {.report = snow_slide_report_t{2.0f, kPi / 2.0f, 4.0f, 1u}, .challenge = true,
                            .now = 10.0f, .dt = 0.1f});
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.start_time, 10.0f);
    EXPECT_EQ(s.speed, 2.0f);
    EXPECT_FLOAT_EQ(s.heading, kPi / 2.0f);
    // The amount eases 0.3 of the way from 0 to 4: 1.2; the snow moves against the heading (+y).
    EXPECT_FLOAT_EQ(s.amount, 1.2f);
    EXPECT_NEAR(s.drift_offset.x, 0.0f, 1e-6f);
    // The drift uses the amount after easing: -2 x 1.2 x 0.1 = -0.24. With the old amount of 0
    // there would be no drift in the first update.
    EXPECT_FLOAT_EQ(s.drift_offset.y, -2.0f * 1.2f * 0.1f);
    EXPECT_FLOAT_EQ(s.PushSpeed(), 2.0f * 1.2f);
}

// The target amount counts only above 1; the amount then moves by up to 3 per second of the gap.
TEST(StepSnowSlide, TargetAmountOfOneOrLessIsZero) {
    struct Case {
        float reported;
        float target;
    };
    for (Case c : {Case{0.8f, 0.0f}, Case{1.0f, 0.0f}, Case{1.5f, 1.5f}, Case{12.0f, 12.0f}}) {
        SnowSlideState s;
        // The slide is already running and one second old, so the report changes the targets
        // without restarting it.
        s.active = 1;
        s.start_time = 0.0f;
        s.amount = 2.0f;
        game::StepSnowSlide(s, {.report = snow_slide_report_t{1.0f, 0.0f, c.reported, 1u}, .challenge = true,
                                .now = 1.0f, .dt = 0.1f});
        EXPECT_EQ(s.target_amount, c.target) << c.reported;
        // With dt = 0.1 the step covers 3 x 0.1 = 0.3 of the gap: a report of 12 gives 2 + 10 x
        // 0.3 = 5, and one of 1 has the target 0 and gives 2 - 0.6 = 1.4.
        EXPECT_FLOAT_EQ(s.amount, 2.0f + (c.target - 2.0f) * 0.3f) << c.reported;
    }
}

// Heading eases a quarter of the signed shortest turn per update (dt = 0.125 s).
TEST(StepSnowSlide, HeadingTurnsTheShortWayAcrossTheWrap) {
    struct Case {
        float from;
        float to;
        float turn;  // the shortest signed turn
    };
    // From 3 to -3 the plain difference is -6, but going on past pi takes only 2 pi - 6 = 0.28, so
    // the heading must increase.
    for (Case c : {Case{0.1f, 2.0f * kPi - 0.1f, -0.2f}, Case{2.0f * kPi - 0.1f, 0.1f, 0.2f},
                   Case{-0.1f, 0.1f, 0.2f}, Case{0.5f, 1.5f, 1.0f}, Case{3.0f, -3.0f, 2.0f * kPi - 6.0f}}) {
        SnowSlideState s;
        s.active = 1;
        s.heading = c.from;
        s.target_heading = c.to;
        // Without a report the targets set by hand above stay in force.
        game::StepSnowSlide(s, {.challenge = true, .now = 1.0f, .dt = 0.125f});
        EXPECT_NEAR(s.heading, c.from + 0.25f * c.turn, 1e-5f) << c.from << " -> " << c.to;
    }
}

class SnowSlideHandler : public ::testing::Test, public test::HandlerFixture<game::Handler_SnowSlide> {
protected:
    // The event only waits in the history; the challenge counts from the next Update on.
    void StartChallenge(float t) {
        game::GameEvent e;
        game::MakeEventChallengeStarted(e, 0, 0, 0, 0, t, game::kNoEventPosition, {});
        history().PushEvent(std::move(e));
    }
    // Returns a reference into the session, so each call shows the state after the latest update.
    game::SnowSlideState const& slide() { return state().snow_slide_; }
};

TEST_F(SnowSlideHandler, OutsideAChallengeAReportIsRememberedButNothingSlides) {
    history().PushEvent(Report({1.0f, 0.5f, 8.0f, 42u}, 0.5f));
    auto const raised = Update(1.0f);
    EXPECT_EQ(Count(raised, EEvent::SnowSlideEnded), 0u);
    EXPECT_EQ(slide().active, 0);
    EXPECT_TRUE(slide().HasFired(42u));
    EXPECT_EQ(slide().PushSpeed(), 0.0f);
}

TEST_F(SnowSlideHandler, ASlideEndsByItselfAfter120SecondsOnce) {
    StartChallenge(0.5f);
    // This update takes in the challenge before the report arrives.
    Update(1.0f);
    history().PushEvent(Report({1.0f, 0.0f, 6.0f, 3u}, 1.5f));
    Update(2.0f, {}, 0.5f);
    ASSERT_EQ(slide().active, 1);
    // The start is the time of the update that handled the report, not the 1.5 of the event.
    EXPECT_EQ(slide().start_time, 2.0f);
    std::size_t ended = 0;
    float t = 2.0f;
    for (; t < 125.0f; t += 0.5f) {
        ended += Count(Update(t, {}, 0.5f), EEvent::SnowSlideEnded);
        // 2 + 120 = 122: at exactly 120 seconds the slide still runs. The loop goes on to 124.5 so
        // that a second end event would be counted too.
        if (t <= 122.0f) {
            ASSERT_EQ(ended, 0u) << t;
        }
    }
    EXPECT_EQ(ended, 1u);
    EXPECT_EQ(slide().active, 0);
    EXPECT_TRUE(slide().ids.empty());
    EXPECT_EQ(slide().drift_offset, (math::Vec2<float>{0.0f, 0.0f}));
    EXPECT_EQ(slide().PushSpeed(), 0.0f);
}

TEST_F(SnowSlideHandler, ARestartEndsTheSlideAndClearsIt) {
    // It is used up here, before the slide exists; otherwise it could clear the slide under test.
    Update(0.2f);  // the session's first restart
    StartChallenge(0.5f);
    history().PushEvent(Report({1.0f, 0.0f, 6.0f, 3u}, 0.6f));
    Update(1.0f);
    Update(2.0f);
    ASSERT_EQ(slide().active, 1);
    // The heading is 0, along +x, so the drift against it goes to negative x.
    EXPECT_LT(slide().drift_offset.x, 0.0f);
    // While the snow drifts, tracks are stamped against the drift so that they show where they are laid.
    EXPECT_EQ(state().ski_mark_offset_, (math::Vec2<float>{-slide().drift_offset.x, -slide().drift_offset.y}));
    history().PushEmpty(EEvent::Restart, 2.5f);
    auto const raised = Update(3.0f);
    EXPECT_EQ(state().ski_mark_offset_, (math::Vec2<float>{0.0f, 0.0f}));
    EXPECT_EQ(Count(raised, EEvent::SnowSlideEnded), 1u);
    EXPECT_EQ(slide().active, 0);
    EXPECT_TRUE(slide().ids.empty());
    // The slide is already over, so a further update must not report its end again.
    EXPECT_EQ(Count(Update(4.0f), EEvent::SnowSlideEnded), 0u);
}

}  // namespace
