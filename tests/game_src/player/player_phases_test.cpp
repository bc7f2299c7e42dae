// Air rotation, object collisions, the pole swing and the tumbling body.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "game_src/events/game_event.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "player_fixture.h"

namespace {

using namespace test;
using enum game::EEvent;
using game::EControl;
constexpr float kPi = std::numbers::pi_v<float>;

// 20 m above flat ground at height 0. The surface is set by hand because no step runs to find it.
game::PlayerMotion InAir() {
    game::PlayerMotion m;
    m.position_ = {200, 200, 20};
    m.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 100);
    return m;
}

// The press time of 0.5 lies half a second before the Sink's starting clock of 1.0, so these
// controls count as already held.
game::control_record_t Pressing(std::initializer_list<std::pair<game::EControl, float>> slots) {
    game::control_record_t c;
    for (auto const& [slot, value] : slots)
        c[slot] = {.value = value, .activation_time = 0.5f, .release_time = std::nullopt};
    return c;
}

// A context over an empty flat world whose pushed events the test reads from `history`.
struct Sink {
    // Advancing once clears the incoming queue, so what Pushed finds there was raised by the test.
    Sink() { history.AdvanceFrame(1.0f); }
    // The context refers to this Sink's grids, history and frame, so the Sink must outlive it. Set
    // `time` before the call, as the clock is handed over here.
    game::PlayerStepContext Context() {
        return {.terrain = flat.Terrain(), .history = history, .frame = frame, .sink = history, .time = time,
                .tuning = &ShippedTuning()};
    }
    std::size_t Pushed(game::EEvent type) const {
        std::size_t n = 0;
        for (game::GameEvent const& e : history.Incoming())
            n += e.type == type;
        return n;
    }
    Slope flat{0.0f};
    game::EventHistory history;
    game::FrameEvents frame;
    float time = 1.0f;
};

TEST(AirRotation, TheSpinRateRisesFasterFromRestAndStaysUnderItsLimit) {
    game::PlayerMotion m = InAir();
    game::control_record_t const right = Pressing({{EControl::SpinRight, 1.0f}});
    game::UpdateAirRotationRates(m, right);
    EXPECT_NEAR(m.spin_rate_, 0.045f, 1e-6f);
    game::UpdateAirRotationRates(m, right);
    EXPECT_NEAR(m.spin_rate_, 0.075f, 1e-6f);
    float highest = 0.0f;
    // At 0.03 a call, 1000 calls would reach about 30, far past the limit of 5. The highest value
    // is tracked over the whole loop so that a brief overshoot would show as well.
    for (int i = 0; i < 1000; ++i) {
        game::UpdateAirRotationRates(m, right);
        highest = std::max(highest, m.spin_rate_);
    }
    EXPECT_LE(highest, 5.0f);
    EXPECT_GT(highest, 4.9f);
    float const before = m.spin_rate_;
    game::UpdateAirRotationRates(m, {});
    EXPECT_NEAR(before - m.spin_rate_, 0.045f, 1e-5f) << "let go, it decays";
    // 0.6 m above the ground counts as standing on it; the spin goes to 0 although the control is
    // still held.
    m.position_.z = 0.6f;
    game::UpdateAirRotationRates(m, right);
    EXPECT_EQ(m.spin_rate_, 0.0f) << "on the ground the spin stops at once";
}

