// The HUD during play, on a session of its own with a small mountain of three challenges: what the
// running challenge's HUD shows (labels, values, colours and bumps), the texts the metric texts
// handler raises beside the rider, the crash's game-over text and the notices of a popup. Without a
// bound dictionary every text is its key.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/challenges/challenge_handler.h"
#include "game_src/general_handlers/hud/challenge_hud.h"
#include "game_src/general_handlers/hud/duel_countdown.h"
#include "game_src/general_handlers/hud/game_over_text.h"
#include "game_src/general_handlers/hud/hud_notices.h"
#include "game_src/general_handlers/metric_texts_handler.h"
#include "game_src/handler_fixture.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"

namespace {

using game::EEvent;
using game::EHudStyle;
using V3 = math::Vec3<float>;

// Gates 10 wide across the y axis, 50 apart.
game::ChallengeInfo Course(std::uint8_t kind, std::uint8_t trial, std::size_t gates, std::string name) {
    // Gate i lies at y = -50 * i, so three gates stand at y = 0, -50 and -100, the first on the
    // origin, where Start places a run by default.
    game::ChallengeInfo c;
    for (std::size_t i = 0; i < gates; ++i) {
        float const y = -50.0f * static_cast<float>(i);
        c.gates_.push_back({{-5, y, 0}, {5, y, 0}});
    }
    c.kind_ = kind;
    c.is_trial_ = trial;
    // The thresholds fall, because in a timed run a lower result is better. A distance course has
    // to replace them with rising ones.
    c.thresholds_.assign({60.0f, 50.0f, 40.0f});
    c.name_ = name;
    // Each char is widened on its own, which gives the right UTF-32 text for ASCII names only.
    c.name_u32_.assign(name.begin(), name.end());
    return c;
}

// Fixture for the tests that need a scene. Start and Gate write events into the history, and
// Groups then builds a frame at a chosen time and reads the HUD from it. A test must push its
// events before asking for the frame that should show them.
class Hud : public ::testing::Test {
public:
    void SetUp() override {
        // A challenge's position in this list is the number that the events name it by, so
        // inserting one in the middle would shift what the tests pass to Start and Gate.
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        info->challenges_.push_back(Course(1, 0, 3, "slalom"));  // 0: timed gates
        info->challenges_.push_back(Course(1, 1, 4, "trial"));   // 1: trial gates
        game::ChallengeInfo distance = Course(4, 0, 2, "longjump");
        distance.time_limit_ = 20.0f;
        // Distance thresholds rise, since further is better: 300 units passes both 100 and 200.
        distance.thresholds_.assign({100.0f, 200.0f});
        info->challenges_.push_back(distance);  // 2: distance
        game::ChallengeInfo two = Course(1, 1, 2, "short");
        info->challenges_.push_back(two);  // 3: a trial of two gates
        // Ownership goes to the immortal data here, and info is empty afterwards, so the
        // challenges must all be in the list by now.
        h.immortal().scene_info_ = std::move(info);
        h.context().immortal_.SetCurrentScene("testberg");
    }

    // Gives write access to the saved results of the current scene. It dereferences the current
    // scene and the scene info, so it works only after SetUp has set both.
    game::SceneAchievements& Record() {
        return h.context().saved_game_._GetSceneAchivements_Mutable(*h.immortal().current_scene_,
                                                                    *h.immortal().scene_info_);
    }
    // Begins a run with two events at the same time t: the start itself, then a step event. The
    // position defaults to the origin, from which the distance test measures its 300 units.
    void Start(std::uint32_t challenge, float t, V3 at = {}) {
        game::GameEvent e;
        game::MakeEventChallengeStarted(e, challenge, 0, 1, 0, t, at, {0, 0, 0});
        h.history().PushEvent(std::move(e));
        game::GameEvent gate0;
        game::MakeEventChallengeStep(gate0, challenge, t);
        h.history().PushEvent(std::move(gate0));
    }
    // Reports a gate passed at session time t. The play time is the run's own clock, and the
    // reference is the split to compare with; nullopt means that there is no earlier split.
    void Gate(std::uint32_t challenge, std::uint32_t gate, float t, float play,
              std::optional<float> reference) {
        game::GameEvent e;
        game::FillEvent<EEvent::ChallengeStep>(
            e, t, game::kNoEventPosition,
            game::ns_events::challenge_step_t{
                .challenge = challenge, .gate = gate, .play_time = play, .reference_time = reference});
        h.history().PushEvent(std::move(e));
    }
    // The groups are returned by value, so they stay usable after the frame built here is gone.
    game::hud_groups_t Groups(float t) {
        auto frame = h.session().Frame(t);
        return game::ChallengeHudGroups(frame->info);
    }
    // Looks a group up by its number, not by its place in the list, as a run may leave numbers
    // out. The pointer leads into the given groups and must not outlive them; it is null when no
    // group has that number.
    static game::hud_group_t const* Group(game::hud_groups_t const& groups, int n) {
        for (auto const& g : groups)
            if (g.group == n)
                return &g;
        return nullptr;
    }

