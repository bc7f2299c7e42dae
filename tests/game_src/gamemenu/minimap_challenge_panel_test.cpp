// The challenge section of the map's panel: what a fresh result earned, the wobble of its rows, the
// verification text, which recorded runs have an end to replay to, and what the rows' actions raise:
// a replay closes the menu before it is asked for and starts its clock; a restart warps to the
// challenge's start and forgets the map's selection.

#include "game_src/gamemenu/minimap_challenge_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/ghost/ghost_store.h"
#include "game_src/loading/travel_to_world_place.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"

namespace {

using namespace game::ns_gamemenu;
using game::EEvent;

// Challenges needing 0, 2, 3 and 5 ski passes, lifts needing 1 and 3.
game::ns_scene::SceneInfo Unlocks() {
    game::ns_scene::SceneInfo info;
    for (std::int32_t r : {0, 2, 3, 5}) {
        game::ChallengeInfo c;
        c.required_skipasses_ = r;
        info.challenges_.push_back(c);
    }
    for (std::int32_t r : {1, 3}) {
        game::ns_sceneinfo_types::LiftInfo lift;
        lift.required_skipasses_ = r;
        info.lifts_.push_back(lift);
    }
    return info;
}

// A threshold counts as opened when it lies above the passes held before and at or below those
// held after.
TEST(ChallengeRewards, LevelsUpToGoldAreSkiPassesAboveItDoubleDiamondsAndPassesOpenWhatTheyReach) {
    struct Case {
        char const* what;
        std::uint64_t level_before, level_after, passes_before, passes_after;
        challenge_rewards_t expected;
    };
    // From 1 to 3 passes the challenges needing 2 and 3 open, and so does the lift needing 3,
    // while the lift needing 1 was open already. The first Bronze opens the lift needing 1 but no
    // challenge, since the one needing 0 was never closed. Going from level 3 to 4 leaves the
    // passes at 3, so nothing opens and only a double diamond is earned.
    Case const cases[] = {
        {"a first Bronze", 0, 1, 0, 1, {.skipasses = 1, .lifts = 1}},
        {"Bronze to Gold", 1, 3, 1, 3, {.skipasses = 2, .challenges = 2, .lifts = 1}},
        {"Gold to Double Diamond", 3, 4, 3, 3, {.double_diamonds = 1}},
        {"nothing better", 2, 2, 2, 2, {}},
    };
    game::ns_scene::SceneInfo const info = Unlocks();
    for (Case const& c : cases) {
        challenge_rewards_t const r = ChallengeRewards({.skipasses_before = c.passes_before,
                                                        .skipasses_after = c.passes_after,
                                                        .level_before = c.level_before,
                                                        .level_after = c.level_after,
                                                        .levels_valid = true},
                                                       info);
        EXPECT_EQ(r.skipasses, c.expected.skipasses) << c.what;
        EXPECT_EQ(r.double_diamonds, c.expected.double_diamonds) << c.what;
        EXPECT_EQ(r.challenges, c.expected.challenges) << c.what;
        EXPECT_EQ(r.lifts, c.expected.lifts) << c.what;
    }
}

TEST(FreshEntryWobble, SwingsUpToHalfAHundredthLeftOfTheRow) {
    // The three values fit a sine whose phase is counted in turns and which is shifted to stay at
    // or below zero: a quarter turn gives 0, three quarters give -0.005, and no turn gives the
    // middle, -0.0025.
    EXPECT_NEAR(FreshEntryWobble(0.0f, 0.25f), 0.0f, 1e-6f);
    EXPECT_NEAR(FreshEntryWobble(0.0f, 0.75f), -0.005f, 1e-6f);
    EXPECT_NEAR(FreshEntryWobble(0.0f, 0.0f), -0.0025f, 1e-6f);
    // Samples four seconds in steps of a tenth. The bounds carry no tolerance, so the offset may
    // not pass either end even by rounding.
    for (float t = 0.0f; t < 4.0f; t += 0.1f) {
        float const dx = FreshEntryWobble(t, TextWobblePhase(U"New highscore!"));
        EXPECT_GE(dx, -0.005f);
        EXPECT_LE(dx, 0.0f);
    }
    // Each text keeps its phase: two rows with different texts swing apart.
    EXPECT_EQ(TextWobblePhase(U"New result"), TextWobblePhase(U"New result"));
    EXPECT_NE(TextWobblePhase(U"New result"), TextWobblePhase(U"41:50 s"));
}

TEST(VerificationText, BuildByteAndResultWithDistancesInDisplayedMetres) {
    struct Case {
        std::uint8_t kind, sub_kind;
        std::optional<float> result;
        std::uint8_t byte;
        std::u32string expected;
    };
    // The verification byte stands in the middle and the result last, without trailing zeros.
    // Distances are halved: 100 becomes 50 and 9 becomes 4.5. Kind 2 is halved with sub kind 5 but
    // not with 7, so the kind alone does not decide it. A missing result prints as 0.
    Case const cases[] = {
        {1, 0, 41.5f, 3, U"237-3-41.5"},    // a time as it is
        {4, 0, 100.0f, 0, U"237-0-50"},     // a distance in displayed metres
        {2, 5, 9.0f, 0, U"237-0-4.5"},      // an air distance too
        {2, 7, 1250.0f, 1, U"237-1-1250"},  // points as they are
        {1, 0, std::nullopt, 7, U"237-7-0"},
    };
    for (Case const& c : cases) {
        game::ChallengeInfo ch;
        ch.kind_ = c.kind;
        ch.param_ = c.sub_kind;
        EXPECT_EQ(VerificationText({.result = c.result, .verification = c.byte}, ch), c.expected);
    }
}

TEST(ReplayEndTime, OnlyAWholeRecordingWithKeysHasAnEnd) {
    game::GhostRecorder run;
    // The expected end is the time of the last key, 3.25. At this point the recording has keys but
    // is not yet marked valid, so the first check on it isolates that flag.
    run.track.times = {0.0f, 1.5f, 3.25f};
    run.track.parts.resize(3);
    EXPECT_FALSE(ReplayEndTime(nullptr));
    EXPECT_FALSE(ReplayEndTime(&run)) << "not read or recorded whole";
    run.valid = true;
    EXPECT_EQ(ReplayEndTime(&run), 3.25f);
    // Only the track is emptied and valid stays true, so the missing keys alone must be what
    // denies an end.
    run.track = {};
    EXPECT_FALSE(ReplayEndTime(&run)) << "an empty recording";
}

// The loaded mountain with one two-gate challenge; the best run of challenge 0 lasts 4.5 s, the last 2 s.
class PanelActions : public ::testing::Test {
protected:
    // Prepares what the actions look up: the scene info with its challenge, the header whose name
    // the replay request carries, and the index that selects this header as the current scene.
    PanelActions() {
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        game::ChallengeInfo c;
        c.gates_ = {{{100, 200, 0}, {110, 200, 0}}, {{100, 150, 0}, {110, 150, 0}}};
        c.beamlight_gates_ = c.gates_;
        c.kind_ = 1;
        info->challenges_.push_back(c);
        s_.immortal().scene_info_ = std::move(info);
        s_.immortal().scene_headers_ = std::vector<game::SceneHeader>{game::SceneHeader("firnhorn")};
        s_.immortal().current_scene_index_ = 0;
        // Both runs are stored under challenge 0 with different lengths, so the replay length
        // tells which of them an action picked.
        s_.state().ghost_best_[0] = Run(4.5f);
        s_.state().ghost_last_[0] = Run(2.0f);
    }
    static game::GhostRecorder Run(float length) {
        game::GhostRecorder run;
        run.track.times = {0.0f, length};
        run.track.parts.resize(2);
        run.valid = true;
        return run;
    }
    // Runs one action in a frame at time t and returns the events it raised, in order. The map
    // state is the fixture's own, so its changes remain for the test to check and carry over into
    // the next call; the highlight written to next is dropped.
    template <typename Action>
    std::vector<game::GameEvent> Tap(Action const& action, float t = 5.0f) {
        auto frame = s_.Frame(t);
        std::optional<highlight_t> next;
        return s_.Raised([&] { action(frame->info, frame->mutator, map_, next); });
    }