// Reporting a step takes it off the pending angle and leaves the rest: -(45 degrees + 0.1) raises
// SpinNeg and keeps -0.1. Together with a full roll step, 22.5 degrees of spin are enough for a
// combined event, so 0.45 keeps 0.45 - 0.3927 = 0.0573. An angle short of its step stays pending.
TEST(AirRotation, PendingRotationIsReportedInStepsOf45Degrees) {
    struct case_t {
        char const* name;
        float roll, spin, flip;
        game::control_record_t controls;
        std::vector<game::EEvent> events;
        float spin_left;
    };
    // 45 degrees in radians.
    float const d45 = 0.7853982f;
    case_t const cases[] = {
        {"a spin step", 0, -(d45 + 0.1f), 0, {}, {SpinNeg}, -0.1f},
        {"under a step", 0, 0.7f, 0, {}, {}, 0.7f},
        {"combined roll and spin", d45 + 0.01f, 0.45f, 0, {}, {RollPosSpinPos}, 0.45f - 0.3926991f},
        {"a flip", 0, 0, -d45, {}, {FlipNeg}, 0.0f},
        {"a press holds the roll and flip", d45, 0.0f, d45,
         Pressing({{EControl::SpinRight, 1.0f}, {EControl::SpinPressNose, 1.0f}}), {}, 0.0f},
    };
    for (case_t const& c : cases) {
        // A new Sink for each case, since its queue would otherwise still hold the events of the
        // case before.
        Sink sink;
        game::PlayerStepContext ctx = sink.Context();
        game::PlayerMotion m = InAir();
        m.roll_pending_ = c.roll;
        m.spin_pending_ = c.spin;
        m.flip_pending_ = c.flip;
        game::PushTrickRotationEvents(m, ctx, c.controls);
        std::vector<game::EEvent> got;
        for (game::GameEvent const& e : sink.history.Incoming())
            got.push_back(e.type);
        // Whole lists are compared, so an extra event fails the case as much as a missing one.
        EXPECT_EQ(got, c.events) << c.name;
        EXPECT_NEAR(m.spin_pending_, c.spin_left, 1e-5f) << c.name;
    }
}

TEST(AirRotation, APressRisesStepByStepAndSnapsBackNearZero) {
    game::PlayerMotion m = InAir();
    game::control_record_t const press =
        Pressing({{EControl::SpinRight, 1.0f}, {EControl::SpinPressNose, 1.0f}});
    // 400 calls are ample for the press to reach its full value of 1, where it stops.
    for (int i = 0; i < 400; ++i)
        game::UpdateFlipRollAndPress(m, press);
    EXPECT_FLOAT_EQ(m.press_, 1.0f);
    int steps = 0;
    // The cap of 1000 ends the loop if the press never gets back to exactly 0.
    while (m.press_ != 0.0f && steps < 1000) {
        game::UpdateFlipRollAndPress(m, {});
        ++steps;
    }
    // Released, the press loses 0.006 a call down to 0.15 and then drops to 0 in one more: 0.85 /
    // 0.006 + 1 is about 143 calls. The tolerance of 2 takes up float rounding.
    EXPECT_NEAR(steps, (1.0f - 0.15f) / 0.006f + 1, 2);
}

// A grounded rider in the middle of the flat square, travelling toward +y unless the test sets
// another direction.
game::PlayerMotion Running(float speed) {
    game::PlayerMotion m;
    m.position_ = {200, 200, 0.6f};
    m.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 100);
    m.speed_ = speed;
    return m;
}

TEST(ObjectCollisions, ATrunkDeflectsAndReportsTheTouchOncePerSecond) {
    Sink sink;
    game::PlayerStepContext ctx = sink.Context();
    game::PlayerMotion m = Running(10.0f);
    // A trunk just right of the path, met at its side.
    std::vector<game::ContactEntry> const trunk{
        Capsule({game::kCodeDeflect, game::kCodeReportTouch}, {200.4f, 200.2f, -1}, {200.4f, 200.2f, 6}, 0.3f)};
    // The trunk's axis is 0.4 m to the right and 0.2 m ahead, about 0.45 m away, so the push goes
    // left. The touch costs a tenth of the speed, 10 to 9.
    game::AddObjectCollisions(m, ctx, trunk);
    EXPECT_LT(m.velocity_dir_.x, 0.0f) << "away from the trunk";
    EXPECT_NEAR(m.speed_, 9.0f, 1e-4f);
    EXPECT_EQ(sink.Pushed(TreeTrunkHit), 1u);
    EXPECT_EQ(sink.Pushed(Collision), 1u);
    float const speed = m.speed_;
    // The context still stands at time 1.0, so no time has passed since the first touch and the
    // speed must not drop again.
    game::AddObjectCollisions(m, ctx, trunk);
    EXPECT_EQ(m.speed_, speed) << "within the second the trunk is ignored";
}

