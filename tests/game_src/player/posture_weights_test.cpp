// The posture's smoothed weights: the target each one eases toward from the motion, the control
// slots and the recent events.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "game_src/player/posture_weights.h"

namespace {

using enum game::EEvent;
namespace pw = game::posture_weight;
using game::EControl;
constexpr float kNow = 10.0f;
// Long enough for every weight, the slowest (0.005 per 1/80 s) included, to reach its target.
constexpr float kSettle = 3.0f;
constexpr std::uint32_t kLocalId = 7;

// A rider grounded on snow at `speed` m/s (a top speed of 30), or 5 m above it.
game::PlayerMotion Rider(float speed, bool grounded = true, std::uint8_t sport = 1) {
    game::PlayerMotion m;
    // The surface below stays the same for both heights, so a rider in the air still has terrain
    // as its surface and differs by its distance from it.
    m.position_ = {0, 0, grounded ? 0.6f : 5.9f};
    m.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 102);
    m.speed_ = speed;
    m.velocity_dir_ = {0, 1, 0};
    m.sport_ = sport;
    return m;
}

// This is all that a case can change before the weights are worked out. A case that assigns m
// replaces the whole motion, so it must set single fields of m afterwards.
struct world_t {
    game::PlayerMotion m;
    game::control_record_t c;
    game::EventHistory events;
    std::uint32_t id = kLocalId;

    // A press at 1.0 s is nine seconds old at kNow, so a slot held this way is long past being a
    // tap. The sharp turn case needs a fresh press and fills its slot by hand.
    void Hold(game::EControl slot, float value) { c[slot] = {.value = value, .activation_time = 1.0f}; }
    // An event of the age given in seconds at kNow.
    template <game::EEvent E, typename Payload>
    void Add(float age, Payload payload) {
        game::GameEvent e;
        game::FillEvent<E>(e, kNow - age, {}, std::move(payload));
        // The event waits as incoming until the history is advanced, so it has to be added before
        // Settle runs.
        events.PushIncoming(std::move(e));
    }
    // This overload is for events without a payload, such as a jump or the start of a press.
    void Add(game::EEvent type, float age) { events.PushEmpty(type, kNow - age); }
};

struct case_t {
    std::string name;
    std::function<void(world_t&)> set_up;
    // A case lists just the weights that matter to it; the others are not checked.
    std::vector<std::pair<int, float>> weights;  // index, settled value
};

game::PostureState Settle(world_t& w) {
    // The history moves on to kNow once the case has added its events, which brings them out of
    // the incoming list before the weights look for them.
    w.events.AdvanceFrame(kNow);
    game::PostureState p;
    // One update of 3 s is 240 steps of 1/80 s. The slowest rate of 0.005 could move a weight by
    // 1.2 in that time, enough for the whole way from 0 to 1.
    game::UpdateCharacterPosture(p, w.m, game::PlayerTerrain{}, w.c, w.events, w.id, kSettle, kNow);
    return p;
}

game::ns_events::bytes_t<30, 8> Impulse2(float x, float y) {
    game::ns_events::bytes_t<30, 8> b;
    math::Vec2<float> const v{x, y};
    // The payload is raw bytes, so the vector is copied in bytewise. Its two floats fill the 8
    // bytes exactly; a larger vector type would write past the buffer.
    std::memcpy(b.bytes.data(), &v, sizeof v);
    return b;
}

game::ns_events::bytes_t<35, 4> IdleCue(std::uint32_t index) {
    game::ns_events::bytes_t<35, 4> b;
    // The index takes up all 4 bytes of the payload. It counts from 0, so 1 stands for the second
    // cue.
    std::memcpy(b.bytes.data(), &index, sizeof index);
    return b;
}

