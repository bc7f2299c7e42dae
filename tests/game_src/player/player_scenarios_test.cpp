// Whole runs at a fixed step of 1/60 s over the synthetic slope: how the rider rides.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "game_src/npc/npc_data.h"
#include "game_src/player/player_step.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/tree_data.h"
#include "math_src/bounds.h"
#include "player_fixture.h"

namespace {

using namespace test;
using enum game::EEvent;
constexpr float kPi = std::numbers::pi_v<float>;

float Degrees(V3 a, V3 b) {
    return game::AngleBetween(a, b) * 180.0f / kPi;
}

// The signed heading angle about the vertical, radians, unwrapped from frame to frame.
struct HeadingTurn {
    float total = 0.0f;
    math::Vec2<float> last{};
    void Add(V3 h) {
        math::Vec2<float> const now{h.x, h.y};
        if (last.x != 0.0f || last.y != 0.0f)
            total += std::atan2(last.x * now.y - last.y * now.x, math::dot(last, now));
        last = now;
    }
};

TEST(RiderScenario, AStraightRunStaysOnTheSurfaceAlongTheFallLine) {
    Slope const slope(20.0f);
    Rider r(slope, {200, 380}, DownTheSlope(2.0f, 20.0f));
    float lowest_gap = 1e9f;
    float widest = 0.0f;
    for (int i = 0; i < 8 * 60; ++i) {
        r.Frame();
        lowest_gap = std::min(lowest_gap, r.m().position_.z - r.GroundBelow());
        widest = std::max(widest, std::fabs(r.m().position_.x - 200.0f));
    }
    EXPECT_GE(lowest_gap, 0.55f) << "never below the surface";
    EXPECT_TRUE(game::IsGrounded(r.m()));
    // Along the fall line: the placement keeps the heading it was given.
    float const run = 380.0f - r.m().position_.y;
    EXPECT_LT(widest, run * std::tan(0.2f * kPi / 180.0f));
    EXPECT_LT(Degrees(r.m().velocity_dir_, DownTheSlope(1.0f, 20.0f)), 3.0f);
    V3 const travel = r.m().velocity_dir_;
    EXPECT_LT(std::fabs(std::atan2(travel.x, -travel.y)) * 180.0f / kPi, 0.2f) << "seen from above";
    EXPECT_GT(r.m().speed_, 20.0f) << "it gathers speed";
    EXPECT_EQ(r.Count(Crash), 0u);
    EXPECT_EQ(r.Count(TakeOff), 0u);
}

TEST(RiderScenario, AHeldTurnTurnsTheSkisAndTheTravelFollows) {
    Slope const slope(15.0f);
    Rider r(slope, {200, 380}, DownTheSlope(12.0f, 15.0f));
    HeadingTurn turn;
    for (int i = 0; i < 90; ++i) {
        r.Frame({{game::EControl::SteerLeft, 1.0f}});
        turn.Add(r.m().heading_);
    }
    EXPECT_GT(turn.total, 0.8f) << "left is counter-clockwise";
    EXPECT_LT(Degrees(r.m().velocity_dir_, game::FacingDirection(r.m())), 35.0f) << "the travel follows the skis";
    EXPECT_GT(r.m().velocity_dir_.x, 0.3f) << "facing -y, a left turn goes toward +x";
    EXPECT_EQ(r.Count(Crash), 0u);
}

TEST(RiderScenario, ATakeOffLandsWithAnImpactBetweenZeroAndOne) {
    Slope const slope(20.0f);
    Rider r(slope, {200, 380}, DownTheSlope(10.0f, 20.0f));
    r.Frames(30);
    r.Frames(5, {{game::EControl::Jump, 1.0f}});
    r.Frames(240);
    EXPECT_EQ(r.Count(Jump), 1u);
    EXPECT_EQ(r.Count(TakeOff), 1u);
    ASSERT_EQ(r.history.OfType(Landed).size(), 1u);
    float impact;
    auto const& bytes = r.history.Newest(Landed)->Payload<Landed>().bytes;
    std::memcpy(&impact, bytes.data() + 4, sizeof impact);
    EXPECT_GE(impact, 0.0f);
    EXPECT_LE(impact, 1.0f);
    EXPECT_EQ(r.Count(Crash), 0u);
}

TEST(RiderScenario, ASpinInTheAirRaisesOneEventPer45Degrees) {
    Slope const slope(20.0f);
    Rider r(slope, {200, 380}, DownTheSlope(10.0f, 20.0f));
    r.Frames(30);
    // Off a kicker: a strong upward throw, then the spin held until the landing.
    game::SetVelocity(r.m(), game::Velocity(r.m()) + V3{0, 0, 9});
    r.m().position_.z += 0.5f;
    HeadingTurn turn;
    turn.Add(r.m().heading_);
    int frames = 0;
    do {
        r.Frame({{game::EControl::SpinRight, 1.0f}});
        if (!game::IsGrounded(r.m()))
            turn.Add(r.m().heading_);
    } while (!game::IsGrounded(r.m()) && ++frames < 600);
    std::size_t const events = r.Count(SpinPos) + r.Count(SpinNeg);
    EXPECT_GT(std::fabs(turn.total), kPi);
    EXPECT_EQ(events, static_cast<std::size_t>(std::fabs(turn.total) / 0.7853982f));
    EXPECT_EQ(r.Count(SpinPos), 0u) << "a right spin counts down";
}

TEST(RiderScenario, AHardLandingTumblesAndTheBodyComesToRest) {
    Slope const slope(10.0f);
    Rider r(slope, {200, 200}, DownTheSlope(5.0f, 10.0f));
    r.Frame();
    r.m().position_.z += 30.0f;
    game::SetVelocity(r.m(), {0, -5, -28});
    r.Frames(120);
    EXPECT_EQ(r.m().tumbling_, 1);
    EXPECT_EQ(r.m().fall_reason_, game::kFallHardLanding);
    EXPECT_EQ(r.Count(Crash), 1u);
    r.Frames(20 * 60);
    EXPECT_LT(r.m().speed_, 0.5f);
    EXPECT_GT(r.m().position_.z, r.GroundBelow() - 0.5f) << "held up by the terrain";
}

// A rider running down -y toward an entity placed on its line.
struct Obstacle {
    Obstacle(game::EGameItemSub sub, math::BoundingBox box, float speed = 12.0f, float y = 300.0f)
        : slope(5.0f), rider(slope, {200, y}, DownTheSlope(speed, 5.0f)) {
        rider.entities = std::make_unique<game::EntityTree>(0.0f, 0.0f, 400.0f, 400.0f);
        id = rider.entities->AddBody(sub, box);
        rider.entities->MoveBody(id, box, 2);
    }
    Slope slope;
    Rider rider;
    std::uint32_t id = 0;
};

TEST(RiderScenario, ATreeTrunkDeflectsTheRiderOnce) {
    float const ground = std::tan(5.0f * kPi / 180.0f) * 290.0f;
    Obstacle o(game::EGameItemSub::Tree_Gran_Tall0,
               math::box_from_min_max({200.1f, 289.8f, ground - 1}, {200.5f, 290.2f, ground + 9}));
    float leftmost = 0.0f;
    for (int i = 0; i < 3 * 60; ++i) {
        o.rider.Frame();
        leftmost = std::min(leftmost, o.rider.m().velocity_dir_.x);
    }
    EXPECT_EQ(o.rider.Count(TreeTrunkHit), 1u);
    EXPECT_EQ(o.rider.Count(Collision), 1u);
    // The trunk stood just right of the line (+x): the rider glances off to the left.
    EXPECT_LT(leftmost, -0.1f);
    EXPECT_LT(o.rider.m().position_.y, 285.0f) << "and rides on past the trunk";
    EXPECT_EQ(o.rider.Count(Crash), 0u);
}

// A character or a tree placed for a challenge only is met only while a challenge runs.
TEST(RiderScenario, AChallengeOnlyCharacterIsThereOnlyDuringAChallenge) {
    for (game::EGameItemSub const sub : {game::EGameItemSub::NPC_AnimatedDeer0, game::EGameItemSub::Tree_Gran_Tall0}) {
        for (bool const challenge : {false, true}) {
            float const ground = std::tan(5.0f * kPi / 180.0f) * 290.0f;
            Obstacle o(sub, math::box_from_min_max({200.1f, 289.8f, ground - 1}, {200.5f, 290.2f, ground + 2}));
            if (sub == game::EGameItemSub::NPC_AnimatedDeer0) {
                auto npc = std::make_unique<game::ns_entitydata::NPCData>();
                npc->challenge_only_ = 1;
                o.rider.entities->entity(o.id).data_ = std::move(npc);
            } else {
                auto tree = std::make_unique<game::ns_entitydata::Tree>();
                tree->challenge_only_ = 1;
                o.rider.entities->entity(o.id).data_ = std::move(tree);
            }
            o.rider.challenge_active = challenge;
            o.rider.Frames(2 * 60);
            EXPECT_EQ(o.rider.Count(Collision), challenge ? 1u : 0u)
                << game::GetEntityTypeNames()[game::to_index(sub)] << " challenge " << challenge;
        }
    }
}

TEST(RiderScenario, AWallHeadOnSendsTheRiderBack) {
    float const ground = std::tan(5.0f * kPi / 180.0f) * 290.0f;
    Obstacle o(game::EGameItemSub::House_Barnyard0,
               math::box_from_min_max({150, 288, ground - 2}, {250, 290, ground + 4}), 8.0f);
    float lowest_y = 1e9f;
    bool reversed = false;
    for (int i = 0; i < 4 * 60; ++i) {
        o.rider.Frame();
        lowest_y = std::min(lowest_y, o.rider.m().position_.y);
        reversed = reversed || o.rider.m().velocity_dir_.y > 0.5f;
    }
    EXPECT_TRUE(reversed);
    EXPECT_GE(o.rider.Count(Bounce), 1u);
    EXPECT_GT(lowest_y, 288.0f) << "never through the wall";
}

TEST(RiderScenario, ARailUnderTheFeetIsGrinded) {
    Slope const slope(5.0f);
    Rider r(slope, {200, 300}, DownTheSlope(10.0f, 5.0f));
    r.entities = std::make_unique<game::EntityTree>(0.0f, 0.0f, 400.0f, 400.0f);
    float const top = std::tan(5.0f * kPi / 180.0f) * 290.0f + 0.3f;
    // A thin box along y: its bounding capsule is a rail along the run.
    math::BoundingBox const box = math::box_from_min_max({199.95f, 260, top - 0.1f}, {200.05f, 295, top});
    std::uint32_t const id = r.entities->AddBody(game::EGameItemSub::Net_Proxy_HardPole_Railable0, box);
    r.entities->MoveBody(id, box, 2);
    bool railed = false;
    for (int i = 0; i < 3 * 60 && !railed; ++i) {
        r.Frame();
        railed = game::IsGrounded(r.m()) && r.m().surface_.kind == game::kSurfaceRail;
    }
    EXPECT_TRUE(railed);
    r.Frame();
    EXPECT_EQ(r.Count(RailOn), 1u);
}

}  // namespace

