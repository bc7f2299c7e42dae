/*
 * Drives the post-player pass with made-up histories and checks star groups, trial discovery, jump
 * and speed records, trick sequences, track samples and statistics. A test moves the player or
 * pushes past events with explicit times, calls Pass with a later time, and compares the pushed
 * events, the scene's achievements, the texts and the sounds. State carries over between passes of
 * one fixture, so the order and spacing of the times are part of each case.
 */
#include "game_src/saves/records_and_discoveries.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game_src/events/event_history.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/session/session_state.h"
#include "post_player_fixture.h"

namespace {

using game::EEvent;
using events_t = std::vector<EEvent>;

std::size_t Count(events_t const& events, EEvent type) {
    // std::count returns a signed number; the cast lets the tests compare it with unsigned
    // literals.
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), type));
}

// --- Star groups.

struct StarGroupGame : ::testing::Test {
    // The stars lie 20 m apart along y. The player is parked far from them for the first pass, so
    // that none is taken before the test begins.
    StarGroupGame() {
        game::ns_sceneinfo_types::StarGroupInfo group;
        group.name_ = "Line of three";
        group.stars_ = {{100, 100, 0, 2}, {100, 120, 0, 2}, {100, 140, 0, 2}};
        s.scene().stargroups_.push_back(group);
        s.SetPlayer({500, 500, 0});
        s.Pass(1.0f);
    }
    // The player at star `index` of the group at time t.
    events_t TakeStar(std::size_t index, float t) {
        // Stands one metre past the star: index 2 gives y = 141 for the star at 140, close enough
        // to take it and too far from its neighbours.
        s.SetPlayer({100, 100 + 20.0f * index + 1.0f, 0});
        return s.Pass(t);
    }
    test::PostPlayerFixture s;
};

TEST_F(StarGroupGame, StarsTakenInOrderCompleteTheGroupOnce) {
    events_t pushed = TakeStar(0, 2.0f);
    ASSERT_EQ(Count(pushed, EEvent::StarGroupProgress), 1u);
    // Refers into the fixture's stored events, so it has to be read before the next TakeStar,
    // whose pass replaces them.
    auto const& first = s.PushedLast(EEvent::StarGroupProgress)->Payload<EEvent::StarGroupProgress>();
    EXPECT_EQ(first.star_taken, 1);
    EXPECT_EQ(first.star_index, 0u);
    EXPECT_EQ(s.Texts().back(), "1/3");
    EXPECT_EQ(s.Sounds().back(), "stargroup_c");
    // Skipping a star takes nothing.
    EXPECT_EQ(Count(TakeStar(2, 3.0f), EEvent::StarGroupProgress), 0u);
    // The visit to star 2 has not moved the sequence on: star 1 is still the one expected, and it
    // plays the second note.
    TakeStar(1, 4.0f);
    EXPECT_EQ(s.Sounds().back(), "stargroup_d");
    pushed = TakeStar(2, 5.0f);
    // The last star reports its progress first, then come the completion and its popup. A second
    // progress event with star_taken 0 ends the run, and that is the one PushedLast finds below.
    EXPECT_EQ(pushed, (events_t{EEvent::StarGroupProgress, EEvent::StarGroupCompleted, EEvent::PopupOpened,
                                EEvent::StarGroupProgress, EEvent::PlayerSample}));
    EXPECT_EQ(s.PushedLast(EEvent::StarGroupCompleted)->Payload<EEvent::StarGroupCompleted>().text, "Line of three");
    auto const& popup = s.PushedLast(EEvent::PopupOpened)->Payload<EEvent::PopupOpened>();
    EXPECT_EQ(popup.kind, 3);
    EXPECT_EQ(popup.flags, 1);
    EXPECT_EQ(s.PushedLast(EEvent::StarGroupProgress)->Payload<EEvent::StarGroupProgress>().star_taken, 0);
    EXPECT_TRUE(s.achievements().stargroups_catched_.contains("Line of three"));
    EXPECT_FALSE(s.state().star_group_.in_progress);
    EXPECT_EQ(s.state().star_group_.ended_time, 5.0f);
}