// Both contacts have the same capsule, so the bounce would be met too if the pass went on. The
// knock-down comes first in the list and the bounce must leave no event.
TEST(ObjectCollisions, AnAnimalKnocksTheRiderDownAndEndsThePass) {
    Sink sink;
    game::PlayerStepContext ctx = sink.Context();
    game::PlayerMotion m = Running(10.0f);
    std::vector<game::ContactEntry> const contacts{
        Capsule({game::kCodeKnockDown}, {200, 200.5f, 0}, {200, 200.5f, 1}, 0.5f),
        Capsule({game::kCodeBounce}, {200, 200.5f, 0}, {200, 200.5f, 1}, 0.5f)};
    game::AddObjectCollisions(m, ctx, contacts);
    EXPECT_EQ(m.tumbling_, 1);
    EXPECT_EQ(m.fall_reason_, game::kFallKnockedDown);
    EXPECT_EQ(sink.Pushed(Bounce), 0u);
}

// The part of the direction across the wall is reversed and the part along it is kept. Head-on
// halves the speed, 12 to 6, while at 45 degrees three quarters remain. Half of 4 would be 2, but
// the slow case comes away with 3.
TEST(ObjectCollisions, ABounceMirrorsAtTheTangent) {
    struct case_t {
        char const* name;
        V3 direction;
        float speed;
        V3 expected_dir;
        float expected_speed;
    };
    float const s = std::sqrt(0.5f);
    case_t const cases[] = {
        {"head-on", {0, 1, 0}, 12.0f, {0, -1, 0}, 6.0f},
        {"head-on and slow", {0, 1, 0}, 4.0f, {0, -1, 0}, 3.0f},
        {"glancing at 45 degrees", {s, s, 0}, 10.0f, {s, -s, 0}, 10.0f * 0.75f},
    };
    for (case_t const& c : cases) {
        Sink sink;
        game::PlayerStepContext ctx = sink.Context();
        game::PlayerMotion m = Running(c.speed);
        m.velocity_dir_ = c.direction;
        // A wall across the path, its axis along x, just ahead.
        std::vector<game::ContactEntry> const wall{
            Capsule({game::kCodeBounce}, {150, 200.8f, 0.6f}, {250, 200.8f, 0.6f}, 0.6f)};
        // The wall's near face is at 200.8 - 0.6 = 200.2, just ahead of the rider at y = 200. Its
        // axis lies at the rider's own height, so the push is level, and its ends are 50 m away on
        // either side.
        game::AddObjectCollisions(m, ctx, wall);
        EXPECT_NEAR(m.velocity_dir_.x, c.expected_dir.x, 1e-4f) << c.name;
        EXPECT_NEAR(m.velocity_dir_.y, c.expected_dir.y, 1e-4f) << c.name;
        EXPECT_NEAR(m.speed_, c.expected_speed, 1e-3f) << c.name;
        EXPECT_EQ(sink.Pushed(Bounce), 1u) << c.name;
    }
}

