// Restart positions named by lifts and challenges: the nearest event spot at a lift's top station,
// the start pose of a challenge, and queries that must not read past what a scene info holds.

#include <gtest/gtest.h>

#include <cmath>

#include "game_src/scene/scene_info.h"

namespace {

using game::RestartPosition;
using game::ns_scene::FindLiftByName;
using game::ns_scene::FindNearestListedPoint;
using game::ns_scene::SceneInfo;

// A lift climbing north to its top station at (100, 200, 300).
game::ns_sceneinfo_types::LiftInfo north_lift(std::string name) {
    game::ns_sceneinfo_types::LiftInfo lift;
    lift.linear_curve_ = {{100, 0, 100}, {100, 200, 300}};
    lift.smooth_curve_ = {{100, 0, 100}, {100, 100, 200}, {100, 200, 300}};
    lift.up_vectors_ = {{0, 0, 1}, {0, 0, 1}};
    lift.name_ = std::move(name);
    return lift;
}

void expect_pose(std::optional<RestartPosition> const& got, RestartPosition const& want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(got->pos_.x, want.pos_.x, 1e-4f);
    EXPECT_NEAR(got->pos_.y, want.pos_.y, 1e-4f);
    EXPECT_NEAR(got->dir_.x, want.dir_.x, 1e-5f);
    EXPECT_NEAR(got->dir_.y, want.dir_.y, 1e-5f);
}

TEST(SceneInfo, ADefaultOneHoldsNothingToRestartAt) {
    SceneInfo const info;
    EXPECT_EQ(info.GetLiftCount(), 0u);
    EXPECT_EQ(info.GetChallengeInfoCount(), 0u);
    EXPECT_FALSE(info.snowfall_threshold_z_.has_value());
    EXPECT_EQ(info.start_position_, (RestartPosition{{0, 0}, {0, 1}}));
    EXPECT_FALSE(FindNearestListedPoint(info, 0).has_value());
    EXPECT_FALSE(FindLiftByName(info, "").has_value());
}

TEST(SceneInfo, WithoutEventSpotsALiftRestartsBeyondItsTopFacingBack) {
    SceneInfo info;
    info.lifts_ = {north_lift("Chair")};
    expect_pose(FindNearestListedPoint(info, 0), {{100, 205}, {0, -1}});

    // The last two points coincide: no direction, so +y and facing -y.
    info.lifts_[0].smooth_curve_.push_back(info.lifts_[0].smooth_curve_.back());
    info.lifts_[0].smooth_curve_.back().x += 1e-4f;
    expect_pose(FindNearestListedPoint(info, 0), {{100.0001f, 205}, {0, -1}});
}

TEST(SceneInfo, AnEventSpotCountsUpToThirtyMetresFromTheTopStation) {
    struct case_t {
        char const* what;
        float distance;  // from the top station along +x, metres
        bool taken;
    };
    case_t const cases[] = {
        {"exactly 30 m", 30.0f, true}, {"30.001 m", 30.001f, false}, {"on top", 0.0f, true}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        SceneInfo info;
        info.lifts_ = {north_lift("Chair")};
        float const angle = 3.14159265f;  // facing -x
        info.event_spots_ = {{500, 500, 300, 0}, {100 + c.distance, 200, 300, angle}};
        RestartPosition const spot{{100 + c.distance, 200}, {std::cos(angle), std::sin(angle)}};
        expect_pose(FindNearestListedPoint(info, 0), c.taken ? spot : RestartPosition{{100, 205}, {0, -1}});
    }
}

TEST(SceneInfo, TheNearestOfSeveralSpotsWinsAndTheFirstOfEquals) {
    SceneInfo info;
    info.lifts_ = {north_lift("Chair")};
    info.event_spots_ = {{110, 200, 300, 0}, {105, 200, 300, 1}, {95, 200, 300, 2}};
    expect_pose(FindNearestListedPoint(info, 0), {{105, 200}, {std::cos(1.0f), std::sin(1.0f)}});
}

TEST(SceneInfo, AChallengeNameGivesTheStartPoseBeforeItsFirstGate) {
    SceneInfo info;
    info.lifts_ = {north_lift("Race")};
    game::ChallengeInfo race;
    race.name_ = "Race";
    // Gates running south: midpoints (10, 100) then (10, 80).
    race.beamlight_gates_ = {{{5, 100, 50}, {15, 100, 50}}, {{5, 80, 40}, {15, 80, 40}}};
    race.gates_ = race.beamlight_gates_;
    info.challenges_ = {race};
    expect_pose(FindLiftByName(info, "Race"), {{10, 110}, {0, -1}});  // the challenge wins over the lift
    expect_pose(FindLiftByName(info, "Race"), *game::ns_scene::ChallengeStartPose(race));
}

TEST(SceneInfo, ALiftNameGivesItsRestartAndAnUnknownNameNothing) {
    SceneInfo info;
    info.lifts_ = {north_lift("Drag"), north_lift("Chair")};
    info.lifts_[1].smooth_curve_.back().x = 300;
    expect_pose(FindLiftByName(info, "Chair"), FindNearestListedPoint(info, 1).value());
    EXPECT_NEAR(FindLiftByName(info, "Chair")->pos_.x, 300 + 5 * 200 / std::hypot(200.0f, 100.0f), 1e-3f);
    EXPECT_FALSE(FindLiftByName(info, "Gondola").has_value());
    EXPECT_FALSE(FindLiftByName(info, "chair").has_value());  // names match exactly
}

// Built in memory rather than read (the reader drops such entries), these must not read past the
// lists they have.
TEST(SceneInfo, QueriesStayInsideShortOrMissingLists) {
    SceneInfo info;
    info.lifts_ = {north_lift("Empty"), north_lift("Single")};
    info.lifts_[0].smooth_curve_.clear();
    info.lifts_[1].smooth_curve_ = {{7, 8, 9}};
    game::ChallengeInfo none;
    none.name_ = "None";
    game::ChallengeInfo one;
    one.name_ = "One";
    one.beamlight_gates_ = {{{0, 0, 0}, {2, 0, 0}}};
    info.challenges_ = {none, one};

    EXPECT_FALSE(FindNearestListedPoint(info, 0).has_value());
    EXPECT_FALSE(FindNearestListedPoint(info, 2).has_value());
    EXPECT_FALSE(FindNearestListedPoint(info, static_cast<std::size_t>(-1)).has_value());
    expect_pose(FindNearestListedPoint(info, 1), {{7, 13}, {0, -1}});
    EXPECT_FALSE(FindLiftByName(info, "None").has_value());
    expect_pose(FindLiftByName(info, "One"), {{1, 10}, {0, 1}});  // a single gate: no direction
}

}  // namespace