TEST_F(StarGroupGame, AGroupAlreadyCollectedIsOnlyNamed) {
    // The set is keyed by the group's name, so this has to match the name given in the constructor
    // to the letter.
    s.achievements().stargroups_catched_.insert("Line of three");
    TakeStar(0, 2.0f);
    TakeStar(1, 3.0f);
    events_t const pushed = TakeStar(2, 4.0f);
    EXPECT_EQ(Count(pushed, EEvent::StarGroupCompleted), 0u);
    EXPECT_EQ(Count(pushed, EEvent::PopupOpened), 0u);
    EXPECT_EQ(s.Texts().back(), "Line of three already collected!");
}

TEST_F(StarGroupGame, AStarMoreThanThreeSecondsLateIsMissedAndDoesNotCount) {
    TakeStar(0, 2.0f);
    TakeStar(1, 3.0f);
    // 6.5 s is 3.5 s after the second star, over the limit of three. The player does stand at the
    // third star, but the lateness wins: the single progress event says 0 and the next star is the
    // first again.
    events_t const pushed = TakeStar(2, 6.5f);
    ASSERT_EQ(Count(pushed, EEvent::StarGroupProgress), 1u);
    EXPECT_EQ(s.PushedLast(EEvent::StarGroupProgress)->Payload<EEvent::StarGroupProgress>().star_taken, 0);
    EXPECT_EQ(s.Sounds().back(), "stargroup_missed");
    EXPECT_FALSE(s.state().star_group_.in_progress);
    EXPECT_EQ(s.state().star_group_.next_star, 0u);
}

TEST_F(StarGroupGame, ARestartEndsTheGroupSilently) {
    TakeStar(0, 2.0f);
    s.history().PushEmpty(EEvent::Restart, 2.5f);
    // Counted before the pass to show that a restart plays no sound, where a late star plays
    // "stargroup_missed".
    std::size_t const sounds = s.Sounds().size();
    // Only one second after the first star, so without the restart this one would have counted.
    events_t const pushed = TakeStar(1, 3.0f);
    EXPECT_EQ(s.PushedLast(EEvent::StarGroupProgress)->Payload<EEvent::StarGroupProgress>().star_taken, 0);
    EXPECT_EQ(Count(pushed, EEvent::StarGroupProgress), 1u);
    EXPECT_EQ(s.Sounds().size(), sounds);
}

TEST(StarGroups, TheTuneRepeatsAfterFourteenStars) {
    EXPECT_EQ(game::StarSoundName(0), "stargroup_c");
    EXPECT_EQ(game::StarSoundName(3), "stargroup_g");
    // The index counts from zero: 13 is the last note of the tune and 14 starts it over.
    EXPECT_EQ(game::StarSoundName(10), "stargroup_a");
    EXPECT_EQ(game::StarSoundName(13), "stargroup_e");
    EXPECT_EQ(game::StarSoundName(14), "stargroup_c");
}

// --- Trials.

TEST(Trials, NearMeansWithinThirtyMetresAcrossAndAtMostTenBelow) {
    struct case_t {
        math::Vec3<float> player;
        bool near;
    };
    math::Vec3<float> const centre{0, 0, 100};
    // The distance across is taken in the plane: (21, 21) is 29.7 m away and near, (22, 22) is
    // 31.1 m and not. Exactly 30 m is out, while exactly 10 m below is in. Height above the centre
    // does not matter here, even at 400 m.
    case_t const cases[] = {
        {{0, 0, 100}, true},   {{29.9f, 0, 100}, true}, {{30, 0, 100}, false}, {{21, 21, 100}, true},
        {{22, 22, 100}, false}, {{0, 0, 90}, true},     {{0, 0, 89.9f}, false}, {{0, 0, 500}, true},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::IsNearTrial(c.player, centre), c.near) << c.player.x << " " << c.player.y << " " << c.player.z;
}

