// A remote rider between its frames: predicted, smoothed, kept above the ground, blended and boxed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game_src/multiplayer/remote_players.h"

namespace {

using namespace game;
using math::Vec3;

// Stands in for the terrain: UpdateParticipantFrame asks for the height at x and y, and here it is
// 0 everywhere.
float flat_ground(float, float) { return 0.0f; }

// Fills the frame directly instead of through ApplyPlayerFrame, so it does not get a new rider's
// jump to its place. Tests that check positions set shown_position themselves, because an update
// moves it only half the way.
ParticipantFrame received(Vec3<float> position, Vec3<float> velocity, float now, CharacterParts parts = {}) {
    ParticipantFrame f;
    f.uid = 7;
    f.sport = 1;
    f.position = position;
    f.velocity = velocity;
    f.receive_time = now;
    f.parts = parts;
    return f;
}

TEST(RemotePlayers, PredictionGoesAtMostFiveSecondsAheadAndNeverBelowTheGround) {
    struct case_t {
        char const* what;
        Vec3<float> position, velocity;
        float age;
        float ground;
        Vec3<float> expected;
    };
    // Travel is velocity times age, with the age cut to 5 s: at ten seconds x is 10 + 1 * 5 = 15
    // and y is 20 + 2 * 5 = 30. The result is then kept at least 0.7 above the ground, so a fall
    // to 10 - 10 * 3 = -20 ends at 0.7, and 98 under terrain at 100 becomes 100.7.
    case_t const cases[] = {
        {"a fresh frame", {10, 20, 5}, {1, 2, 0}, 0.0f, 0.0f, {10, 20, 5}},
        {"two seconds of travel", {10, 20, 5}, {1, 2, 0}, 2.0f, 0.0f, {12, 24, 5}},
        {"ten seconds old: five of travel", {10, 20, 5}, {1, 2, 0}, 10.0f, 0.0f, {15, 30, 5}},
        {"reported 2 m under the terrain", {0, 0, 98}, {0, 0, 0}, 0.0f, 100.0f, {0, 0, 100.7f}},
        {"falling through the ground", {0, 0, 10}, {0, 0, -10}, 3.0f, 0.0f, {0, 0, 0.7f}},
    };
    for (case_t const& c : cases) {
        ParticipantFrame f = received(c.position, c.velocity, 100.0f);
        f.shown_position = c.expected;  // already there: the halving leaves it in place
        float const ground = c.ground;
        UpdateParticipantFrame(f, 100.0f + c.age, [ground](float, float) { return ground; });
        EXPECT_NEAR(math::length(f.shown_position - c.expected), 0.0f, 1e-4f) << c.what;
    }
}

TEST(RemotePlayers, TheShownPositionHalvesItsDistanceEachUpdate) {
    ParticipantFrame f = received({0, 0, 10}, {0, 0, 0}, 0.0f);
    f.shown_position = {0, 0, 10};
    f.position = {100, 0, 10};  // a jump of 100 m
    for (int i = 0; i < 10; ++i)
        UpdateParticipantFrame(f, 0.0f, flat_ground);
    // Each update leaves half of the remaining distance, so after ten about 0.098 of the 100 m is
    // left. The velocity is zero and the clock stands still, so prediction adds nothing.
    EXPECT_NEAR(f.shown_position.x, 100.0f * (1.0f - std::pow(0.5f, 10.0f)), 1e-3f);
    EXPECT_GT(f.shown_position.x, 99.9f);
    // Ten updates leave three snapshots: the history is bounded and older poses drop out.
    EXPECT_EQ(f.snapshots.size(), 3u);
}

TEST(RemotePlayers, ANewRiderAppearsWhereItIsAndLaterFramesAreSmoothed) {
    // This goes through ApplyPlayerFrame, which must come before the update; the first frame
    // applied is what places the rider without smoothing.
    ParticipantFrame f;
    PlayerFrameMessage m;
    m.sport = 1;
    m.position = {300, 400, 50};
    ApplyPlayerFrame(f, m, 1.0f);
    UpdateParticipantFrame(f, 1.0f, flat_ground);
    EXPECT_EQ(f.shown_position, (Vec3<float>{300, 400, 50})) << "not halfway from the origin";
    // Halfway from 300 to 310 is 305. The update runs at the time of receipt, so there is no
    // travel to add.
    m.position = {310, 400, 50};
    ApplyPlayerFrame(f, m, 1.1f);
    UpdateParticipantFrame(f, 1.1f, flat_ground);
    EXPECT_NEAR(f.shown_position.x, 305.0f, 1e-3f) << "once shown, it moves half the way";
}

TEST(RemotePlayers, TheSegmentRunsFromHeadToFeetAndStandsUpWithoutThem) {
    std::uint8_t const head = CharacterPartKind("head");
    std::uint8_t const leg = CharacterPartKind("leglower");
    std::uint8_t const torso = CharacterPartKind("torso");
    CharacterParts body;
    // Part points are relative to the rider. The head's midpoint is at 1.7; the two legs'
    // midpoints lie at x -0.2 and 0.2 and average to 0, at height 0.25.
    body.push_back({{0, 0, 1.6f}, {0, 0, 1.8f}, {0, 0, 1}, head});
    body.push_back({{-0.2f, 0, 0}, {-0.2f, 0, 0.5f}, {0, 0, 1}, leg});
    body.push_back({{0.2f, 0, 0}, {0.2f, 0, 0.5f}, {0, 0, 1}, leg});
    ParticipantFrame f = received({5, 5, 0}, {0, 3, 4}, 0.0f, body);
    // The reported height 0 is lifted to 0.7, so starting there keeps the halving from shifting
    // the segment.
    f.shown_position = {5, 5, 0.7f};
    UpdateParticipantFrame(f, 0.0f, flat_ground);
    EXPECT_NEAR(math::length(f.segment.a - Vec3<float>{5, 5, 0.7f + 1.7f}), 0.0f, 1e-5f);
    EXPECT_NEAR(math::length(f.segment.b - Vec3<float>{5, 5, 0.7f + 0.25f}), 0.0f, 1e-5f);
    EXPECT_EQ(f.segment.radius, 0.9f);
    EXPECT_EQ(f.segment.enabled, 1);
    // The velocity (0, 3, 4) has length 5, and its y share is 3 / 5 = 0.6.
    EXPECT_FLOAT_EQ(f.speed, 5.0f);
    EXPECT_NEAR(f.direction.y, 0.6f, 1e-6f);
    // The box reaches 2 to each side of the rider, so its diagonal is the root of 3 * 4 * 4 = 48,
    // and the radius is half of that.
    EXPECT_NEAR(f.box.radius, std::sqrt(48.0f) * 0.5f, 1e-5f);

    CharacterParts torso_only;
    torso_only.push_back({{0, 0, 1}, {0, 0, 1.5f}, {0, 0, 1}, torso});
    ParticipantFrame g = received({1, 1, 1}, {0, 0, 0}, 0.0f, torso_only);
    g.shown_position = {1, 1, 1};
    // Without head and legs the segment starts at the shown position and rises 0.5. The torso is
    // not used instead: its points would lie at z 2 and 2.5. A rider at rest has no direction of
    // travel, so it gets +y.
    UpdateParticipantFrame(g, 0.0f, flat_ground);
    EXPECT_EQ(g.segment.a, (Vec3<float>{1, 1, 1}));
    EXPECT_EQ(g.segment.b, (Vec3<float>{1, 1, 1.5f}));
    EXPECT_EQ(g.direction, (Vec3<float>{0, 1, 0}));
}

TEST(RemotePlayers, APoseOfTheSameLayoutIsBlendedAndANewLayoutShownAtOnce) {
    std::uint8_t const head = CharacterPartKind("head");
    CharacterParts a;
    a.push_back({{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, head});
    CharacterParts b;
    b.push_back({{1, 0, 0}, {1, 0, 1}, {0, 0, 1}, head});
    ParticipantFrame f = received({0, 0, 1}, {0, 0, 0}, 0.0f, a);
    UpdateParticipantFrame(f, 0.0f, flat_ground);
    // The new pose weighs 0.8 and the shown one 0.2, so x goes from 0 to 0.8 in one update.
    f.parts = b;
    UpdateParticipantFrame(f, 0.0f, flat_ground);
    EXPECT_NEAR(f.shown_parts[0].from.x, 0.8f, 1e-6f);
    CharacterParts other;
    // This has as many parts as before but of another kind, so the layout is judged by kind and
    // not by count alone. Blending would have given 0.8 * 3 + 0.2 * 0.8 = 2.56.
    other.push_back({{3, 0, 0}, {3, 0, 1}, {0, 0, 1}, CharacterPartKind("torso")});
    f.parts = other;
    UpdateParticipantFrame(f, 0.0f, flat_ground);
    EXPECT_EQ(f.shown_parts[0].from.x, 3.0f);
}

TEST(RemotePlayers, APredictionStaysOnTheMountain) {
    world_rect_t const world{.min = {-100, -200}, .max = {100, 200}};
    // 150 m/s east for 5 s would carry the rider 750 m past the eastern edge.
    ParticipantFrame f = received({90, 0, 10}, {150, 0, 0}, 0.0f);
    f.shown_position = {100, 0, 10};
    // Starts at 0, so the check below also fails if the ground is never asked. The predicted x of
    // 90 + 150 * 5 = 840 must be cut to 100 before the sampler is called.
    float sampled_x = 0.0f;
    UpdateParticipantFrame(f, 10.0f, [&sampled_x](float x, float) { sampled_x = x; return 0.0f; }, world);
    EXPECT_EQ(sampled_x, 100.0f) << "the ground is asked only within the mountain";
    EXPECT_EQ(f.shown_position.x, 100.0f);
    // The position is held to the rectangle but the box around it is not, so it may reach 2 past
    // the edge.
    EXPECT_LE(f.box.max.x, 102.0f);
}

// Tracks are stamped between the two newest poses only when both are of one sport and every point
// of both is finite and on the mountain.
TEST(RemotePlayers, TracksNeedTwoPosesOfOneSportOnTheMountain) {
    world_rect_t const world{.min = {0, 0}, .max = {1000, 1000}};
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    std::uint8_t const ski = CharacterPartKind("skidir");
    // The part runs 1.6 along y from the given point. That is why the row at y 999 fails: its
    // start is inside, but its end at 1000.6 is past the edge at 1000.
    auto const pose = [ski](Vec3<float> at, std::uint8_t sport) {
        ParticipantFrame::snapshot_t s;
        s.sport = sport;
        s.parts.push_back({at, at + Vec3<float>{0, 1.6f, 0}, {0, 0, 1}, ski});
        return s;
    };
    struct case_t {
        char const* what;
        std::vector<ParticipantFrame::snapshot_t> poses;
        bool stamped;
    };
    // A bad point counts only in the two newest poses: the NaN in the oldest of three does no
    // harm.
    case_t const cases[] = {
        {"two poses on skis", {pose({10, 10, 0}, 1), pose({11, 10, 0}, 1)}, true},
        {"the newest two of three", {pose({nan, 0, 0}, 1), pose({10, 10, 0}, 3), pose({11, 10, 0}, 3)}, true},
        {"a single pose", {pose({10, 10, 0}, 1)}, false},
        {"the sport changed", {pose({10, 10, 0}, 1), pose({11, 10, 0}, 3)}, false},
        {"a NaN point", {pose({10, 10, 0}, 1), pose({nan, 10, 0}, 1)}, false},
        {"an infinite height", {pose({10, 10, inf}, 1), pose({11, 10, 0}, 1)}, false},
        {"off the mountain", {pose({10, 10, 0}, 1), pose({11, -5, 0}, 1)}, false},
        {"a ski's tip off the far edge", {pose({10, 10, 0}, 1), pose({500, 999, 0}, 1)}, false},
    };
    for (case_t const& c : cases) {
        ParticipantFrame f;
        for (auto const& s : c.poses)
            f.snapshots.push_back(s);
        auto const poses = TrackSnapshots(f, world);
        EXPECT_EQ(poses.has_value(), c.stamped) << c.what;
        if (poses) {
            // The pair is ordered older, then newer, and points into f.snapshots, so it holds only
            // while that list is left unchanged.
            EXPECT_EQ(poses->first, &f.snapshots[f.snapshots.size() - 2]) << c.what;
            EXPECT_EQ(poses->second, &f.snapshots.back()) << c.what;
        }
    }
}

}  // namespace
