// Placing the player (restarts, rewinds, warps, lift rides) and the two player queries, the centre
// of the body and the direction the skis or the board point.

#include "game_src/player/player_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/player/player_state.h"
#include "player_fixture.h"
#include "support/test_support.h"

namespace {

using test::V2;
using test::V3;
// Radians in one degree; dividing an angle in radians by it gives degrees.
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

// A flat field at the given height.
struct Field {
    // The slope is built level and its height cells are overwritten afterwards, so a test can tell
    // a height read from the ground from a plain zero.
    explicit Field(float height) : slope(0.0f) {
        for (float& h : slope.heights.cells())
            h = height;
    }
    test::Slope slope;
};

// Gathers the long argument list of ResetPlayer into vectors. Tests that need a certain sport, or
// a Rider to step frames with, call ResetPlayer directly.
void Reset(game::PlayerState& player, Field const& field, bool lift_to_ground, V3 velocity, bool riding_switch,
           V2 xy, float z, V2 heading, std::uint8_t sport = 1) {
    game::ResetPlayer(player, sport, lift_to_ground, field.slope.heights, velocity.x, velocity.y, velocity.z,
                      riding_switch ? 1 : 0, xy.x, xy.y, z, heading.x, heading.y, field.slope.Terrain());
}

TEST(PlayerReset, PlacesTheRiderOnTheGroundFacingTheHeading) {
    Field const field(100.0f);
    game::PlayerState player;
    // Left over from an earlier ride: speed and tumbling start non-zero so that the zeros checked
    // below can only come from the reset.
    player.motion_.speed_ = 12.0f;
    player.motion_.tumbling_ = 1;
    game::ResetPlayer(player, 3, true, field.slope.heights, 0, 0, 0, 0, 200.0f, 150.0f, 0.0f, 0.0f, -1.0f,
                      field.slope.Terrain());

    game::PlayerMotion const& m = player.motion_;
    // The passed z of 0 is replaced by the ground height plus 0.6. The comparison is exact, so the
    // expected value is written as that same float sum.
    EXPECT_EQ(m.position_, (V3{200.0f, 150.0f, 100.0f + 0.6f}));
    EXPECT_EQ(m.heading_, (V3{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(m.speed_, 0.0f);
    EXPECT_EQ(m.tumbling_, 0);
    EXPECT_EQ(m.sport_, 3);
    // What lies under the feet is sampled from the terrain.
    EXPECT_EQ(m.surface_.kind, game::kSurfaceTerrain);
    // The surface keeps the height of the ground itself, 100, without the 0.6 the position adds.
    EXPECT_FLOAT_EQ(m.surface_.height, 100.0f);
    EXPECT_EQ(game::GroundMaterial(m.surface_), field.slope.Terrain().Material({200.0f, 150.0f}));
    // The body is posed at once: its centre stands above the ground, between the feet and the neck.
    EXPECT_EQ(player.posture_.has_pose_, 1);
    V3 const c = game::GetPlayerCenterPosition(player);
    EXPECT_NEAR(c.x, 200.0f, 0.5f);
    EXPECT_NEAR(c.y, 150.0f, 0.5f);
    // With the position at 100.6, the two bounds let the centre lie from 0.3 below it to 1.4 above
    // it.
    EXPECT_GT(c.z, 100.3f);
    EXPECT_LT(c.z, 102.0f);
}

TEST(PlayerReset, LiftsToTheGroundOnlyWhenAsked) {
    Field const field(100.0f);
    struct case_t {
        char const* name;
        bool lift;
        float z;
        float expected;
    };
    // With the lift, the passed z has no influence: 130 and 20 both end at 100.6. Without it z is
    // stored as given, with neither the 0.6 added nor a clamp to the ground, so 95 stays 5 below
    // the field.
    for (case_t const& c : {case_t{"lifted from above", true, 130.0f, 100.0f + 0.6f},
                            case_t{"lifted from below", true, 20.0f, 100.0f + 0.6f},
                            case_t{"kept above", false, 130.0f, 130.0f},
                            case_t{"kept even below the ground", false, 95.0f, 95.0f}}) {
        game::PlayerState player;
        Reset(player, field, c.lift, {}, false, {50.0f, 60.0f}, c.z, {0.0f, 1.0f});
        EXPECT_EQ(player.motion_.position_.z, c.expected) << c.name;
    }
}

TEST(PlayerReset, TravelsAlongTheVelocityOrTheHeading) {
    Field const field(0.0f);
    struct case_t {
        char const* name;
        V3 velocity;
        V2 heading;
        V3 direction;
        float speed;
        V3 stored_heading;
    };
    for (case_t const& c : {
             // The heading (3, 4) has length 5 and is stored as (0.6, 0.8). The travel direction
             // comes from the velocity if there is one, else from the heading, else it is +y. The
             // stored heading never follows the velocity: the falling rider travels along -z but
             // still faces (0.6, 0.8, 0).
             case_t{"at rest along the heading", {}, {3.0f, 4.0f}, {0.6f, 0.8f, 0.0f}, 0.0f, {0.6f, 0.8f, 0.0f}},
             case_t{"falling straight down", {0.0f, 0.0f, -2.0f}, {3.0f, 4.0f}, {0.0f, 0.0f, -1.0f}, 2.0f,
                    {0.6f, 0.8f, 0.0f}},
             case_t{"no heading faces north", {}, {0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f, {0.0f, 1.0f, 0.0f}},
             case_t{"a tiny velocity goes north", {0.0f, 0.0005f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0005f,
                    {1.0f, 0.0f, 0.0f}},
         }) {
        game::PlayerState player;
        Reset(player, field, true, c.velocity, false, {50.0f, 60.0f}, 0.0f, c.heading);
        game::PlayerMotion const& m = player.motion_;
        EXPECT_LT(math::length(m.velocity_dir_ - c.direction), 1e-6f) << c.name;
        EXPECT_FLOAT_EQ(m.speed_, c.speed) << c.name;
        EXPECT_LT(math::length(m.heading_ - c.stored_heading), 1e-6f) << c.name;
        // Holds even where the heading passed in was (0, 0), since the +y default is stored as a
        // full unit heading.
        EXPECT_EQ(m.heading_length_, 1.0f) << c.name;
    }
}

// Ghosts and replays were recorded with this: a reset riding switch stores the heading turned around,
// and the first riding sub-step turns it by 2.4 degrees and drops the switch.
TEST(PlayerReset, ASwitchResetTurnsByTwoPointFourDegreesAndDropsTheSwitch) {
    for (std::uint8_t sport : {1, 2, 3, 4}) {
        test::Slope const slope(0.0f);
        test::Rider rider(slope, {200.0f, 200.0f}, {});
        game::ResetPlayer(rider.player, sport, true, slope.heights, 0, 0, 0, 1, 200.0f, 200.0f, 0.0f, 0.6f, 0.8f,
                          slope.Terrain());
        game::PlayerMotion const& m = rider.player.motion_;
        EXPECT_LT(math::length(m.heading_ - V3{-0.6f, -0.8f, 0.0f}), 1e-6f) << int(sport);
        EXPECT_EQ(m.riding_switch_, 1) << int(sport);
        // A present value of 0 differs from an empty one: it marks a turn that is pending but has
        // not begun. The assertion stops the test before the dereference below.
        ASSERT_TRUE(m.switch_turn_.has_value()) << int(sport);
        EXPECT_EQ(*m.switch_turn_, 0.0f) << int(sport);

        // The frame leaves 0.001 s over, too little for a second sub-step, so the angle measured
        // below belongs to one sub-step alone.
        rider.Frame({}, 0.004f);  // one 0.003 s riding sub-step
        EXPECT_EQ(m.riding_switch_, 0) << int(sport);
        EXPECT_FALSE(m.switch_turn_.has_value()) << int(sport);
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
        // hence the clamp. The angle has no sign, so the size of the turn is checked and not its
        // side.
        float const turned = std::acos(std::clamp(math::dot(m.heading_, V3{-0.6f, -0.8f, 0.0f}), -1.0f, 1.0f));
        EXPECT_NEAR(turned / kDeg, 2.4f, 0.01f) << int(sport);
        EXPECT_NEAR(m.heading_.z, 0.0f, 1e-6f) << int(sport);
    }
}

// Riding forward there is nothing to turn back from: a warp, restart or start keeps the heading it
// was given through the first sub-steps, whatever the slope does to the travel afterwards.
TEST(PlayerReset, AForwardResetKeepsItsHeadingThroughTheFirstSubSteps) {
    for (std::uint8_t sport : {1, 2, 3, 4}) {
        test::Slope const slope(20.0f);
        test::Rider rider(slope, {200.0f, 200.0f}, {});
        // The velocity runs down the 20 degree slope: 2.9 / 8 is 0.3625, close to tan(20 degrees)
        // = 0.364.
        game::ResetPlayer(rider.player, sport, true, slope.heights, 0.0f, -8.0f, -2.9f, 0, 200.0f, 200.0f, 0.0f,
                          0.0f, -1.0f, slope.Terrain());
        game::PlayerMotion const& m = rider.player.motion_;
        EXPECT_FALSE(m.switch_turn_.has_value()) << int(sport);
        rider.Frame({}, 0.004f);
        EXPECT_EQ(m.riding_switch_, 0) << int(sport);
        // A switch turn of 2.4 degrees would show here as an x of about 0.042, far beyond the
        // tolerance. For y only the sign is checked, which leaves the heading free to tilt with
        // the slope.
        EXPECT_NEAR(m.heading_.x, 0.0f, 1e-4f) << int(sport) << ": turned off the fall line";
        EXPECT_LT(m.heading_.y, 0.0f) << int(sport);
    }
}

TEST(PlayerQueries, TheSkiDirectionIsTheHorizontalHeadingTurnedAroundWhileRidingSwitch) {
    struct case_t {
        char const* name;
        V3 heading;
        float heading_length;
        bool riding_switch;
        V3 velocity_dir;
        float speed;
        V2 expected;
        bool warns;
    };
    for (case_t const& c : {
             // The horizontal part is scaled to length 1: (0, 0.6) becomes (0, 1), and (0.6, 0)
             // riding switch becomes (-1, 0). A heading_length_ of 0 rules the heading out even
             // though its components are (1, 0, 0), and the travel is used instead.
             case_t{"forward", {0.0f, 0.6f, -0.8f}, 1.0f, false, {0, 1, 0}, 0.0f, {0.0f, 1.0f}, false},
             case_t{"switch", {0.6f, 0.0f, -0.8f}, 1.0f, true, {0, 1, 0}, 0.0f, {-1.0f, 0.0f}, false},
             case_t{"heading without length", {1.0f, 0.0f, 0.0f}, 0.0f, false, {0.6f, -0.8f, 0}, 3.0f,
                    {0.6f, -0.8f}, false},
             case_t{"vertical heading follows the travel, never negated", {0.0f, 0.0f, 1.0f}, 1.0f, true,
                    {-0.8f, 0.0f, -0.6f}, 5.0f, {-1.0f, 0.0f}, false},
             case_t{"vertical heading at rest", {0.0f, 0.0f, 1.0f}, 1.0f, false, {0.0f, 0.6f, 0.8f}, 0.0f,
                    {0.0f, 1.0f}, true},
         }) {
        game::PlayerState player;
        // The fields are set by hand because the resets tested above store a level heading of
        // length 1, which would not reach the fallbacks.
        player.motion_.heading_ = c.heading;
        player.motion_.heading_length_ = c.heading_length;
        player.motion_.riding_switch_ = c.riding_switch ? 1 : 0;
        player.motion_.velocity_dir_ = c.velocity_dir;
        player.motion_.speed_ = c.speed;
        // Created before the query so that it catches the warning, and anew for each case so that
        // no count carries over.
        test::LogCapture log;
        V2 const d = game::GetSkiDirectionXY(player);
        EXPECT_LT(math::length(d - c.expected), 1e-6f) << c.name;
        EXPECT_EQ(log.lines_with("2d ski direction not normalizable!?").size(), c.warns ? 1u : 0u) << c.name;
    }
}

}  // namespace