TEST(Trials, ATrialIsDiscoveredOnceWhileTheSkierRoamsFreely) {
    test::PostPlayerFixture s;
    game::ChallengeInfo trial;
    trial.is_trial_ = 1;
    trial.name_ = "Hidden couloir";
    // The middle between the posts is (200, 300, 50). The player below stands 10 m from it across
    // and 5 m lower, inside both limits.
    trial.gates_ = {{{190, 300, 50}, {210, 300, 50}}};
    s.scene().challenges_.push_back(trial);
    // Copies the gates too, so the player is just as near to this one and the trial flag alone has
    // to keep it undiscovered.
    game::ChallengeInfo plain = trial;
    plain.is_trial_ = 0;
    plain.name_ = "Plain race";
    s.scene().challenges_.push_back(plain);

    s.SetPlayer({200, 310, 45});
    // The pass looks for the menu in the history, so an opening without a later closing holds the
    // discovery back.
    s.history().PushEmpty(EEvent::MenuOpened, 0.5f);
    s.Pass(1.0f);
    EXPECT_FALSE(s.achievements().cname_to_discovered_.contains("Hidden couloir")) << "not while the menu is open";
    s.history().PushEmpty(EEvent::MenuClosed, 1.5f);
    s.Pass(2.0f);
    EXPECT_TRUE(s.achievements().cname_to_discovered_.contains("Hidden couloir"));
    EXPECT_FALSE(s.achievements().cname_to_discovered_.contains("Plain race"));
    // The save of the discovery may announce itself in the same update.
    auto const texts = s.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Trial discovered!"), texts.end());
    EXPECT_EQ(s.Sounds().back(), "trial_discovered");
    // The discovery is in the saved game and counts as one important change.
    auto& saved = s.session().context().saved_game_;
    // Names become key parts in lower case with underscores for blanks: "Test Alp" turns into
    // test_alp and "Hidden couloir" into hidden_couloir.
    EXPECT_EQ(saved.Strings().at("scene_achievements.test_alp.cname_to_discovered_.hidden_couloir"), "1");
    EXPECT_FALSE(saved.Strings().contains("scene_achievements.test_alp.cname_to_discovered_.plain_race"));
    EXPECT_EQ(saved.ImportantChanges(), 1u);
    // The player is still beside the trial, but a trial already in the map is no new discovery and
    // asks for no further important save.
    s.Pass(3.0f);
    EXPECT_EQ(saved.ImportantChanges(), 1u);
    EXPECT_EQ(s.achievements().cname_to_discovered_.size(), 1u);
}

// --- Jump records.

TEST(JumpRecords, ARecordIsReplacedOnlyWhenBeatenByMoreThanItsMargin) {
    struct case_t {
        float old_value, new_value, margin;
        bool replaced;
    };
    // The new value must exceed the old one plus the margin: 11 does not replace 10 with a margin
    // of 1, but 11.01 does. An empty record follows the same rule, so 0.5 is too little to start
    // one.
    case_t const cases[] = {
        {10, 11, 1, false}, {10, 11.01f, 1, true}, {20, 25, 5, false}, {20, 25.5f, 5, true}, {0, 0.5f, 1, false},
    };
    for (case_t const& c : cases) {
        float record = c.old_value;
        std::vector<math::Vec3<float>> positions;
        bool const replaced =
            game::ImproveRecord(record, positions, c.new_value, c.margin, {{.time = 1.0f, .position = {1, 2, 3}}});
        EXPECT_EQ(replaced, c.replaced) << c.old_value << " " << c.new_value;
        // A refused value must leave both the record and its positions untouched, as the two
        // describe the same jump.
        EXPECT_EQ(record, c.replaced ? c.new_value : c.old_value);
        EXPECT_EQ(positions.size(), c.replaced ? 1u : 0u);
    }
}

struct timed_event_t {
    EEvent type;
    float time;
};
// The feature spot, challenge result and star events, long before any jump.
std::vector<timed_event_t> const kOldQuietEvents = {
    {EEvent::FeatureSpotClaimed, 0.1f}, {EEvent::ChallengeResult, 0.1f}, {EEvent::StarGroupProgress, 0.1f}};

// A jump from (0, 0, 100) flying through the given sample heights and landing at `landing`, after
// the `earlier` events.
struct JumpScene {
    explicit JumpScene(std::vector<timed_event_t> const& earlier = kOldQuietEvents) {
        s.SetPlayer({500, 500, 0});
        for (timed_event_t const& e : earlier)
            s.history().PushEmpty(e.type, e.time);
        s.Pass(1.0f);
    }
    events_t Jump(float t0, float air_time, math::Vec3<float> landing, float top_z,
                  std::optional<EEvent> spoiler = std::nullopt) {
        // The jump exists in the history alone; the player stays parked at (500, 500). The
        // measured values therefore come from the take-off, the sample halfway and the landing,
        // and the pass runs 0.01 s after the landing.
        s.history().PushEmptyAt(EEvent::TakeOff, {0, 0, 100}, t0);
        game::GameEvent sample;
        game::FillEvent<EEvent::PlayerSample>(sample, t0 + air_time / 2, {0, 0, top_z}, game::ns_events::player_sample_t{});
        s.history().PushEvent(std::move(sample));
        // A quarter of the air time after the take-off puts the spoiler inside the jump, between
        // take-off and landing.
        if (spoiler)
            s.history().PushEmpty(*spoiler, t0 + air_time / 4);
        s.history().PushEmptyAt(EEvent::Landed, landing, t0 + air_time);
        return s.Pass(t0 + air_time + 0.01f);
    }
    test::PostPlayerFixture s;
};
// Joins the scene to the test class so that tests can call Jump directly, while the table test
// further down builds a fresh JumpScene for each case.
struct JumpFixture : ::testing::Test, JumpScene {};