TEST(PostureWeights, EachWeightSettlesOnTheTargetOfItsSituation) {
    // The push follows sin(9 * age): at an age of 0.05 s that is sin(0.45), about 0.435.
    float const k_push = std::sin(9.0f * 0.05f);
    // With a top speed of 30, 20 m/s gives 2/3 for the velocity, and 21.45 m/s is 71.5 percent,
    // halfway between 70 and 73, which gives a tilt of 0.5.
    std::vector<case_t> const cases = {
        {"riding at two thirds of the top speed",
         [](world_t& w) { w.m = Rider(20.0f); },
         {{pw::kVelocity, 2.0f / 3.0f},
          {pw::kVelocityTilt, 0.0f},
          {pw::kLowSpeed, 0.0f},
          {pw::kGrounded, 1.0f},
          {pw::kFlying, 0.0f},
          {pw::kNoTrick, 0.0f},
          {pw::kStakingSide, -1.0f},
          {pw::kSteerSideFast, -1.0f},
          {pw::kSteerSide, -1.0f},
          {pw::kSpeedBonus, 0.0f},
          {pw::kPolePlant, 0.0f},
          {pw::kPenaltyLanding, 0.0f},
          {pw::kWaggling, 0.0f},
          {pw::kFireWeapon, 0.0f}}},
        {"the speed tilt rises between 70 and 73 percent of the top speed",
         [](world_t& w) { w.m = Rider(21.45f); },
         {{pw::kVelocityTilt, 0.5f}, {pw::kLowSpeed, 0.0f}}},
        {"slow riding",
         [](world_t& w) { w.m = Rider(6.0f); },
         {{pw::kLowSpeed, 0.6f}, {pw::kStanding, 0.0f}}},
        {"steering right remembered",
         [](world_t& w) { w.m = Rider(10.0f), w.m.last_steer_side_ = 1; },
         {{pw::kSteerSideFast, 1.0f}, {pw::kSteerSide, 1.0f}}},
        {"in the air without trick input",
         [](world_t& w) { w.m = Rider(10.0f, false); },
         {{pw::kNoTrick, 1.0f},
          {pw::kFlying, 1.0f},
          {pw::kGrounded, 0.0f},
          {pw::kStakingSide, 0.0f},
          {pw::kVelocityTilt, 0.0f}}},
        {"a spin grab",
         [](world_t& w) {
             // The forward trick weight is the grab scaled by the spin rate, 0.8 * 0.5 = 0.4,
             // while kSpinTrick follows the grab alone with 0.8.
             w.m = Rider(10.0f, false), w.m.spin_rate_ = 0.5f;
             w.Hold(EControl::SpinRight, 1.0f), w.Hold(EControl::SpinGrab, 0.8f);
         },
         {{pw::kSpinTrick, 0.8f},
          {pw::kSpinTrickFrw, 0.4f},
          {pw::kSpinTrickBkw, 0.0f},
          {pw::kNoTrick, 0.0f},
          {pw::kSpinSigned, 0.5f},
          {pw::kAirSteer, 0.0f}}},
        {"a spin steered with the air pair",
         [](world_t& w) {
             w.m = Rider(10.0f, false);
             // Steering right comes out negative, so the sign of this weight is the reverse of the
             // side.
             w.Hold(EControl::SpinRight, 1.0f), w.Hold(EControl::AirSteerRight, 0.6f);
         },
         {{pw::kAirSteer, -0.6f}}},
        {"the air pair does not steer a flip",
         [](world_t& w) {
             w.m = Rider(10.0f, false);
             // The spin is held just as in the case before and the flip is added to it, so it is
             // the flip that brings the air steering to zero.
             w.Hold(EControl::SpinRight, 1.0f), w.Hold(EControl::Frontflip, 1.0f),
                 w.Hold(EControl::AirSteerLeft, 0.6f);
         },
         {{pw::kAirSteer, 0.0f}}},
        {"a plain grab",
         [](world_t& w) {
             w.m = Rider(10.0f, false);
             // No rotation is held, so the two grab slots go straight to the plain air tricks with
             // their own values.
             w.Hold(EControl::GrabIn, 0.9f), w.Hold(EControl::GrabOut, 0.3f);
         },
         {{pw::kAirTrickIn, 0.9f}, {pw::kAirTrickOut, 0.3f}, {pw::kFrontflipTrick, 0.0f}}},
        {"a flip grab",
         [](world_t& w) {
             w.m = Rider(10.0f, false);
             // The flip grabs go to the flip tricks and leave the plain ones at zero. The backflip
             // grab counts with its 0.2 although the flip that is held is a frontflip.
             w.Hold(EControl::Frontflip, 1.0f), w.Hold(EControl::FrontflipGrab, 0.7f),
                 w.Hold(EControl::BackflipGrab, 0.2f);
         },
         {{pw::kFrontflipTrick, 0.7f},
          {pw::kBackflipTrick, 0.2f},
          {pw::kAirTrickIn, 0.0f},
          {pw::kFrontflip, 1.0f},
          {pw::kBackflip, 0.0f}}},
        {"spin and roll together",
         [](world_t& w) {
             w.m = Rider(10.0f, false), w.m.spin_rate_ = 0.9f;
             // The combined weight is 0.5, the roll's value and the smaller of the two, not the
             // product of 0.35. The separate spin and roll weights drop to zero, even with a spin
             // rate of 0.9, so that the move is not counted twice.
             w.Hold(EControl::SpinRight, 0.7f), w.Hold(EControl::RollLeft, 0.5f);
         },
         {{pw::kRodeoLeftFrw, 0.5f},
          {pw::kBoardRodeoLeftFrw, 0.5f},
          {pw::kRodeoLeftBkw, 0.0f},
          {pw::kRodeoRightFrw, 0.0f},
          {pw::kBoardRodeoLeftBkw, 0.0f},
          {pw::kSpinSigned, 0.0f},
          {pw::kSpin, 0.0f},
          {pw::kRollLeft, 0.0f}}},
        {"spin and roll together riding switch",
         [](world_t& w) {
             w.m = Rider(10.0f, false), w.m.riding_switch_ = 1;
             // The same controls as before give other weights when riding switch: the body's rodeo
             // changes from left to right, while the board's stays left and changes from forward
             // to backward.
             w.Hold(EControl::SpinRight, 0.7f), w.Hold(EControl::RollLeft, 0.5f);
         },
         {{pw::kDirectionSign, -1.0f},
          {pw::kSwitch, 1.0f},
          {pw::kRodeoLeftFrw, 0.0f},
          {pw::kRodeoRightFrw, 0.5f},
          {pw::kBoardRodeoLeftBkw, 0.5f},
          {pw::kBoardRodeoLeftFrw, 0.0f}}},
        {"a roll alone",
         [](world_t& w) {
             w.m = Rider(10.0f, false);
             w.Hold(EControl::RollLeft, 0.6f);
         },
         {{pw::kRollLeft, 0.6f}, {pw::kRollRight, 0.0f}, {pw::kRodeoLeftFrw, 0.0f}}},
        {"a roll alone riding switch",
         [](world_t& w) {
             w.m = Rider(10.0f, false), w.m.riding_switch_ = 1;
             // Riding switch mirrors the side: the roll to the left ends up in the right weight
             // with its full 0.6.
             w.Hold(EControl::RollLeft, 0.6f);
         },
         {{pw::kRollLeft, 0.0f}, {pw::kRollRight, 0.6f}}},
        {"a roll on the ground is no roll",
         [](world_t& w) { w.Hold(EControl::RollLeft, 0.6f), w.m = Rider(10.0f); },
         {{pw::kRollLeft, 0.0f}, {pw::kRollRight, 0.0f}}},
        {"a skier's flip riding switch",
         [](world_t& w) {
             // Rider makes a skier unless told otherwise. For a skier riding switch, front and
             // back change places, so the frontflip held here shows as a backflip.
             w.m = Rider(10.0f, false), w.m.riding_switch_ = 1;
             w.Hold(EControl::Frontflip, 1.0f);
         },
         {{pw::kFrontflip, 0.0f}, {pw::kBackflip, 1.0f}}},
        {"a boarder's flip riding switch",
         [](world_t& w) {
             // Sport 3 is the boarder, whose flips keep their direction when riding switch. This
             // and the case before differ in the sport alone.
             w.m = Rider(10.0f, false, 3), w.m.riding_switch_ = 1;
             w.Hold(EControl::Frontflip, 1.0f);
         },
         {{pw::kFrontflip, 1.0f}, {pw::kBackflip, 0.0f}}},
        {"a nose press",
         [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add(PressOn, 0.5f);
             // Both press slots are held, and each keeps its own value as long as the press is on.
             w.Hold(EControl::NosePress, 0.7f), w.Hold(EControl::TailPress, 0.4f);
         },
         {{pw::kPress, 1.0f}, {pw::kNosePress, 0.7f}, {pw::kTailPress, 0.4f}, {pw::kNosePressFlying, 0.0f}}},
        {"a press riding switch swaps nose and tail",
         [](world_t& w) {
             w.m = Rider(10.0f), w.m.riding_switch_ = 1;
             w.Add(PressOn, 0.5f);
             w.Hold(EControl::NosePress, 0.7f), w.Hold(EControl::TailPress, 0.4f);
         },
         {{pw::kNosePress, 0.4f}, {pw::kTailPress, 0.7f}}},
        {"a press that ended",
         [](world_t& w) {
             w.m = Rider(10.0f);
             // The end is added after the start and is the younger of the two, so the press counts
             // as over although the nose slot is still held.
             w.Add(PressOn, 0.5f), w.Add(PressOff, 0.2f);
             w.Hold(EControl::NosePress, 0.7f);
         },
         {{pw::kPress, 0.0f}, {pw::kNosePress, 0.0f}}},
        {"a press in the air",
         [](world_t& w) {
             w.m = Rider(10.0f, false);
             // A press in the air has its own event and its own weights; the weights of a press on
             // the ground stay at zero.
             w.Add(PressInAirOn, 0.5f);
             w.Hold(EControl::TailPress, 0.6f);
         },
         {{pw::kTailPressFlying, 0.6f},
          {pw::kNosePressFlying, 0.0f},
          {pw::kTailPress, 0.0f},
          {pw::kPress, 0.0f}}},
        {"a skate push with its flag clear",
         [&](world_t& w) {
             w.m = Rider(3.0f);
             // The flag decides the side and the pole: clear gives side 1 and no pole, set gives
             // side -1 and the pole in the next case.
             w.Add<SkatePushOn>(0.05f, game::ns_events::byte_t<36>{0});
         },
         {{pw::kStakingCurve, k_push},
          {pw::kStaking, k_push},
          {pw::kStakingPole, 0.0f},
          {pw::kStakingActive, 1.0f},
          {pw::kStakingSide, 1.0f}}},
        {"a skate push with its flag set, at its height",
         [](world_t& w) {
             w.m = Rider(3.0f);
             w.Add<SkatePushOn>(0.17f, game::ns_events::byte_t<36>{1});
         },
         {{pw::kStakingPole, 1.0f}, {pw::kStakingActive, 1.0f}, {pw::kStakingSide, -1.0f}}},
        {"a skate push long over",
         [](world_t& w) {
             w.m = Rider(3.0f);
             // At 0.5 s the sine itself would be about -0.98, so the zeros show that the push ends
             // and does not swing on below zero. The side is kept at 1 after the push is over.
             w.Add<SkatePushOn>(0.5f, game::ns_events::byte_t<36>{0});
         },
         {{pw::kStakingCurve, 0.0f}, {pw::kStakingActive, 0.0f}, {pw::kStakingSide, 1.0f}}},
        {"standing with the second idle cue",
         [](world_t& w) {
             w.m = Rider(0.5f);
             // A cue of 1 s is young enough to play, and its index picks which one of the standing
             // animations gets the weight.
             w.Add<StandingIdle>(1.0f, IdleCue(1));
         },
         {{pw::kStanding, 1.0f}, {pw::kStandingAnimation0, 0.0f}, {pw::kStandingAnimation1, 1.0f}}},
        {"an idle cue older than three seconds",
         [](world_t& w) {
             w.m = Rider(0.5f);
             // An old cue ends the animation but not the standing, which comes from the low speed.
             w.Add<StandingIdle>(3.5f, IdleCue(0));
         },
         {{pw::kStandingAnimation0, 0.0f}, {pw::kStanding, 1.0f}}},
        {"an idle cue while moving",
         [](world_t& w) {
             // At 2 m/s the rider no longer counts as standing, and that alone stops a cue that is
             // still fresh.
             w.m = Rider(2.0f);
             w.Add<StandingIdle>(1.0f, IdleCue(0));
         },
         {{pw::kStandingAnimation0, 0.0f}, {pw::kStanding, 0.0f}}},
        {"braking on snow",
         [](world_t& w) { w.m = Rider(10.0f), w.Hold(EControl::Brake, 0.9f); },
         {{pw::kBraking, 0.9f}}},
        {"braking during a switch turn",
         [](world_t& w) {
             // While a switch turn is under way the brake is held but has no effect on the
             // posture.
             w.m = Rider(10.0f), w.m.switch_turn_ = 90.0f;
             w.Hold(EControl::Brake, 0.9f);
         },
         {{pw::kBraking, 0.0f}}},
        {"braking in water",
         [](world_t& w) {
             // The kind is changed after Rider has made a terrain contact, and the height stays
             // the same, so the water alone explains the missing braking weight.
             w.m = Rider(10.0f), w.m.surface_.kind = game::kSurfaceWater;
             w.Hold(EControl::Brake, 0.9f);
         },
         {{pw::kBraking, 0.0f}, {pw::kWater, 1.0f}, {pw::kStakingSide, 0.0f}}},
        {"a trick reward and a hard landing",
         [](world_t& w) {
             w.m = Rider(10.0f);
             // Both weights here match 1 minus the age in seconds: 0.25 s leaves 0.75 and the
             // landing's 0.5 s leaves 0.5.
             w.Add<TrickLevel>(0.25f, game::ns_events::trick_level_t{});
             w.Add(HardLanding, 0.5f);
         },
         {{pw::kSpeedBonus, 0.75f}, {pw::kPenaltyLanding, 0.5f}}},
        {"a pole swing and a jump",
         [](world_t& w) {
             w.m = Rider(10.0f);
             // These two fade twice as fast as the trick reward, matching 1 minus twice the age:
             // 0.25 s leaves 0.5 and 0.125 s leaves 0.75.
             w.Add<PoleSwing>(0.25f, game::ns_events::bytes_t<37, 20>{});
             w.Add(Jump, 0.125f);
         },
         {{pw::kPolePlant, 0.5f}, {pw::kJumping, 0.75f}}},
        {"an impulse half faded",
         [](world_t& w) {
             w.m = Rider(10.0f);
             // The vector (0.6, 0.8) has length 1, so the weight of 0.5 is the fading alone,
             // halfway at 0.45 s.
             w.Add<Impulse>(0.45f, Impulse2(0.6f, 0.8f));
         },
         {{pw::kWaggling, 0.5f}}},
        {"a strong impulse counts at most one",
         [](world_t& w) {
             w.m = Rider(10.0f);
             // The length is 5 and the age is zero, so nothing has faded and the limit of 1 is
             // what shows.
             w.Add<Impulse>(0.0f, Impulse2(3.0f, 4.0f));
         },
         {{pw::kWaggling, 1.0f}}},
        {"our own shot",
         [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add<BulletFired>(0.2f, game::ns_events::bullet_fired_t{.id = kLocalId});
         },
         {{pw::kFireWeapon, 0.3f}}},
        {"someone else's shot",
         [](world_t& w) {
             w.m = Rider(10.0f);
             // The event is the same as in the case before except for the id, which is not the one
             // passed to the update, so the shot must not move our rider's weapon.
             w.Add<BulletFired>(0.2f, game::ns_events::bullet_fired_t{.id = kLocalId + 1});
         },
         {{pw::kFireWeapon, 0.0f}}},
        {"turning on the ground",
         [](world_t& w) { w.m = Rider(10.0f), w.m.turn_rate_ = -0.4f; },
         {{pw::kTurnSlow, -0.4f},
          {pw::kLeaning, -0.4f},
          {pw::kTurnAmount, 0.4f},
          {pw::kTurnFrw, 0.0f},
          {pw::kTurnBkw, 0.4f},
          {pw::kSharpTurn, 0.0f},
          {pw::kSlideTurn, 0.0f}}},
        {"a slide turn",
         [](world_t& w) {
             w.m = Rider(10.0f);
             w.Hold(EControl::SteerRight, 1.0f), w.Hold(EControl::SlideTurn, 1.0f);
         },
         {{pw::kSlideTurn, 1.0f}, {pw::kSharpTurn, 0.0f}}},
        {"a sharp turn just tapped",
         [](world_t& w) {
             w.m = Rider(10.0f);
             w.Hold(EControl::SteerRight, 1.0f);
             // The press is 0.1 s old. Hold would make it nine seconds old, which would not be a
             // tap.
             w.c[EControl::SharpTurn] = {.value = 1.0f, .activation_time = kNow - 0.1f};
         },
         {{pw::kSharpTurn, 1.0f}, {pw::kSlideTurn, 0.0f}}},
        {"a slide turn held in the air",
         [](world_t& w) {
             w.m = Rider(10.0f, false);
             // The controls are those of the slide turn on the ground, so the height alone takes
             // the weight away.
             w.Hold(EControl::SteerRight, 1.0f), w.Hold(EControl::SlideTurn, 1.0f);
         },
         {{pw::kSlideTurn, 0.0f}}},
    };
    for (case_t const& k : cases) {
        // Every case gets a new world, and Settle starts from a new posture, so no event or weight
        // carries over to the next one.
        world_t w;
        k.set_up(w);
        game::PostureState const p = Settle(w);
        for (auto const& [index, value] : k.weights)
            EXPECT_NEAR(p.weights_[index].value_, value, 1e-4f) << k.name << ", weight " << index;
    }
}