    test::HandlerFixture<game::Handler_MetricTexts> h;
};

TEST(ChallengeHudLayout, NarrowScreensSpreadThePointsAndChangedValuesBump) {
    // The distance to the anchor at 0.94 is stretched by 0.64 / 0.44, so the middle of the screen
    // moves from 0.5 to 0.94 - 0.64 = 0.30. At 16:9 the next checks expect no shift.
    EXPECT_NEAR(game::HudPointX(0.5f, 1.33f), 0.94f + (0.5f - 0.94f) * 0.64f / 0.44f, 1e-6f);
    EXPECT_NEAR(game::HudPointX(0.5f, 1.33f), 0.30f, 0.005f);
    EXPECT_FLOAT_EQ(game::HudPointX(0.5f, 16.0f / 9.0f), 0.5f);
    EXPECT_NEAR(game::HudPointX(0.94f, 0.5625f), 0.94f, 1e-6f);  // the column's anchor stays

    struct case_t {
        EHudStyle style;
        float age;
        float size;
    };
    // The bump is half a sine wave lasting 0.5 s: 0.07 at rest, 0.082 at its peak at 0.25 s, and
    // 0.7071 of the extra 0.012 at 0.125 s. Small styles scale the whole size by 0.6, so 0.07
    // becomes 0.042. An age of kNoPop, or one past the bump, gives the resting size.
    for (case_t const& c :
         {case_t{EHudStyle::Neutral, 0.0f, 0.07f}, case_t{EHudStyle::Neutral, 0.25f, 0.082f},
          case_t{EHudStyle::Neutral, 0.5f, 0.07f}, case_t{EHudStyle::Neutral, game::kNoPop, 0.07f},
          case_t{EHudStyle::Positive, 0.125f, 0.07f + 0.012f * 0.70710678f},
          case_t{EHudStyle::NeutralSmall, 0.25f, 0.082f * 0.6f},
          case_t{EHudStyle::CompletedSmall, 1.0f, 0.042f}})
        EXPECT_NEAR(game::HudValueSize(c.style, c.age), c.size, 1e-5f) << int(c.style) << " at " << c.age;
}

TEST_F(Hud, NothingWithoutARunningChallengeOrWithTheMenuOpen) {
    EXPECT_TRUE(Groups(1.0f).empty());
    Start(0, 1.0f);
    EXPECT_FALSE(Groups(2.0f).empty());
    // The run is still going at this point; the open menu alone empties the HUD.
    h.history().PushEmpty(EEvent::MenuOpened, 2.5f);
    EXPECT_TRUE(Groups(3.0f).empty());
}

TEST_F(Hud, ARunNamingNoChallengeOfTheSceneShowsNothing) {
    // The scene has challenges 0 to 3, so 7 lies past the end of the list and must be refused
    // before anything is looked up by it.
    Start(7, 1.0f);
    EXPECT_TRUE(Groups(2.0f).empty());
}

TEST_F(Hud, ATimedGateRunShowsItsTimeItsSplitAndTheTarget) {
    Start(0, 1.0f);
    game::hud_groups_t groups = Groups(3.5f);
    // An ASSERT, because the lines below dereference the groups without a check of their own.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(Group(groups, 0)->label, U"Time");
    // Just the unit is checked here; the running time in front of it is left open.
    EXPECT_EQ(Group(groups, 0)->value.back(), U's');
    // No record: a dash under "Gate" in the neutral colour.
    EXPECT_EQ(Group(groups, 1)->label, U"Gate");
    EXPECT_EQ(Group(groups, 1)->value, U"-");
    EXPECT_EQ(Group(groups, 1)->style, EHudStyle::Neutral);
    // No best result: "Target" and the first medal threshold, neutral until the time passes it.
    EXPECT_EQ(Group(groups, 2)->label, U"Target");
    EXPECT_EQ(Group(groups, 2)->value, game::ns_texts::TimeToText(60.0f, 2, false) + U"s");
    EXPECT_EQ(Group(groups, 2)->style, EHudStyle::Neutral);

    // Gate 1 passed 0.5 s behind its split: the difference, negative colour, bumping from the gate.
    Gate(0, 1, 4.0f, 3.0f, 2.5f);
    // The play time of 3.0 s against a split of 2.5 s gives +0.5 s. The frame is 0.25 s after the
    // gate, which is the age that the bump is expected to have.
    groups = Groups(4.25f);
    EXPECT_EQ(Group(groups, 1)->value, game::ns_texts::SignedTimeToText(0.5f) + U"s");
    EXPECT_EQ(Group(groups, 1)->style, EHudStyle::Negative);
    EXPECT_NEAR(Group(groups, 1)->pop_age, 0.25f, 1e-3f);
    // Gate 2 ahead of its split: the positive colour.
    Gate(0, 2, 5.0f, 3.5f, 4.0f);
    // 3.5 s against 4.0 s is half a second ahead. The temporary groups live until the end of the
    // full expression, so the pointer is still valid while the style is compared.
    EXPECT_EQ(Group(Groups(5.5f), 1)->style, EHudStyle::Positive);

    // Over the target time, the target turns negative.
    EXPECT_EQ(Group(Groups(62.0f), 2)->style, EHudStyle::Negative);
}

TEST_F(Hud, ABestResultBetterThanTheNextThresholdIsShownAsTheRecord) {
    // Best 55 s: bronze (60) reached, silver (50) not: the target is 50.
    Record().cname_to_results_["slalom"] = {55.0f};
    Start(0, 1.0f);
    EXPECT_EQ(Group(Groups(2.0f), 2)->label, U"Target");
    EXPECT_EQ(Group(Groups(2.0f), 2)->value, game::ns_texts::TimeToText(50.0f, 2, false) + U"s");
    // Best 30 s beats every threshold: the record itself.
    Record().cname_to_results_["slalom"] = {30.0f};
    // The record was replaced while the run was going, and the next frame already shows it: the
    // target is worked out from the saved results per frame, not fixed at the start.
    EXPECT_EQ(Group(Groups(3.0f), 2)->label, U"Record");
    EXPECT_EQ(Group(Groups(3.0f), 2)->value, game::ns_texts::TimeToText(30.0f, 2, false) + U"s");
}

TEST_F(Hud, ATrialGateRunCountsTheGatesAfterTheStart) {
    Start(1, 1.0f);
    game::hud_groups_t groups = Groups(1.5f);
    // A trial has no split to show, so group 1 is absent and just 0 and 2 remain.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(Group(groups, 0)->label, U"Target");
    EXPECT_EQ(Group(groups, 0)->value, U"Clear the gates");
    EXPECT_EQ(Group(groups, 2)->label, U"Gate");
    // The total includes the start gate but the count does not: right after the start it is 0 of
    // 4, and passing gate 2 makes it 2 of 4.
    EXPECT_EQ(Group(groups, 2)->value, U"0 / 4");
    Gate(1, 1, 2.0f, 1.0f, std::nullopt);
    Gate(1, 2, 3.0f, 2.0f, std::nullopt);
    EXPECT_EQ(Group(Groups(3.1f), 2)->value, U"2 / 4");
}

TEST_F(Hud, ADistanceRunsTimeRunsOutInTheNegativeColourAndStopsAtZero) {
    Start(2, 1.0f);
    // The rider is put 300 units from the start position, which Start left at the origin.
    h.immortal().players_[0].center_ = V3{0.0f, -300.0f, 0.0f};
    struct case_t {
        float t;
        EHudStyle style;
        float left;
    };
    // The limit is 20 s and the run began at 1 s. After 15 s exactly 5 s are left and the colour
    // is still neutral; at 4.9 s it turns negative. After 25 s the remaining time would be -5 s,
    // but 0 is shown.
    for (case_t const& c :
         {case_t{1.0f + 15.0f, EHudStyle::Neutral, 5.0f}, case_t{1.0f + 15.1f, EHudStyle::Negative, 4.9f},
          case_t{1.0f + 25.0f, EHudStyle::Negative, 0.0f}}) {
        game::hud_groups_t const groups = Groups(c.t);
        game::hud_group_t const* time = Group(groups, 2);
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->label, U"Time");
        EXPECT_EQ(time->style, c.style) << c.t;
        EXPECT_EQ(time->value, game::ns_texts::TimeToText(c.left, 2, false) + U"s") << c.t;
    }
    // 29 s into a 20 s run the groups are still there, and one unit of the world counts as one
    // metre.
    game::hud_groups_t const groups = Groups(30.0f);
    EXPECT_EQ(Group(groups, 0)->label, U"Distance");
    EXPECT_EQ(Group(groups, 0)->value, game::ns_texts::MetersToText(300.0f, false) + U"m");
    // 300 units is past the first threshold (100): completed.
    EXPECT_EQ(Group(groups, 1)->style, EHudStyle::Completed);
}

