// The moving half of the character step: turning, stepping over the terrain, falling, idling,
// tumbling and tipping over, the collision shape, the marks each kind leaves and its sounds.

#include "game_src/npc/npc_motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game_src/npc/npc_profile.h"
#include "game_src/npc_step_fixture.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/skimarks_handler.h"
#include "math_src/bounds.h"
#include "math_src/capsule.h"

namespace {

using S = game::EGameItemSub;
using V3 = math::Vec3<float>;
using game::ns_entitydata::NPCData;

constexpr float kPi = std::numbers::pi_v<float>;

// The cases pin one rule: the difference is wrapped to the shorter way round, then min(2 * dt, 1)
// of it is added to the heading. At dt 1/30 that is a fifteenth, so a quarter turn yields pi/2 /
// 15 = pi/30. At dt 2 the factor 4 is capped at 1, so the turn ends on the wanted heading instead
// of passing it.
TEST(NPCTurnHeading, TurnsTheShorterWayByTwiceTheStepOfTheDifference) {
    struct case_t {
        char const* what;
        float heading, wanted, dt, expected;
    };
    // The result is not wrapped back into one turn: starting at 4 pi with 0.5 wanted, the answer
    // stays near 4 pi, at 4 pi + 0.25. The two half-turn rows fix the tie, where both ways are
    // equally long and the sign of the difference is flipped.
    case_t const cases[] = {
        {"a quarter turn left at 30 frames per second: a fifteenth of it", 0.0f, kPi / 2, 1.0f / 30, kPi / 30},
        {"a quarter turn right", 1.0f, 1.0f - kPi / 2, 1.0f / 30, 1.0f - kPi / 30},
        {"half a turn to the left is made clockwise", 0.0f, kPi, 1.0f / 30, -kPi / 15},
        {"half a turn to the right is made counter-clockwise", 0.0f, -kPi, 1.0f / 30, kPi / 15},
        {"across the +-pi seam the short way", 3.0f, -3.0f, 0.25f, 3.0f + (2 * kPi - 6.0f) / 2},
        {"from more than a whole turn away", 4 * kPi, 0.5f, 0.25f, 4 * kPi + 0.25f},
        {"a long step turns all the way, no further", 0.0f, 1.0f, 2.0f, 1.0f},
    };
    for (case_t const& c : cases)
        EXPECT_NEAR(game::TurnHeading(c.heading, c.wanted, c.dt), c.expected, 1e-5f) << c.what;
}

class NPCMotion : public test::NPCStep {
protected:
    // Puts the character on a straight track to `end` (state 6, following a path) without a
    // decision, so that its motion alone is seen.
    void SendAlong(std::uint32_t id, V3 end) {
        // The state is written straight into the character's data, with the path holding the end
        // point alone and target_ set to the same point. cursor_valid_ is cleared so that no place
        // on an earlier path is carried over.
        NPCData& d = Data(id);
        d.state_.state_ = 6;
        d.state_.start_time_ = 0.0f;
        d.state_.path_ = {end};
        d.state_.cursor_valid_ = false;
        d.target_ = end;
    }