TEST(PostureWeights, EveryWeightGetsTheRatesOfItsRow) {
    world_t w;
    w.m = Rider(10.0f);
    // The rates are read after an update, since it is the update that is tested for setting them.
    game::PostureState const p = Settle(w);
    // The first number is the rate for rising, the second for falling, both per 1/80 s. The rows
    // where the two differ, such as kJumping and kNoTrick, would show them being swapped.
    std::vector<std::pair<int, std::pair<float, float>>> const rows = {
        {pw::kPolePlant, {0.3f, 0.3f}},
        {pw::kTurnSlow, {0.05f, 0.05f}},
        {pw::kLeaning, {0.1f, 0.1f}},
        {pw::kJumping, {0.4f, 0.2f}},
        {pw::kNoTrick, {0.005f, 0.2f}},
        {pw::kStakingPole, {0.1f, 0.1f}},
        {pw::kStandingAnimation0, {0.075f, 0.075f}},
        {pw::kBraking, {0.3f, 0.3f}},
        {pw::kStakingSide, {0.1f, 0.1f}},
        {pw::kFireWeapon, {1.0f, 0.2f}},
        {pw::kSteerSideFast, {1.0f, 1.0f}},
        {pw::kSteerSide, {0.3f, 0.3f}},
        {pw::kSway4, {1.0f, 1.0f}},
        {pw::kTailPressFlying, {0.13f, 0.13f}},
    };
    for (auto const& [k, rates] : rows) {
        EXPECT_FLOAT_EQ(p.weights_[k].up_rate_, rates.first) << k;
        EXPECT_FLOAT_EQ(p.weights_[k].down_rate_, rates.second) << k;
    }
}