// ---- texts beside the rider

class RiderTexts : public Hud {};

// The first and last gates of a trial raise no text. The text for an inner gate counts the start
// gate too, so gate 1 of four reads "2 / 4", unlike the HUD, which reaches that value at gate 2. A
// trial of two gates has no inner gate and stays silent.
TEST_F(RiderTexts, ATrialCountsItsInnerGatesOnly) {
    struct case_t {
        std::uint32_t challenge;
        std::uint32_t gate;
        std::u32string shown;  // empty: nothing
    };
    // One clock runs through the cases, because they share one history and its events must keep
    // moving forward in time.
    float t = 1.0f;
    for (case_t const& c : {case_t{1, 0, U""}, case_t{1, 1, U"2 / 4"}, case_t{1, 2, U"3 / 4"},
                            case_t{1, 3, U""}, case_t{3, 0, U""}, case_t{3, 1, U""}}) {
        h.state().simple_renderers_.clear();
        Start(c.challenge, t);
        h.Update(t += 0.1f);
        // The first update has dealt with the start's events; clearing after it leaves only what
        // the gate raises to be checked.
        h.state().simple_renderers_.clear();
        Gate(c.challenge, c.gate, t, 1.0f, std::nullopt);
        h.Update(t += 0.1f);
        std::vector<std::u32string> const texts = h.Texts();
        if (c.shown.empty())
            EXPECT_TRUE(texts.empty()) << c.challenge << " gate " << c.gate;
        else
            EXPECT_EQ(texts, std::vector<std::u32string>{c.shown}) << c.challenge << " gate " << c.gate;
        // Ends the run so that the next case does not start inside it.
        h.history().PushEmpty(EEvent::ChallengeEnded, t += 0.1f);
    }
}