// Skis turned far across the travel (an over-turn, as after a crooked landing) scrub speed hard
// until the travel swings onto them; skis along the travel keep it.
TEST(RiderScenario, SkisAcrossTheTravelScrubSpeed) {
    struct case_t {
        float skis_off_degrees;
        float lowest_speed;  // after 0.25 s from 20 m/s on 5 degrees
        float highest_speed;
    };
    for (case_t const& c : {case_t{0.0f, 20.0f, 21.0f}, case_t{90.0f, 0.0f, 18.0f}}) {
        Slope const slope(5.0f);
        float const a = (-90.0f + c.skis_off_degrees) * kPi / 180.0f;
        Rider r(slope, {200, 390}, DownTheSlope(20.0f, 5.0f), V2{std::cos(a), std::sin(a)});
        r.Frames(15);
        EXPECT_GE(r.m().speed_, c.lowest_speed) << c.skis_off_degrees;
        EXPECT_LE(r.m().speed_, c.highest_speed) << c.skis_off_degrees;
        EXPECT_EQ(r.Count(Crash), 0u);
    }
}

// Over 2 s on 10 degrees from 20 m/s: a carve keeps most of the speed a straight run gains; a drift
// (the slide-turn control held with the steering) turns further and scrubs speed, ending below where
// it started.
TEST(RiderScenario, DriftingScrubsMoreSpeedThanCarving) {
    struct case_t {
        char const* name;
        std::vector<std::pair<game::EControl, float>> inputs;
        float speed = 0.0f;
        float turned = 0.0f;  // degrees
    };
    using enum game::EControl;
    case_t cases[] = {
        {"straight", {}}, {"carve", {{SteerLeft, 1.0f}}}, {"drift", {{SteerLeft, 1.0f}, {SlideTurn, 1.0f}}}};
    for (case_t& c : cases) {
        Slope const slope(10.0f);
        Rider r(slope, {200, 380}, DownTheSlope(20.0f, 10.0f));
        HeadingTurn turn;
        for (int i = 0; i < 120; ++i) {
            r.Frame(c.inputs);
            turn.Add(r.m().heading_);
        }
        c.speed = r.m().speed_;
        c.turned = turn.total * 180.0f / kPi;
        EXPECT_EQ(r.Count(Crash), 0u) << c.name;
    }
    auto const& [straight, carve, drift] = cases;
    EXPECT_GT(straight.speed, 21.0f) << "gathers speed down the fall line";
    EXPECT_GT(carve.speed, 20.0f) << "a carve loses little";
    EXPECT_LT(carve.speed, straight.speed);
    EXPECT_GT(carve.turned, 45.0f);
    EXPECT_GT(drift.turned, carve.turned) << "a drift turns the skis faster";
    EXPECT_LT(drift.speed, carve.speed - 3.0f) << "and scrubs clearly more speed";
    EXPECT_LT(drift.speed, 20.0f);
    EXPECT_GT(drift.speed, 12.0f) << "without stopping the rider";
}