TEST(PoleSwing, ALeftSwingPullsTheLeftArmAndASwingDoesNotRepeat) {
    struct case_t {
        char const* name;
        game::EControl slot;
        std::uint8_t steer_side;
        std::uint8_t right_flag;
        float target_x_sign;  // facing +y, the left lies toward -x
    };
    // In the first two rows the last steered side is set opposite to the slot, which shows that an
    // explicit swing ignores it. The last two rows follow it, with 1 for right.
    case_t const cases[] = {
        {"right", EControl::PoleSwingRight, 0, 1, 1.0f},
        {"left", EControl::PoleSwingLeft, 1, 0, -1.0f},
        {"last steered side, right", EControl::PoleSwingSteered, 1, 1, 1.0f},
        {"last steered side, left", EControl::PoleSwingSteered, 0, 0, -1.0f},
    };
    for (case_t const& c : cases) {
        Sink sink;
        game::PlayerStepContext ctx = sink.Context();
        game::PlayerMotion m = Running(5.0f);
        m.last_steer_side_ = c.steer_side;
        game::player_step_block_t block;
        game::control_record_t const swing = Pressing({{c.slot, 1.0f}});
        // The fifth argument holds the controls of the frame before: empty here, so the slot
        // counts as newly pressed.
        game::ApplyPoleSwing(m, m, ctx, swing, {}, {}, block);
        game::ApplyPoleSwing(m, m, ctx, swing, swing, {}, block);  // held: no second swing
        ASSERT_EQ(sink.Pushed(PoleSwing), 1u) << c.name;
        auto const& payload = sink.history.Incoming().back().Payload<PoleSwing>();
        EXPECT_EQ(payload.bytes[16], c.right_flag) << c.name;
        V3 target;
        // The payload is raw bytes, with the target point starting at byte 4 and the side flag in
        // byte 16. A change to that layout has to be followed here. Copying avoids reading floats
        // through a byte pointer.
        std::memcpy(&target, payload.bytes.data() + 4, sizeof target);
        EXPECT_EQ(target.x > 200.0f, c.target_x_sign > 0.0f) << c.name;

        // The posture reads the same side: the arm on the swing's side.
        sink.history.AdvanceFrame(1.05f);
        // The posture reads the swing from the history, which is why the frame had to be advanced
        // after the push.
        game::PostureParams const params = game::BuildPostureParams(m, sink.history, 1.05f);
        EXPECT_EQ(params.pole_plant_right_, c.right_flag) << c.name;
        EXPECT_EQ(params.pole_plant_point_, target) << c.name;
    }
}

TEST(PoleSwing, ASecondSwingWithinHalfASecondIsRefused) {
    Sink sink;
    // Stands in for an earlier swing at 1.0. The advance to 1.2 moves it out of the incoming
    // queue, so Pushed would see only a new one, and 0.2 s is inside the refusal time.
    sink.history.PushEmpty(PoleSwing, 1.0f);
    sink.history.AdvanceFrame(1.2f);
    // Has to precede Context, which passes this time on.
    sink.time = 1.2f;
    game::PlayerStepContext ctx = sink.Context();
    game::PlayerMotion m = Running(5.0f);
    game::player_step_block_t block;
    game::ApplyPoleSwing(m, m, ctx, Pressing({{EControl::PoleSwingRight, 1.0f}}), {}, {}, block);
    EXPECT_EQ(sink.Pushed(PoleSwing), 0u);
}

// --- The tumbling body

game::PlayerState Tumbling(V3 at, V3 velocity_per_step) {
    // The nodes have no stored velocity: it is the difference between position and previous.
    // Setting each `previous` back by the same vector makes the whole body drift without turning.
    game::PlayerState p;
    p.motion_.position_ = at;
    game::PoseUpright(p.posture_, p.motion_);
    game::SeedTumblingBody(p.posture_);
    game::SeedTumblingBody(p.posture_);
    for (game::TumblingNode& n : p.posture_.tumbling_nodes_)
        n.previous = n.position - math::Vec3<double>{velocity_per_step.x, velocity_per_step.y, velocity_per_step.z};
    p.motion_.tumbling_ = 1;
    return p;
}