TEST_F(RiderTexts, ATimedRunShowsItsSplitOrItsTimeAndNothingAtTheStartGate) {
    Start(0, 1.0f);
    h.Update(1.1f);
    EXPECT_TRUE(h.Texts().empty());
    Gate(0, 1, 1.2f, 12.5f, std::nullopt);
    h.Update(1.3f);
    // Without a reference the rider sees the run's own time. This text has no "s" behind it,
    // unlike the HUD's value.
    EXPECT_EQ(h.Texts(), std::vector<std::u32string>{game::ns_texts::TimeToText(12.5f, 2, false)});
    // Texts stay in the list from one update to the next, so the first one has to go before the
    // second is compared.
    h.state().simple_renderers_.clear();
    Gate(0, 2, 1.4f, 20.0f, 21.0f);
    h.Update(1.5f);
    // 20 s against a split of 21 s gives -1 s.
    EXPECT_EQ(h.Texts(), std::vector<std::u32string>{game::ns_texts::SignedTimeToText(-1.0f)});
}

TEST_F(RiderTexts, ALockedThingWarnsOncePerEvent) {
    h.history().PushEmpty(EEvent::SkiPassesLacking, 1.0f);
    h.Update(1.1f);
    EXPECT_EQ(h.Texts(), std::vector<std::u32string>{U"Need more ski passes to unlock!"});
    h.Update(1.2f);
    // Nothing was cleared in between, so a second warning for the same event would make the count
    // two.
    EXPECT_EQ(h.Texts().size(), 1u);
}