TEST(PostureWeights, NoTrickRisesSlowlyAndFallsFast) {
    world_t w;
    w.m = Rider(10.0f, false);
    // The history is advanced once and both updates use the same kNow, so what moves the weight is
    // the frame length passed to them.
    w.events.AdvanceFrame(kNow);
    game::PostureState p;
    game::UpdateCharacterPosture(p, w.m, game::PlayerTerrain{}, w.c, w.events, kLocalId, 1.0f / 60.0f, kNow);
    // A frame of 1/60 s is 80/60 = 1.33 steps, so the weight rises by 0.005 * 1.33 = 0.0067.
    EXPECT_NEAR(p.weights_[pw::kNoTrick].value_, 0.005f * 80.0f / 60.0f, 1e-6f);
    // The weight is set to the top by hand, as rising there would take 150 such frames.
    p.weights_[pw::kNoTrick].value_ = 1.0f;
    w.Hold(EControl::SpinRight, 1.0f);
    game::UpdateCharacterPosture(p, w.m, game::PlayerTerrain{}, w.c, w.events, kLocalId, 1.0f / 60.0f, kNow);
    // The spin held now counts as trick input, so the target is 0 and the faster rate applies: 0.2
    // * 1.33 = 0.267 off, which leaves 0.733.
    EXPECT_NEAR(p.weights_[pw::kNoTrick].value_, 1.0f - 0.2f * 80.0f / 60.0f, 1e-6f);
}

TEST(PostureWeights, TheWaggleReachesTheSolversFading) {
    world_t w;
    w.m = Rider(10.0f);
    w.Add<Impulse>(0.45f, Impulse2(3.0f, 4.0f));
    w.events.AdvanceFrame(kNow);
    game::PostureParams const params = game::BuildPostureParams(w.m, w.events, kNow);
    // The impulse of length 5 is first cut to length 1, which gives (0.6, 0.8), and then halved by
    // its age of 0.45 s. The direction is kept, unlike in the weight, which holds just the
    // strength.
    EXPECT_NEAR(params.waggle_.x, 0.3f, 1e-5f);
    EXPECT_NEAR(params.waggle_.y, 0.4f, 1e-5f);
}

}  // namespace