// The node has been falling 0.04 a step, from 0.05 to 0.01, so the next step would carry it below
// the ground at 0. It must end on the ground with no motion left, sideways or down.
TEST(TumblingBody, ANodeLandingOnFlatGroundStopsSlidingAndDoesNotBounce) {
    Slope const flat(0.0f);
    game::PlayerState p = Tumbling({200, 200, 3}, {0.1f, 0, 0});
    game::TumblingNode& n = p.posture_.tumbling_nodes_[30];
    n.position = {100, 100, 0.01};
    n.previous = {99.9, 100, 0.05};
    game::StepTumblingBody(p, flat.Terrain());
    math::Vec3<double> const d = n.position - n.previous;
    EXPECT_NEAR(n.position.z, 0.0, 1e-9);
    EXPECT_NEAR(d.x, 0.0, 1e-9) << "no sideways motion on flat ground";
    EXPECT_EQ(d.z, 0.0) << "the fall ends at the ground: no bounce, no motion kept into it";
}

// Two nodes at one point give the link no direction and a distance of 0 to divide by, which could
// turn the positions into NaN. The body is 50 m up, so the ground plays no part.
TEST(TumblingBody, ALinkBetweenCoincidentNodesPushesNothing) {
    Slope const flat(0.0f);
    game::PlayerState p = Tumbling({200, 200, 50}, {0, 0, 0});
    // Nodes 28 and 29 carry no other link.
    game::TumblingLink& link = p.posture_.tumbling_links_[0];
    // Takes the place of the first seeded link. The length is stored squared, and equal weights
    // share the correction evenly.
    link = {.a = 28, .b = 29, .rest_length_sq = 1.0, .weight_a = 1.0, .weight_b = 1.0};
    p.posture_.tumbling_nodes_[28] = {{100, 100, 50}, {100, 100, 50}};
    p.posture_.tumbling_nodes_[29] = p.posture_.tumbling_nodes_[28];
    game::StepTumblingBody(p, flat.Terrain());
    EXPECT_TRUE(std::isfinite(p.posture_.tumbling_nodes_[28].position.x));
    EXPECT_EQ(p.posture_.tumbling_nodes_[28].position, p.posture_.tumbling_nodes_[29].position);
    // Apart, the same link pulls them to its length.
    p.posture_.tumbling_nodes_[29].position.x += 0.5;
    // `previous` moves along with the position, so the shift adds no speed of its own.
    p.posture_.tumbling_nodes_[29].previous.x += 0.5;
    game::StepTumblingBody(p, flat.Terrain());
    // From 0.5 m apart, one step brings the nodes to the full rest length, the root of 1.0.
    EXPECT_NEAR(math::length(p.posture_.tumbling_nodes_[29].position - p.posture_.tumbling_nodes_[28].position), 1.0,
                1e-9);
}

TEST(TumblingBody, ATumblingRiderReportsItsSpeedInMetresPerSecond) {
    Slope const flat(0.0f);
    game::PlayerState p = Tumbling({200, 200, 50}, {0.2f, 0, 0});  // 10 m/s
    game::ReadTumblingMotion(p);
    // 0.2 m a step at 50 steps a second, that is a step of 0.02 s, makes 10 m/s.
    EXPECT_NEAR(p.motion_.speed_, 10.0f, 1e-3f);
    EXPECT_NEAR(p.motion_.velocity_dir_.x, 1.0f, 1e-5f);
}

// Sub-steps have a fixed 0.02 s: two of them use 0.04 of the 0.05 s, and the 0.01 left over waits
// in the accumulator for the next frame.
TEST(TumblingBody, AFrameOfFiftyMillisecondsRunsTwoSubSteps) {
    Slope const flat(0.0f);
    Rider r(flat, {200, 200}, {0, 0, 0});
    r.Frame();
    r.m().tumbling_ = 1;
    // Cleared so that time left by the ordinary frame before cannot add to the remainder.
    r.player.time_accumulator_ = 0.0f;
    r.Frame({}, 0.05f);
    EXPECT_NEAR(r.player.time_accumulator_, 0.01f, 1e-6f);
}

}  // namespace