TEST_F(RiderTexts, SkatingUphillForMoreThanThreeSecondsRaisesTheNoticeButNotOnALift) {
    // Pushes on every 0.25 s and climbs 0.25 units with each push, about one unit a second, then
    // returns the texts raised. The height starts from zero again on each call.
    auto ride = [&](float from, float to, bool lift) {
        h.state().simple_renderers_.clear();
        if (lift) {
            // The helper fills in the event, and its type is then set to the start of a ride,
            // which is what this case needs.
            game::GameEvent e;
            game::MakeEventLiftRide(e, 0, 0, from, {});
            e.type = EEvent::LiftRideStarted;
            h.history().PushEvent(std::move(e));
        }
        float z = 0.0f;
        for (float t = from; t < to; t += 0.25f) {
            h.history().PushEmpty(EEvent::SkatePushOn, t);
            h.immortal().players_[0].center_ = V3{0.0f, 0.0f, z += 0.25f};
            h.Update(t + 0.01f);
        }
        return h.Texts();
    };
    // The last push is at 3.75 s and the last update at 3.76 s, only 2.76 s after the first push.
    EXPECT_TRUE(ride(1.0f, 3.9f, false).empty());  // not yet 3 s
    h.Update(5.0f);                                // no push for 0.8 s: the watch ends
    // Watched from 6 s: over 2 units up after 3 s, then not again within 0.8 s.
    EXPECT_EQ(ride(6.0f, 10.0f, false), std::vector<std::u32string>{U"You are going upwards"});
    // The long gap without a push ends the earlier watch. The ride that follows climbs for almost
    // 5 s, long enough for the notice, so the lift alone must be what holds it back.
    h.Update(12.0f);
    EXPECT_TRUE(ride(13.0f, 18.0f, true).empty());
}

// ---- the game-over text

TEST(GameOverText, EachCauseHasItsText) {
    struct case_t {
        std::uint8_t reason;
        std::uint8_t sport;
        std::string_view key;
    };
    // Only cause 5 depends on the sport: 1 and 2 name skis, 3 and 4 a snowboard. Cause 0 and the
    // numbers above 9 fall back to the general text.
    for (case_t const& c :
         {case_t{0, 1, "Game over"}, case_t{1, 1, "An edge cut"}, case_t{2, 1, "Flat landing"},
          case_t{3, 1, "Tangled up"}, case_t{4, 1, "A hard collision"}, case_t{5, 1, "Wrecked skis"},
          case_t{5, 2, "Wrecked skis"}, case_t{5, 3, "Wrecked snowboard"}, case_t{5, 4, "Wrecked snowboard"},
          case_t{6, 1, "A wild encounter"}, case_t{7, 1, "Bubble trouble"},
          case_t{8, 1, "An unfortunate landing"}, case_t{9, 1, "Got jammed"}, case_t{10, 1, "Game over"},
          case_t{255, 3, "Game over"}})
        EXPECT_EQ(game::GameOverKey(c.reason, c.sport), c.key) << int(c.reason) << " sport " << int(c.sport);
}