TEST_F(JumpFixture, MeasuresTheJumpTheNewestLandingEnded) {
    Jump(10.0f, 2.0f, {30, 0, 95}, 104);
    game::SceneAchievements const& records = s.achievements();
    // The length is the straight line from take-off to landing: 30 m across and 100 - 95 = 5 m
    // down give 30.4 m. The height is 104 - 100 = 4 m, over the 2 m that a drop may rise.
    EXPECT_NEAR(records.max_airdist_meters_, std::sqrt(30.0f * 30.0f + 25.0f), 1e-3f);
    EXPECT_NEAR(records.max_airtime_sec_, 2.0f, 1e-3f);
    EXPECT_NEAR(records.max_airheight_meters_, 4.0f, 1e-3f);
    EXPECT_EQ(records.max_drop_meters_, 0.0f) << "the jump rose more than 2 m above the take-off";
    ASSERT_EQ(records.max_airdist_meters_positions_.size(), 1u);
    EXPECT_EQ(records.max_airdist_meters_positions_[0].z, 104.0f);
    EXPECT_TRUE(s.Texts().empty()) << "nothing worth announcing";
}

TEST_F(JumpFixture, AJumpCutShortByALiftRideOrRestartIsNotMeasured) {
    // The jumps share one session, so a record made by one spoiler's round would also show in the
    // rounds after it.
    for (EEvent const spoiler : {EEvent::LiftRideStarted, EEvent::Restart, EEvent::NewScene}) {
        Jump(10.0f + static_cast<float>(EventIndex(spoiler)), 6.0f, {90, 0, 95}, 104, spoiler);
        EXPECT_EQ(s.achievements().max_airdist_meters_, 0.0f) << EventIndex(spoiler);
    }
}

TEST_F(JumpFixture, ALongJumpThatAlsoBeatsTheAirTimeAnnouncesOnlyItsLength) {
    Jump(10.0f, 6.0f, {90, 0, 95}, 104);
    EXPECT_GT(s.achievements().max_airtime_sec_, 5.0f);
    ASSERT_EQ(s.Texts().size(), 1u);
    // The number shown is half the stored length: 90 m across and 5 m down make 90.1 m, and the
    // text says 45m. The drop text halves its 90 m in the same way.
    EXPECT_EQ(s.Texts()[0], "Longest jump on Test Alp: 45m");
    EXPECT_EQ(s.Sounds().back(), "new_max_claimed");
}

TEST_F(JumpFixture, ADropIsAJumpThatNeverRoseTwoMetres) {
    s.achievements().max_airdist_meters_ = 500.0f;  // the length record stands, so the drop is announced
    // Rises 1 m, so it counts as a drop of 100 - 10 = 90 m. Its straight length is 90.6 m, which
    // would have been a length record too without the 500 set above.
    Jump(10.0f, 4.0f, {10, 0, 10}, 101);
    EXPECT_NEAR(s.achievements().max_drop_meters_, 90.0f, 1e-3f);
    ASSERT_EQ(s.Texts().size(), 1u);
    EXPECT_EQ(s.Texts()[0], "Highest drop on Test Alp: 45m");
}

TEST_F(JumpFixture, ARecentStarBlocksTheAnnouncementButNotTheRecord) {
    // The fixture has already pushed a star at 0.1 s; the newer one is what counts.
    s.history().PushEmpty(EEvent::StarGroupProgress, 12.0f);  // 4 s before the landing
    Jump(10.0f, 6.0f, {90, 0, 95}, 104);
    EXPECT_GT(s.achievements().max_airdist_meters_, 40.0f);
    EXPECT_TRUE(s.Texts().empty());
}