// On a flat from 25 m/s (the speeds of a fast run), per control held: how far the rider gets, at
// what speed, and how far it turned. Braking stops the rider within 10 m; a slide turn scrubs
// speed where a carve keeps it; letting it run out loses little.
TEST(RiderScenario, OnAFlatTheBrakeStopsTheRiderAndASlideTurnScrubsSpeed) {
    struct case_t {
        char const* name;
        std::vector<std::pair<game::EControl, float>> inputs;
        int frames;
        float lowest_speed, highest_speed;  // after the frames
        float farthest;                     // metres travelled, at most
    };
    using enum game::EControl;
    case_t const cases[] = {
        {"run-out", {}, 180, 22.0f, 25.0f, 75.0f},
        {"brake", {{Brake, 1.0f}}, 90, 0.0f, 0.0f, 10.0f},
        {"half a brake", {{Brake, 0.5f}}, 180, 0.0f, 0.0f, 20.0f},
        {"brake while steering", {{Brake, 1.0f}, {SteerLeft, 1.0f}}, 90, 0.0f, 0.0f, 10.0f},
        {"carve", {{SteerLeft, 1.0f}}, 90, 22.0f, 25.0f, 40.0f},
        {"slide turn", {{SteerLeft, 1.0f}, {SlideTurn, 1.0f}}, 90, 0.0f, 20.0f, 40.0f},
    };
    for (case_t const& c : cases) {
        Slope const slope(0.0f);
        Rider r(slope, {200, 300}, {0.0f, -25.0f, 0.0f});
        V3 const start = r.m().position_;
        r.Frames(c.frames, c.inputs);
        float const travelled = math::length(V2{r.m().position_.x - start.x, r.m().position_.y - start.y});
        EXPECT_GE(r.m().speed_, c.lowest_speed) << c.name;
        EXPECT_LE(r.m().speed_, c.highest_speed) << c.name;
        EXPECT_LE(travelled, c.farthest) << c.name;
        EXPECT_EQ(r.Count(Crash), 0u) << c.name;
    }
}