TEST(GameOverText, FadesInAfterTheCrashAndOutWhenTheCrashEnds) {
    game::EventHistory history;
    // This test works on a bare history without a session, so it advances the frame itself, after
    // each push and before the strength is read.
    history.AdvanceFrame(0.5f);
    EXPECT_EQ(game::GameOverStrength(history, 1.0f), 0.0f);
    history.PushEmpty(EEvent::Crash, 10.0f);
    history.AdvanceFrame(10.0f);
    // The strength is the product of the two fades. At 1.5 s after the crash the text is at 0.5
    // and the window at 1.5 / 3.6, about 0.21 together; at 2 s the text is full and the window
    // alone gives 0.56.
    struct case_t {
        float now;
        float strength;
    };
    // The window fades in over 3.6 s, the text from 1 s to 2 s after the crash.
    for (case_t const& c : {case_t{10.5f, 0.0f}, case_t{11.0f, 0.0f}, case_t{11.5f, 0.5f * 1.5f / 3.6f},
                            case_t{12.0f, 2.0f / 3.6f}, case_t{14.0f, 1.0f}, case_t{20.0f, 1.0f}})
        EXPECT_NEAR(game::GameOverStrength(history, c.now), c.strength, 1e-4f) << c.now;
    // Boarding a lift ends it within 0.1 s.
    history.PushEmpty(EEvent::LiftRideStarted, 20.0f);
    history.AdvanceFrame(20.0f);
    // Halfway through the 0.1 s fade the strength is half of the full value it had reached.
    EXPECT_NEAR(game::GameOverStrength(history, 20.05f), 0.5f, 0.01f);
    EXPECT_EQ(game::GameOverStrength(history, 20.2f), 0.0f);
}

// ---- notices

TEST(HudNotices, TheSkiPassTitleNamesTheCount) {
    // Counts 1 to 3 have wordings of their own; any other count, zero included, gets the plural
    // without a number.
    EXPECT_STREQ(game::SkiPassTitleKey(1), "New ski pass collected");
    EXPECT_STREQ(game::SkiPassTitleKey(2), "Two ski passes collected");
    EXPECT_STREQ(game::SkiPassTitleKey(3), "Three ski passes collected");
    EXPECT_STREQ(game::SkiPassTitleKey(0), "New ski passes collected");
    EXPECT_STREQ(game::SkiPassTitleKey(4), "New ski passes collected");
}

TEST(HudNotices, TheHintCountsThePassesToTheNearestLockedThing) {
    struct case_t {
        std::vector<int> needs;
        std::int64_t held;
        std::optional<int> k;
    };
    // The smallest need above the passes held decides: with 3 held, needs of 5 and 9 give 5 - 3 =
    // 2. A need equal to the number held is already met. A gap of 19 is still told, one of 20 is
    // not.
    for (case_t const& c :
         {case_t{{}, 3, std::nullopt}, case_t{{2, 3}, 3, std::nullopt}, case_t{{5, 9}, 3, 2},
          case_t{{4}, 3, 1}, case_t{{22}, 3, 19}, case_t{{23}, 3, std::nullopt}})
        EXPECT_EQ(game::PassesToNextUnlock(c.needs, c.held), c.k) << c.held;
}

TEST(HudNotices, TheFoundItemIsDescribedAndAnUnknownOneIsNot) {
    EXPECT_STREQ(game::FoundItemDescriptionKey("zen"), "Just ski without challenges or anything");
    EXPECT_STREQ(game::FoundItemDescriptionKey("snowboard_twintip"),
                 "The twin-tip snowboard is the ultimate trick board");
    // "zenith" begins with a known key, so this shows that the whole name must match and not just
    // its start.
    EXPECT_STREQ(game::FoundItemDescriptionKey("zenith"), "Unknown");
    EXPECT_STREQ(game::FoundItemDescriptionKey(""), "Unknown");
}

TEST_F(Hud, TapsOnAPopupAreCountedFromItsOpening) {
    game::GameEvent e;
    h.history().PushEmpty(EEvent::PopupStep, 0.5f);  // before the popup: not counted
    game::MakeEventPopup(e, game::ns_popup::kModal, game::ns_popup::kSkiPasses, "", 1.0f);
    h.history().PushEvent(std::move(e));
    h.history().PushEmpty(EEvent::PopupStep, 1.5f);
    h.history().PushEmpty(EEvent::PopupStep, 1.6f);
    h.history().PushEmpty(EEvent::PopupStep, 1.7f);
    // The frame is kept in a variable because the history read on the next line belongs to it.
    auto frame = h.session().Frame(2.0f);
    std::optional<game::popup_notice_t> const n = game::NewestPopupNotice(frame->info.event_history_);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->kind, game::ns_popup::kSkiPasses);
    // Four steps were pushed, and the one at 0.5 s came before the popup opened at 1.0 s, which
    // leaves three.
    EXPECT_EQ(n->taps, 3u);
    EXPECT_FALSE(n->closed);
}