// A record is announced unless a feature spot, a challenge result or a star came less than 5 s
// before; a player who never met one of them is not held back by it.
TEST(JumpRecords, AnnouncementsWaitFiveSecondsAfterAFeatureSpotAResultOrAStar) {
    struct case_t {
        char const* what;
        std::vector<timed_event_t> earlier;
        bool announced;
    };
    // The jump lands at 12 s.
    case_t const cases[] = {
        {"none ever happened", {}, true},
        {"all long ago", kOldQuietEvents, true},
        {"only a star, long ago", {{EEvent::StarGroupProgress, 2.0f}}, true},
        {"a feature spot 3 s before", {{EEvent::FeatureSpotClaimed, 9.0f}}, false},
        {"a result 3 s before", {{EEvent::ChallengeResult, 9.0f}}, false},
        {"a star 3 s before", {{EEvent::StarGroupProgress, 9.0f}}, false},
        {"a star 3 s before, the rest long ago",
         {{EEvent::FeatureSpotClaimed, 0.1f}, {EEvent::StarGroupProgress, 9.0f}},
         false},
        {"a feature spot 5.5 s before", {{EEvent::FeatureSpotClaimed, 6.5f}}, true},
    };
    for (case_t const& c : cases) {
        // A new scene for each case, as a record or text left by the one before would change what
        // gets announced.
        JumpScene j(c.earlier);
        j.Jump(10.0f, 2.0f, {90, 0, 95}, 104);
        EXPECT_GT(j.s.achievements().max_airdist_meters_, 40.0f) << c.what;
        if (c.announced) {
            ASSERT_EQ(j.s.Texts().size(), 1u) << c.what;
            EXPECT_EQ(j.s.Texts()[0], "Longest jump on Test Alp: 45m") << c.what;
        } else {
            EXPECT_TRUE(j.s.Texts().empty()) << c.what;
        }
    }
}

TEST(JumpRecords, OnTheGroundTheSpeedRecordFollowsThePlayer) {
    test::PostPlayerFixture s;
    s.history().PushEmpty(EEvent::Landed, 0.5f);  // not airborne
    s.Pass(0.6f);
    s.SetPlayer({500, 500, 0}, {0, 30, 0});
    s.Pass(1.0f);
    EXPECT_EQ(s.achievements().max_speed_mps_, 30.0f);
    // 34 does not beat 30 by more than the margin. The record stays at 30 instead of creeping up,
    // so the next gain is again measured from there.
    s.SetPlayer({500, 530, 0}, {0, 34, 0});
    s.Pass(2.0f);
    EXPECT_EQ(s.achievements().max_speed_mps_, 30.0f) << "4 m/s is within the margin";
}

// --- Trick sequences and the track.

TEST(TrickSequences, OpenedByATakeOffDroppedAfterTwentySeconds) {
    test::PostPlayerFixture s;
    s.SetPlayer({500, 500, 0});
    s.history().PushEmptyAt(EEvent::TakeOff, {1, 2, 3}, 0.5f);
    events_t pushed = s.Pass(1.0f);
    ASSERT_EQ(Count(pushed, EEvent::TrickSequenceOpened), 1u);
    // The sequence opens where the take-off happened, not where the player is during the pass.
    EXPECT_EQ(s.PushedLast(EEvent::TrickSequenceOpened)->position, (math::Vec3<float>{1, 2, 3}));
    EXPECT_EQ(Count(s.Pass(10.0f), EEvent::TrickSequenceClosed), 0u);
    // More than twenty seconds after both the take-off at 0.5 s and the opening pass at 1 s. Bit 0
    // of the flags marks this ending; a landing leaves the flags at 0.
    pushed = s.Pass(21.5f);
    ASSERT_EQ(Count(pushed, EEvent::TrickSequenceClosed), 1u);
    EXPECT_EQ(s.PushedLast(EEvent::TrickSequenceClosed)->Payload<EEvent::TrickSequenceClosed>().flags & 1, 1);
}