    V3 Up(std::uint32_t id) {
        // Elements 2, 6 and 10 of the entity's transform form the body's own up axis in world
        // space. Its z is about 1 for an upright character and 0 for one lying flat.
        math::Mat4 const& m = *tree().entity(id).transform_;
        return {m.m[2], m.m[6], m.m[10]};
    }
};

TEST_F(NPCMotion, AKidOnASlopeRunsDownhillOnTheGround) {
    // The terrain here is z = 0.3 * y, so downhill is toward -y, which is also where the -90
    // degree heading points.
    Install(0.3f);
    std::uint32_t const kid = AddNPC(S::NPC_Kid, {100, 100, 0}, -90);
    float travelled = 0.0f;
    float t = 1.0f;
    for (int k = 0; k < 90; ++k, t += test::SessionFixture::kStep) {
        V3 const before = Data(kid).position_;
        Step(kid, t);
        NPCData const& d = Data(kid);
        // The height must match the terrain under the new y after every frame, not just at the
        // end, so a character that floats or digs in for a single frame is caught.
        ASSERT_NEAR(d.position_.z, 0.3f * d.position_.y, 1e-4f) << "frame " << k;
        ASSERT_LE(d.motion_.w, game::MakeNPCProfile(S::NPC_Kid).top_speed_ + 1e-5f);
        float const step = math::length(d.position_ - before);
        travelled += step;
        game::Entity const& e = tree().entity(kid);
        ASSERT_EQ(e.shapes_.size(), 1u);
        // The collision shape must carry the speed really covered in the frame, climb and drop
        // included, because step is the length of the full 3D displacement.
        EXPECT_NEAR(e.shapes_[0].speed, step / test::SessionFixture::kStep, 1e-2f) << "frame " << k;
    }
    NPCData const& d = Data(kid);
    EXPECT_EQ(d.state_.state_, 7u);
    EXPECT_LT(d.position_.y, 96.0f) << "1.5 s down the fall line";
    EXPECT_NEAR(d.distance_travelled_, travelled, 1e-3f);
    // The slope does not show in polar_: it is pi/2 here although the ground falls away under the
    // kid.
    EXPECT_FLOAT_EQ(d.polar_, kPi / 2);
    game::Entity const& e = tree().entity(kid);
    EXPECT_LE(e.box_.min.z, d.position_.z + 1e-4f);
    EXPECT_GE(e.box_.max.z, d.position_.z + 1.0f) << "the body stands on its feet";
}

TEST_F(NPCMotion, TurnsTowardItsTargetAtTheLimitedRate) {
    Install(0.0f);
    std::uint32_t const scooter = AddNPC(S::NPC_SnowScooter0, {100, 100, 0}, 90);
    // Facing +y with the target toward -x, the scooter has pi/2 to turn. One step of 1/30 s makes
    // a fifteenth of that, 6 degrees, so the heading goes from 90 to 96 degrees.
    SendAlong(scooter, {60, 100, 0});  // straight to its left
    float const dt = 1.0f / 30;
    Step(scooter, 1.0f, dt);
    EXPECT_NEAR(Data(scooter).heading_, kPi / 2 + (kPi / 2) / 15, 1e-4f);
    V3 const heading_dir{std::cos(Data(scooter).heading_), std::sin(Data(scooter).heading_), 0.0f};
    // The xyz part of motion_ is the direction of travel and w the speed. The scooter has to move
    // where it faces: heading straight for the target would give a dot product of only about cos
    // 84 degrees, or 0.1.
    EXPECT_GT(math::dot(V3{Data(scooter).motion_.x, Data(scooter).motion_.y, 0.0f}, heading_dir), 0.9f);
}

TEST_F(NPCMotion, ACharacterAboveTheGroundSinksAtAFixedSpeedAndLands) {
    Install(0.0f);
    std::uint32_t const scooter = AddNPC(S::NPC_SnowScooter0);
    SendAlong(scooter, {100, 180, 0});
    Data(scooter).position_.z = 2.0f;
    float const dt = 1.0f / 30;
    float expected = 2.0f;
    for (int k = 0; k < 10; ++k) {
        Step(scooter, 1.0f + static_cast<float>(k) * dt, dt);
        // The sinking speed is constant, with no acceleration: 9.81 / 30 = 0.327 m per frame. From
        // 2 m the seventh frame reaches the ground, and the remaining three check that the
        // character stays there.
        expected = std::max(expected - 9.81f * dt, 0.0f);
        ASSERT_NEAR(Data(scooter).position_.z, expected, 1e-4f) << "frame " << k;
    }
    EXPECT_EQ(Data(scooter).position_.z, 0.0f) << "exactly on the terrain";
}

TEST_F(NPCMotion, AnIdleCharacterKeepsItsPlaceAndLosesItsSpeed) {
    Install(0.0f);
    std::uint32_t const kid = AddNPC(S::NPC_Kid);
    Step(kid, 1.0f);
    ASSERT_EQ(Data(kid).state_.state_, 11u);
    // The first step has already settled the kid into state 11, so a speed is planted by hand to
    // have something to lose. It should then go 5, 0.5, 0.05, 0.005 over the three calls.
    Data(kid).motion_.w = 5.0f;
    V3 const at = Data(kid).position_;
    float const heading = Data(kid).heading_;
    for (int k = 1; k <= 3; ++k) {
        float const before = Data(kid).motion_.w;
        Step(kid, 1.0f + 0.1f * static_cast<float>(k));
        EXPECT_EQ(Data(kid).position_, at);
        EXPECT_EQ(Data(kid).heading_, heading);
        EXPECT_FLOAT_EQ(Data(kid).motion_.w, before * 0.1f) << "call " << k;
    }
}

TEST_F(NPCMotion, ATumblingCharacterSlidesWithTheHitAndStopsWithinASecond) {
    Install(0.0f);
    std::uint32_t const deer = AddNPC(S::NPC_AnimatedDeer0);
    std::uint32_t const player = AddPlayer(100.5f, 100.0f, {20, 0, 0});
    Step(deer, 1.0f);
    ASSERT_EQ(Data(deer).state_.state_, 12u);
    // The player rides on and away.
    SetMotion(player, {0, 0, 0});
    // With the player's body left in place, later steps could register a fresh hit and restart the
    // tumble, which would spoil the fade-out measured below.
    tree().MoveBody(player, math::box_from_min_max({150, 150, 0}, {151, 151, 2}), 0);

    V3 last = Data(deer).position_;
    // The hit moves the deer in the same step that detects it: 20 m/s over one 1/60 s frame is
    // 0.33 m from its start at x = 100.
    EXPECT_GT(last.x, 100.3f) << "pushed along +x in the hit's own frame";
    // The bound is 1.99 rather than 2 because t gathers rounding error from adding 0.1. The last
    // pass is at about 1.9, still inside the second that began with the hit at 1.0.
    for (float t = 1.1f; t < 1.99f; t += 0.1f) {
        Step(deer, t);
        NPCData const& d = Data(deer);
        ASSERT_EQ(d.state_.state_, 12u);
        EXPECT_GT(d.position_.x, last.x) << t;
        EXPECT_NEAR(d.position_.y, 100.0f, 0.2f) << "only the hit's direction counts";
        // The speed falls linearly from the player's 20 m/s: 18 at 1.1, 10 at 1.5 and 2 at 1.9. At
        // 1.995 about 0.1 is left, hence the 0.2 limit after the loop.
        EXPECT_NEAR(d.motion_.w, 20.0f * (2.0f - t), 1e-3f) << "fades out over the second";
        last = d.position_;
    }
    Step(deer, 1.995f);
    EXPECT_EQ(Data(deer).state_.state_, 12u);
    EXPECT_LT(Data(deer).motion_.w, 0.2f) << "all but stopped at the end of the second";
}

TEST_F(NPCMotion, ASlappedCharacterTipsOverAndLiesFlatAfterAQuarterSecond) {
    Install(0.0f);
    std::uint32_t const skier = AddNPC(S::NPC_StandingSkier0);
    Step(skier, 1.0f);
    EXPECT_GT(Up(skier).z, 0.99f) << "upright";
    PushPoleSwing({101, 100, 1}, 1.5f);
    // The swing pushed for 1.5 is followed by a session frame before the skier's next step, and
    // that step then finds the skier in state 3.
    s_.Frame(1.55f);
    Step(skier, 1.6f);
    ASSERT_EQ(Data(skier).state_.state_, 3u);
    // This is 0.1 s after the step that showed state 3, so the quarter second of tipping is still
    // running and the up axis must lie strictly between upright and flat.
    Step(skier, 1.7f);
    float const half_way = Up(skier).z;
    EXPECT_GT(half_way, 0.05f);
    EXPECT_LT(half_way, 0.99f) << "on its way down";
    // The first time is 0.26 s after the step at 1.6, just past the quarter second. The later ones
    // check that the character neither rotates beyond flat nor gets up again.
    for (float const t : {1.86f, 2.5f, 4.0f}) {
        Step(skier, t);
        EXPECT_NEAR(Up(skier).z, 0.0f, 1e-3f) << t;
        EXPECT_EQ(Data(skier).state_.state_, 3u);
    }
}

TEST_F(NPCMotion, TheShapeOfGroomersAndTheScooterIsShortenedByTwoRadii) {
    struct case_t {
        S sub;
        float shrink_radii;
    };
    for (case_t const c : {case_t{S::NPC_SnowGroomer0, 2}, case_t{S::NPC_SnowScooter0, 2}, case_t{S::NPC_Kid, 0},
                           case_t{S::NPC_AnimatedMoose0, 0}}) {
        SCOPED_TRACE(game::GetEntityTypeNames()[game::to_index(c.sub)]);
        // Each kind gets a fresh world, so no character from an earlier case can touch or
        // influence this one.
        Install(0.0f);
        std::uint32_t const id = AddNPC(c.sub);
        Step(id, 1.0f);
        game::Entity const& e = tree().entity(id);
        ASSERT_EQ(e.shapes_.size(), 1u);
        math::Capsule const model = game::NPCBoxBodyModel(c.sub).capsule;
        // std::get throws if the geometry holds another alternative, so this line also checks that
        // the shape is a capsule.
        math::Capsule const& shape = std::get<math::Capsule>(e.shapes_[0].geometry);
        // Only the segment between the end points is shortened; the radius is kept. Taking two
        // radii off the segment makes the whole capsule, round caps included, as long as the
        // segment was before. The segment never drops below a tenth of a radius: with radius 1 and
        // length 1.5, 1.5 - 2 is negative and 0.1 is used.
        EXPECT_NEAR(shape.radius, model.radius, 1e-4f);
        EXPECT_NEAR(math::length(shape.b - shape.a),
                    std::max(math::length(model.b - model.a) - c.shrink_radii * model.radius, 0.1f * model.radius),
                    1e-3f);
    }
}

TEST_F(NPCMotion, ACharacterWithItsFiguresShapeCollidesWithThatShapeNotTheKindsBox) {
    Install(0.0f);
    std::uint32_t const id = AddNPC(S::NPC_Kid);
    math::BoundingBox const figure = math::box_from_min_max({-0.9f, -0.4f, 0.0f}, {0.9f, 0.4f, 3.0f});
    game::npc_body_model_t const model{.points = math::box_corners(figure),
                                       .capsule = math::BoxToBoundingCapsule(figure)};
    // Guards the test itself: if the figure's radius were close to that of the kind's box, the
    // checks below would pass whichever of the two shapes was used.
    ASSERT_GT(std::abs(model.capsule.radius - game::NPCBoxBodyModel(S::NPC_Kid).capsule.radius), 0.1f);
    Data(id).body_model_ = model;
    Step(id, 1.0f);
    game::Entity const& e = tree().entity(id);
    ASSERT_EQ(e.shapes_.size(), 1u);
    math::Capsule const& shape = std::get<math::Capsule>(e.shapes_[0].geometry);
    EXPECT_NEAR(shape.radius, model.capsule.radius, 1e-4f);
    EXPECT_NEAR(math::length(shape.b - shape.a), math::length(model.capsule.b - model.capsule.a), 1e-3f);
    // The entity's box has to follow the figure as well as the capsule does; the figure's box runs
    // from z = 0 to 3.
    EXPECT_NEAR(e.box_.max.z - e.box_.min.z, 3.0f, 0.05f) << "standing on flat ground, as tall as the figure";
}

// The marks a kind leaves over half a second of riding straight along +y on flat ground, on a grid
// of 0.25 m cells.
TEST_F(NPCMotion, EachKindLeavesItsOwnMarks) {
    struct case_t {
        S sub;
        int darkest_min, darkest_max;   // the darkest cell's value
        float width_min, width_max;     // metres across the track that changed
        std::uint64_t draws_per_frame;  // of the random cursor
    };
    case_t const cases[] = {
        {S::NPC_AnimatedDeer0, 0, 0, 0.3f, 1.7f, 2},   // footprints scattered about the track
        {S::NPC_AnimatedWolf0, 0, 0, 0.3f, 1.7f, 2},
        {S::NPC_SnowScooter0, 32, 64, 0.9f, 1.7f, 0},  // crossbars a metre wide
        {S::NPC_SnowGroomer1, 0, 80, 5.0f, 6.5f, 0},   // the groomed band
        {S::NPC_Skier0, 16, 32, 0.5f, 1.4f, 0},        // two ski lines half a metre apart
        {S::NPC_Sledge0, 16, 32, 0.5f, 1.4f, 0},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(game::GetEntityTypeNames()[game::to_index(c.sub)]);
        Install(0.0f);
        // The bounds span 200 m and the grid has 800 cells a side, which gives the 0.25 m used
        // below to turn a cell index into metres. Bounds, cell count and that factor must change
        // together.
        s_.immortal().editor_scene_->skimarks_bounds_ = {0, 0, 200, 200};
        // Cells start at 255, which means untouched snow; marks lower the value, so 0 is the
        // darkest.
        std::size_t const cells = 800;
        s_.immortal().skimarks_handler_ = game::ns_skimarkshandler::SkimarksHandler(math::marray<unsigned char>(
            {cells, cells}, std::vector<unsigned char>(cells * cells, 255)));
        std::uint32_t const id = AddNPC(c.sub, {100, 60, 0}, 90);
        SendAlong(id, {100, 150, 0});
        int const frames = 30;
        // Taken after the character is added, so that only draws made while riding are counted.
        std::uint64_t const cursor = s_.immortal().random_cursor_;
        for (int k = 0; k < frames; ++k)
            Step(id, 1.0f + static_cast<float>(k) * test::SessionFixture::kStep);
        EXPECT_GT(Data(id).position_.y, 61.0f);
        // The first position only starts the trail, and the second has no older segment yet.
        EXPECT_EQ(s_.immortal().random_cursor_ - cursor, c.draws_per_frame * (frames - 2));

        std::vector<std::uint8_t> const& marks = s_.immortal().skimarks_handler_.marks_;
        int darkest = 255;
        float x_min = 1e9f, x_max = -1e9f;
        for (std::size_t j = 0; j < cells; ++j)
            for (std::size_t i = 0; i < cells; ++i) {
                std::uint8_t const v = marks[j * cells + i];
                if (v == 255)
                    continue;
                darkest = std::min(darkest, int{v});
                // The x of the cell's centre: column 399 gives 99.875 and column 400 gives
                // 100.125, either side of the track at x = 100.
                float const x = (static_cast<float>(i) + 0.5f) * 0.25f;
                x_min = std::min(x_min, x);
                x_max = std::max(x_max, x);
            }
        EXPECT_GE(darkest, c.darkest_min);
        EXPECT_LE(darkest, c.darkest_max);
        // The width is measured between cell centres, so it comes out one cell, 0.25 m, less than
        // the full extent of the changed cells.
        EXPECT_GE(x_max - x_min, c.width_min);
        EXPECT_LE(x_max - x_min, c.width_max);
        // Marks must lie on both sides of the track's centre line, which rules out a band of the
        // right width shifted to one side.
        EXPECT_LT(x_min, 100.0f);
        EXPECT_GT(x_max, 100.0f);
    }
}

TEST_F(NPCMotion, ACharacterThatStandsStillLeavesNoMarks) {
    Install(0.0f);
    s_.immortal().editor_scene_->skimarks_bounds_ = {0, 0, 200, 200};
    s_.immortal().skimarks_handler_ = game::ns_skimarkshandler::SkimarksHandler(
        math::marray<unsigned char>({100, 100}, std::vector<unsigned char>(100 * 100, 255)));
    std::uint32_t const skier = AddNPC(S::NPC_StandingSkier5);
    for (int k = 0; k < 10; ++k)
        Step(skier, 1.0f + 0.1f * static_cast<float>(k));
    std::vector<std::uint8_t> const& marks = s_.immortal().skimarks_handler_.marks_;
    EXPECT_TRUE(std::all_of(marks.begin(), marks.end(), [](std::uint8_t v) { return v == 255; }));
}

TEST_F(NPCMotion, AWolfHowlsOnceWhenTheHuntBeginsAndTheScooterHumsEveryFrame) {
    Install(0.0f);
    std::uint32_t const wolf = AddNPC(S::NPC_AnimatedWolf0);
    AddPlayer(110, 100, {0, 0, 0});
    Step(wolf, 1.0f);
    ASSERT_EQ(Data(wolf).state_.state_, 8u);
    // A reference, not a copy, so it keeps showing the current requests, including after the clear
    // below.
    std::vector<game::sound_request_t> const& requests = s_.state().sound_requests_;
    ASSERT_EQ(requests.size(), 1u);
    std::string const howl{requests[0].Name()};
    EXPECT_TRUE(howl == "wolf0" || howl == "wolf1" || howl == "wolf2" || howl == "wolf3") << howl;
    EXPECT_EQ(requests[0].one_shot, 1);
    Step(wolf, 1.1f);
    Step(wolf, 1.2f);
    EXPECT_EQ(Data(wolf).state_.state_, 8u);
    EXPECT_EQ(requests.size(), 1u) << "the hunt goes on silently";

    // Removes the howl, so that the list holds the scooter's sounds alone and requests[0] is its
    // first hum.
    s_.state().sound_requests_.clear();
    std::uint32_t const scooter = AddNPC(S::NPC_SnowScooter0, {50, 50, 0});
    for (float const t : {2.0f, 2.1f, 2.2f})
        Step(scooter, t);
    ASSERT_EQ(Sounds(), (std::vector<std::string>{"npc_scooter_0", "npc_scooter_0", "npc_scooter_0"}));
    // Unlike the howl, the hum is not a one-shot; it is requested anew on each step.
    EXPECT_EQ(requests[0].one_shot, 0);
    ASSERT_TRUE(requests[0].position.has_value());
    // requests[0] dates from the first of the three steps, while position_ is read after the last,
    // so the tolerance leaves room for the distance ridden in between.
    EXPECT_NEAR(requests[0].position->x, Data(scooter).position_.x, 1.5f);
}

TEST_F(NPCMotion, ASnowSlideSweepsCharactersOnTheGroundAlong) {
    Install(0.0f);
    std::uint32_t const kid = AddNPC(S::NPC_Kid);
    Step(kid, 1.0f);
    ASSERT_EQ(Data(kid).state_.state_, 11u);
    V3 const at = Data(kid).position_;
    s_.state().snow_slide_.amount = 6.0f;
    s_.state().snow_slide_.speed = 20.0f;
    s_.state().snow_slide_.heading = 0.0f;  // along +x
    Step(kid, 1.1f, 0.1f);
    // The kid is idle and would otherwise keep its place, so the whole shift comes from the slide:
    // 6 m/s for 0.1 s is 0.6 m. Moving at the slide's speed of 20 would have given 2 m.
    EXPECT_NEAR(Data(kid).position_.x, at.x + 0.6f, 1e-4f) << "6 m/s on flat ground";
    EXPECT_NEAR(Data(kid).position_.y, at.y, 1e-4f);
    EXPECT_EQ(Data(kid).position_.z, 0.0f);

    // Off the ground the slide passes underneath.
    Data(kid).position_.z = 3.0f;
    // From 3 m up, even sinking at 9.81 m/s takes off only 0.98 m in this step, so the kid is
    // clear of the ground throughout and its x must not change at all.
    float const x = Data(kid).position_.x;
    Step(kid, 1.2f, 0.1f);
    EXPECT_EQ(Data(kid).position_.x, x);
}

}  // namespace