// The ski-pass notice's row for the next mountain: only while its passes are collected here and 1 to
// 3 of them are missing, and only once the scene infos it needs are read (it never waits for them).
TEST(HudNotices, TheNextMountainRowShowsWhenOneToThreePassesAreMissingHere) {
    constexpr std::size_t kPasses = 6;
    // Ignores which mountain is asked for and gives each one the same six passes. It serves both
    // as the current scene's info and as the source that the database reads from.
    auto const mountain = [](game::SceneHeader const&, game::ESceneBuildQuality) {
        game::ns_scene::SceneInfo info;
        for (std::size_t i = 0; i < kPasses; ++i)
            info.skipasses_.push_back({.name_ = "pass" + std::to_string(i)});
        return info;
    };
    struct case_t {
        std::vector<std::string> list;
        std::size_t caught;
        std::optional<std::uint64_t> missing;
    };
    std::vector<case_t> const cases = {
        {{"firnhorn", "kaltsee"}, 2, std::nullopt},  // 4 missing
        {{"firnhorn", "kaltsee"}, 3, 3u},
        {{"firnhorn", "kaltsee"}, 5, 1u},
        {{"firnhorn", "kaltsee"}, 6, std::nullopt},  // unlocked
        {{"kaltsee", "firnhorn"}, 5, std::nullopt},  // the last mountain of the list
        {{"firnhorn", "hirschalm"}, 5, std::nullopt},  // a built-in mountain asks for nothing here
    };
    for (case_t const& c : cases) {
        // A new fixture per case, so that passes collected in one case do not count in the next.
        test::HandlerFixture<game::Handler_MetricTexts> h;
        std::vector<game::SceneHeader> headers;
        for (std::string const& name : c.list)
            headers.emplace_back(name);
        h.immortal().scene_headers_ = headers;
        h.context().immortal_.SetCurrentScene("firnhorn");
        h.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>(mountain({}, {}));
        // The names must equal those that the mountain lambda gives its passes, "pass0" onwards.
        for (std::size_t i = 0; i < c.caught; ++i)
            h.context().saved_game_.InsertCollectedEntity(game::SceneHeader("firnhorn"), *h.immortal().scene_info_,
                                                          "pass" + std::to_string(i));
        game::MinimapDatabase database(mountain);
        std::string const what = c.list[0] + " then " + c.list[1] + ", caught " + std::to_string(c.caught);
        // Before the reading is finished no case has a row, not even those that get one later.
        EXPECT_FALSE(game::NextMountainRow(h.session().Frame(1.0f, 0.1f, database)->info, database)) << what;
        // Blocks until the database has finished reading, so the second frame no longer depends on
        // timing.
        database.Wait();
        std::optional<game::next_mountain_row_t> const row =
            game::NextMountainRow(h.session().Frame(1.1f, 0.1f, database)->info, database);
        // Both must agree on having a value before either is dereferenced. With six passes in all,
        // 3 caught leave 3 missing and 5 leave 1, while 2 leave 4, which is too many.
        ASSERT_EQ(row.has_value(), c.missing.has_value()) << what;
        if (row) {
            EXPECT_EQ(row->missing, *c.missing) << what;
            EXPECT_EQ(row->name, U"Kaltsee") << what;
        }
    }
}