    test::SessionFixture s_;
    MinimapState map_;
};

TEST_F(PanelActions, AReplayClosesTheMenuFirstThenPlaysTheChosenRunFromItsStart) {
    struct Case {
        bool best;
        std::uint8_t ghost_list;
        float length;
    };
    for (Case const c : {Case{true, 1, 4.5f}, Case{false, 2, 2.0f}}) {
        // A leftover clock of 7 s, set anew for each case, shows that the action itself rewinds
        // the replay to 0.
        s_.state().replay_.time = 7.0f;
        std::vector<game::GameEvent> const raised =
            c.best ? Tap(WatchBestReplayAction{.challenge = 0}) : Tap(WatchLastReplayAction{.challenge = 0});
        // The count is asserted before the events are indexed, and the type of the second before
        // its payload is read as a ReplayStarted.
        ASSERT_EQ(raised.size(), 2u);
        EXPECT_EQ(raised[0].type, EEvent::MenuClosed);
        ASSERT_EQ(raised[1].type, EEvent::ReplayStarted);
        auto const& request = raised[1].Payload<EEvent::ReplayStarted>();
        EXPECT_EQ(request.text, "firnhorn");
        EXPECT_EQ(request.challenge, 0u);
        EXPECT_EQ(request.ghost_list, c.ghost_list);
        EXPECT_EQ(s_.state().replay_.time, 0.0f);
        EXPECT_EQ(s_.state().replay_.length, c.length);
    }
}

TEST_F(PanelActions, ARestartWarpsToTheStartClosesTheMenuAndForgetsTheSelection) {
    // The highlight has from_finish_ set, yet the expected target below is computed for challenge
    // 0 without it: a restart goes to the start whichever end was selected.
    map_.highlight_ = highlight_t{.cidx_ = 0, .from_finish_ = true};
    // Marks the saved camera with a height of its own, so the comparison at the end shows that the
    // camera target was taken back from it.
    map_.cam_saved_.height_ = 900.0f;
    std::vector<game::GameEvent> const raised = Tap(RestartChallengeAction{});
    ASSERT_EQ(raised.size(), 2u);
    ASSERT_EQ(raised[0].type, EEvent::Warp);
    EXPECT_EQ(raised[1].type, EEvent::MenuClosed);
    auto const start = game::WorldPlacePosition(*s_.immortal().scene_info_, 0, std::nullopt, std::nullopt);
    ASSERT_TRUE(start);
    auto const& warp = raised[0].Payload<EEvent::Warp>();
    EXPECT_FLOAT_EQ(warp.target_x, start->pos_.x);
    EXPECT_FLOAT_EQ(warp.target_y, start->pos_.y);
    EXPECT_FALSE(map_.highlight_.has_value());
    EXPECT_EQ(map_.cam_target_, map_.cam_saved_);

    // Nothing highlighted, or neither a challenge nor a lift: a programming error.
    EXPECT_ANY_THROW(Tap(RestartChallengeAction{}));
    // The call above threw because the first restart had cleared the highlight. This one has a
    // highlight, but on the player, which gives no place to restart from.
    map_.highlight_ = highlight_t{.player_ = true};
    EXPECT_ANY_THROW(Tap(RestartChallengeAction{}));
}

}  // namespace