TEST(TrickSequences, ALandingClosesTheSequenceOnceItIsATenthOfASecondOld) {
    test::PostPlayerFixture s;
    s.SetPlayer({500, 500, 0});
    s.history().PushEmptyAt(EEvent::TakeOff, {1, 2, 3}, 0.5f);
    s.Pass(1.0f);
    s.history().PushEmptyAt(EEvent::Landed, {7, 8, 9}, 1.5f);
    // The tenth of a second runs from the landing at 1.5 s: 0.05 s later the sequence is still
    // open, 0.2 s later it closes, at the landing's position.
    EXPECT_EQ(Count(s.Pass(1.55f), EEvent::TrickSequenceClosed), 0u);
    events_t const pushed = s.Pass(1.7f);
    ASSERT_EQ(Count(pushed, EEvent::TrickSequenceClosed), 1u);
    game::GameEvent const* closed = s.PushedLast(EEvent::TrickSequenceClosed);
    EXPECT_EQ(closed->position, (math::Vec3<float>{7, 8, 9}));
    EXPECT_EQ(closed->Payload<EEvent::TrickSequenceClosed>().flags, 0);
}

TEST(PlayerTrackSampler, EveryHalfSecondOnTheGroundEveryUpdateInTheAir) {
    test::PostPlayerFixture s;
    s.SetPlayer({500, 500, 7}, {1, 2, 3});
    s.history().PushEmpty(EEvent::Landed, 0.1f);
    EXPECT_EQ(Count(s.Pass(1.0f), EEvent::PlayerSample), 1u);
    auto const& sample = *s.PushedLast(EEvent::PlayerSample);
    EXPECT_EQ(sample.position, (math::Vec3<float>{500, 500, 7}));
    EXPECT_EQ(sample.Payload<EEvent::PlayerSample>().velocity, (math::Vec3<float>{1, 2, 3}));
    // 0.3 s after the last sample is too soon, 0.6 s is enough. Once the take-off at 1.65 s is in
    // the history, even passes 0.05 s apart each give a sample.
    EXPECT_EQ(Count(s.Pass(1.3f), EEvent::PlayerSample), 0u);
    EXPECT_EQ(Count(s.Pass(1.6f), EEvent::PlayerSample), 1u);
    s.history().PushEmpty(EEvent::TakeOff, 1.65f);
    EXPECT_EQ(Count(s.Pass(1.7f), EEvent::PlayerSample), 1u);
    EXPECT_EQ(Count(s.Pass(1.75f), EEvent::PlayerSample), 1u);
}

TEST(Statistics, DistanceCountsAtMostOneMetrePerUpdateAndDescentOnlyDownhill) {
    test::PostPlayerFixture s;
    s.SetPlayer({500, 500, 100});
    // The first pass has no earlier position to compare with and adds nothing; it sets the point
    // the next one measures from.
    s.Pass(1.0f);
    s.SetPlayer({500, 500.5f, 100});  // 0.5 m
    s.Pass(1.1f);
    s.SetPlayer({500, 510, 99});  // 9.5 m counted as 1, 1 m down
    s.Pass(1.2f);
    s.SetPlayer({500, 510, 99.5f});  // 0.5 m up
    s.Pass(1.3f);
    // 0.5 + 1 + 0.5: the climb at the end counts as distance, but not as height, where only the 1
    // m of descent is added.
    EXPECT_NEAR(s.achievements().total_ski_distance_meters_, 2.0f, 1e-4f);
    EXPECT_NEAR(s.achievements().total_height_meters_, 1.0f, 1e-4f);
}

TEST(Statistics, TheAchievementsAreSavedLocallyEveryMinute) {
    test::PostPlayerFixture s;
    auto& saved = s.session().context().saved_game_;
    std::string const key = "scene_achievements.test_alp.total_ski_distance_meters_";
    s.Pass(1.0f);  // starts the interval
    std::uint64_t const minor = saved.MinorChanges();
    // 59.5 s after the pass that started the interval, so nothing is stored yet; 61.5 s is past
    // the full minute.
    s.Pass(60.5f);
    EXPECT_EQ(saved.MinorChanges(), minor);
    EXPECT_FALSE(saved.Strings().contains(key));
    s.Pass(61.5f);
    EXPECT_GT(saved.MinorChanges(), minor);
    EXPECT_TRUE(saved.Strings().contains(key));
    EXPECT_EQ(saved.ImportantChanges(), 0u) << "distances only: a local save is enough";
    std::uint64_t const stored = saved.MinorChanges();
    // Only 38.5 s after the save, so no second one is due.
    s.Pass(100.0f);
    EXPECT_EQ(saved.MinorChanges(), stored);
}

}  // namespace