TEST_F(Hud, TextNoticesNameTheMountain) {
    // The notice names a mountain by its index in this list, written as text: "1" is kaltsee and
    // "2" is waldtal.
    std::vector<game::SceneHeader> headers = {game::SceneHeader("firnhorn"), game::SceneHeader("kaltsee"),
                                              game::SceneHeader("waldtal")};
    h.immortal().scene_headers_ = headers;
    auto frame = h.session().Frame(1.0f);
    game::SessionInfo const& info = frame->info;
    std::u32string const unlocked = game::TextNoticeText(info, game::ns_popup::kMountainUnlocked, "1");
    // The hint is 41 characters long, so finding it at size - 41 means that the text ends with it.
    EXPECT_EQ(unlocked.rfind(U"(Use the piste map in order to get there)"), unlocked.size() - 41u)
        << "index 1";
    std::u32string const other = game::TextNoticeText(info, game::ns_popup::kMountainUnlocked, "2");
    EXPECT_EQ(other.find(U"piste map"), std::u32string::npos);
    EXPECT_NE(other.find(U"You can now visit Waldtal"), std::u32string::npos);
    // 3 is one past the last index. The others are negative, not a number, empty, or too large for
    // 64 bits, and each must give an empty text instead of reaching into the list.
    for (std::string_view bad : {"3", "-1", "x", "", "99999999999999999999"})
        EXPECT_TRUE(game::TextNoticeText(info, game::ns_popup::kMountainUnlocked, bad).empty()) << bad;
    std::u32string const one_left = game::TextNoticeText(info, game::ns_popup::kOneSkiPassLeft, "");
    // Fifteen characters and two line breaks make the 17 that are compared.
    EXPECT_EQ(one_left.substr(0, 17), U"Almost there...\n\n");
    // An unknown key gives no text at all, not the key itself.
    EXPECT_TRUE(game::TextNoticeText(info, game::ns_popup::kInformation, "no_such_key").empty());
}

}  // namespace

namespace {

// ---- the duel's countdown screen

TEST(DuelCountdown, FadesInWithTheProposalOutWithTheStartAndLightsABeepEachSecond) {
    struct fade_t {
        float c;
        bool starting;
        float fade;
    };
    // The fade is linear over 0.3 s, so 0.15 s is half in both directions. With the start flag set
    // the same time runs from 1 down to 0.
    for (fade_t const& f : {fade_t{0.0f, false, 0.0f}, fade_t{0.15f, false, 0.5f}, fade_t{0.3f, false, 1.0f},
                            fade_t{2.0f, false, 1.0f}, fade_t{0.0f, true, 1.0f}, fade_t{0.15f, true, 0.5f},
                            fade_t{0.3f, true, 0.0f}})
        EXPECT_NEAR(game::DuelCountdownFade(f.c, f.starting), f.fade, 1e-5f) << f.c << " " << f.starting;
    struct light_t {
        float c;
        int light;
        float strength;
    };
    // Light n rises linearly from 0.05 s before second n to 0.1 s after it: (c - n + 0.05) / 0.15.
    // So light 0 already has 0.05 / 0.15 = 1/3 at time 0, and light 1 has 0.075 / 0.15 = 0.5 at
    // 1.025 s.
    for (light_t const& l :
         {light_t{0.0f, 0, 1.0f / 3.0f}, light_t{0.1f, 0, 1.0f}, light_t{0.9f, 1, 0.0f},
          light_t{0.95f, 1, 0.0f}, light_t{1.025f, 1, 0.5f}, light_t{2.5f, 3, 0.0f}, light_t{3.1f, 3, 1.0f}})
        EXPECT_NEAR(game::DuelBeepLight(l.c, l.light), l.strength, 1e-5f) << l.c << " light " << l.light;
}

TEST(SurrenderNotice, FadesInAndOutWithinItsFirstSecond) {
    // The curve mirrors around its peak at 0.5 s, with half strength at both 0.2 s and 0.8 s, and
    // it stays at zero after 1 s. Only the first entry spells out the pair type; the others take
    // it from there.
    for (auto [age, alpha] :
         {std::pair{0.0f, 0.0f}, {0.2f, 0.5f}, {0.5f, 1.0f}, {0.8f, 0.5f}, {1.0f, 0.0f}, {1.5f, 0.0f}})
        EXPECT_NEAR(game::SurrenderNoticeFade(age), alpha, 1e-5f) << age;
}

}  // namespace
