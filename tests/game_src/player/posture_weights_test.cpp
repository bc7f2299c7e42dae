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

namespace {

using enum game::EEvent;
constexpr float kNow = 10.0f;
// Long enough for every weight, the slowest (0.005 per 1/80 s) included, to reach its target.
constexpr float kSettle = 3.0f;
constexpr std::uint32_t kLocalId = 7;

// A rider grounded on snow at `speed` m/s (a top speed of 30), or 5 m above it.
game::PlayerMotion Rider(float speed, bool grounded = true, std::uint8_t sport = 1) {
    game::PlayerMotion m;
    m.position_ = {0, 0, grounded ? 0.6f : 5.9f};
    m.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 102);
    m.speed_ = speed;
    m.velocity_dir_ = {0, 1, 0};
    m.sport_ = sport;
    return m;
}

struct world_t {
    game::PlayerMotion m;
    game::control_record_t c;
    game::EventHistory events;
    std::uint32_t id = kLocalId;

    void Hold(int slot, float value) { c.slots[slot] = {.value = value, .activation_time = 1.0f}; }
    // An event of the age given in seconds at kNow.
    template <game::EEvent E, typename Payload>
    void Add(float age, Payload payload) {
        game::GameEvent e;
        game::FillEvent<E>(e, kNow - age, {}, std::move(payload));
        events.PushIncoming(std::move(e));
    }
    void Add(game::EEvent type, float age) { events.PushEmpty(type, kNow - age); }
};

struct case_t {
    std::string name;
    std::function<void(world_t&)> set_up;
    std::vector<std::pair<int, float>> weights;  // index, settled value
};

game::PostureState Settle(world_t& w) {
    w.events.AdvanceFrame(kNow);
    game::PostureState p;
    game::UpdateCharacterPosture(p, w.m, game::PlayerTerrain{}, w.c, w.events, w.id, kSettle, kNow);
    return p;
}

game::ns_events::bytes_t<30, 8> Impulse2(float x, float y) {
    game::ns_events::bytes_t<30, 8> b;
    math::Vec2<float> const v{x, y};
    std::memcpy(b.bytes.data(), &v, sizeof v);
    return b;
}

game::ns_events::bytes_t<35, 4> IdleCue(std::uint32_t index) {
    game::ns_events::bytes_t<35, 4> b;
    std::memcpy(b.bytes.data(), &index, sizeof index);
    return b;
}

TEST(PostureWeights, EachWeightSettlesOnTheTargetOfItsSituation) {
    float const k_push = std::sin(9.0f * 0.05f);
    std::vector<case_t> const cases = {
        {"riding at two thirds of the top speed",
         [](world_t& w) { w.m = Rider(20.0f); },
         {{35, 2.0f / 3.0f}, {50, 0.0f}, {51, 0.0f}, {54, 1.0f}, {37, 0.0f}, {24, 0.0f}, {57, -1.0f},
          {68, -1.0f}, {74, -1.0f}, {2, 0.0f}, {3, 0.0f}, {36, 0.0f}, {38, 0.0f}, {67, 0.0f}}},
        {"the speed tilt rises between 70 and 73 percent of the top speed",
         [](world_t& w) { w.m = Rider(21.45f); },
         {{50, 0.5f}, {51, 0.0f}}},
        {"slow riding", [](world_t& w) { w.m = Rider(6.0f); }, {{51, 0.6f}, {48, 0.0f}}},
        {"steering right remembered", [](world_t& w) { w.m = Rider(10.0f), w.m.last_steer_side_ = 1; },
         {{68, 1.0f}, {74, 1.0f}}},
        {"in the air without trick input", [](world_t& w) { w.m = Rider(10.0f, false); },
         {{24, 1.0f}, {37, 1.0f}, {54, 0.0f}, {57, 0.0f}, {50, 0.0f}}},
        {"a spin grab", [](world_t& w) {
             w.m = Rider(10.0f, false), w.m.spin_rate_ = 0.5f;
             w.Hold(2, 1.0f), w.Hold(14, 0.8f);
         },
         {{17, 0.8f}, {18, 0.4f}, {19, 0.0f}, {24, 0.0f}, {9, 0.5f}, {16, 0.0f}}},
        {"a spin steered with the air pair", [](world_t& w) {
             w.m = Rider(10.0f, false);
             w.Hold(2, 1.0f), w.Hold(28, 0.6f);
         },
         {{16, -0.6f}}},
        {"the air pair does not steer a flip", [](world_t& w) {
             w.m = Rider(10.0f, false);
             w.Hold(2, 1.0f), w.Hold(6, 1.0f), w.Hold(27, 0.6f);
         },
         {{16, 0.0f}}},
        {"a plain grab", [](world_t& w) {
             w.m = Rider(10.0f, false);
             w.Hold(15, 0.9f), w.Hold(16, 0.3f);
         },
         {{20, 0.9f}, {21, 0.3f}, {22, 0.0f}}},
        {"a flip grab", [](world_t& w) {
             w.m = Rider(10.0f, false);
             w.Hold(6, 1.0f), w.Hold(17, 0.7f), w.Hold(18, 0.2f);
         },
         {{22, 0.7f}, {23, 0.2f}, {20, 0.0f}, {40, 1.0f}, {41, 0.0f}}},
        {"spin and roll together", [](world_t& w) {
             w.m = Rider(10.0f, false), w.m.spin_rate_ = 0.9f;
             w.Hold(2, 0.7f), w.Hold(19, 0.5f);
         },
         {{25, 0.5f}, {29, 0.5f}, {26, 0.0f}, {27, 0.0f}, {30, 0.0f}, {9, 0.0f}, {10, 0.0f}, {33, 0.0f}}},
        {"spin and roll together riding switch", [](world_t& w) {
             w.m = Rider(10.0f, false), w.m.riding_switch_ = 1;
             w.Hold(2, 0.7f), w.Hold(19, 0.5f);
         },
         {{0, -1.0f}, {1, 1.0f}, {25, 0.0f}, {27, 0.5f}, {30, 0.5f}, {29, 0.0f}}},
        {"a roll alone", [](world_t& w) {
             w.m = Rider(10.0f, false);
             w.Hold(19, 0.6f);
         },
         {{33, 0.6f}, {34, 0.0f}, {25, 0.0f}}},
        {"a roll alone riding switch", [](world_t& w) {
             w.m = Rider(10.0f, false), w.m.riding_switch_ = 1;
             w.Hold(19, 0.6f);
         },
         {{33, 0.0f}, {34, 0.6f}}},
        {"a roll on the ground is no roll", [](world_t& w) { w.Hold(19, 0.6f), w.m = Rider(10.0f); },
         {{33, 0.0f}, {34, 0.0f}}},
        {"a skier's flip riding switch", [](world_t& w) {
             w.m = Rider(10.0f, false), w.m.riding_switch_ = 1;
             w.Hold(6, 1.0f);
         },
         {{40, 0.0f}, {41, 1.0f}}},
        {"a boarder's flip riding switch", [](world_t& w) {
             w.m = Rider(10.0f, false, 3), w.m.riding_switch_ = 1;
             w.Hold(6, 1.0f);
         },
         {{40, 1.0f}, {41, 0.0f}}},
        {"a nose press", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add(PressOn, 0.5f);
             w.Hold(25, 0.7f), w.Hold(26, 0.4f);
         },
         {{39, 1.0f}, {69, 0.7f}, {70, 0.4f}, {71, 0.0f}}},
        {"a press riding switch swaps nose and tail", [](world_t& w) {
             w.m = Rider(10.0f), w.m.riding_switch_ = 1;
             w.Add(PressOn, 0.5f);
             w.Hold(25, 0.7f), w.Hold(26, 0.4f);
         },
         {{69, 0.4f}, {70, 0.7f}}},
        {"a press that ended", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add(PressOn, 0.5f), w.Add(PressOff, 0.2f);
             w.Hold(25, 0.7f);
         },
         {{39, 0.0f}, {69, 0.0f}}},
        {"a press in the air", [](world_t& w) {
             w.m = Rider(10.0f, false);
             w.Add(PressInAirOn, 0.5f);
             w.Hold(26, 0.6f);
         },
         {{72, 0.6f}, {71, 0.0f}, {70, 0.0f}, {39, 0.0f}}},
        {"a skate push with its flag clear", [&](world_t& w) {
             w.m = Rider(3.0f);
             w.Add<SkatePushOn>(0.05f, game::ns_events::byte_t<36>{0});
         },
         {{42, k_push}, {43, k_push}, {44, 0.0f}, {45, 1.0f}, {57, 1.0f}}},
        {"a skate push with its flag set, at its height", [](world_t& w) {
             w.m = Rider(3.0f);
             w.Add<SkatePushOn>(0.17f, game::ns_events::byte_t<36>{1});
         },
         {{44, 1.0f}, {45, 1.0f}, {57, -1.0f}}},
        {"a skate push long over", [](world_t& w) {
             w.m = Rider(3.0f);
             w.Add<SkatePushOn>(0.5f, game::ns_events::byte_t<36>{0});
         },
         {{42, 0.0f}, {45, 0.0f}, {57, 1.0f}}},
        {"standing with the second idle cue", [](world_t& w) {
             w.m = Rider(0.5f);
             w.Add<StandingIdle>(1.0f, IdleCue(1));
         },
         {{48, 1.0f}, {46, 0.0f}, {47, 1.0f}}},
        {"an idle cue older than three seconds", [](world_t& w) {
             w.m = Rider(0.5f);
             w.Add<StandingIdle>(3.5f, IdleCue(0));
         },
         {{46, 0.0f}, {48, 1.0f}}},
        {"an idle cue while moving", [](world_t& w) {
             w.m = Rider(2.0f);
             w.Add<StandingIdle>(1.0f, IdleCue(0));
         },
         {{46, 0.0f}, {48, 0.0f}}},
        {"braking on snow", [](world_t& w) { w.m = Rider(10.0f), w.Hold(8, 0.9f); }, {{49, 0.9f}}},
        {"braking during a switch turn", [](world_t& w) {
             w.m = Rider(10.0f), w.m.switch_turn_ = 90.0f;
             w.Hold(8, 0.9f);
         },
         {{49, 0.0f}}},
        {"braking in water", [](world_t& w) {
             w.m = Rider(10.0f), w.m.surface_.kind = game::kSurfaceWater;
             w.Hold(8, 0.9f);
         },
         {{49, 0.0f}, {55, 1.0f}, {57, 0.0f}}},
        {"a trick reward and a hard landing", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add<TrickLevel>(0.25f, game::ns_events::trick_level_t{});
             w.Add(HardLanding, 0.5f);
         },
         {{2, 0.75f}, {36, 0.5f}}},
        {"a pole swing and a jump", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add<PoleSwing>(0.25f, game::ns_events::bytes_t<37, 20>{});
             w.Add(Jump, 0.125f);
         },
         {{3, 0.5f}, {13, 0.75f}}},
        {"an impulse half faded", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add<Impulse>(0.45f, Impulse2(0.6f, 0.8f));
         },
         {{38, 0.5f}}},
        {"a strong impulse counts at most one", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add<Impulse>(0.0f, Impulse2(3.0f, 4.0f));
         },
         {{38, 1.0f}}},
        {"our own shot", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add<BulletFired>(0.2f, game::ns_events::bullet_fired_t{.id = kLocalId});
         },
         {{67, 0.3f}}},
        {"someone else's shot", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Add<BulletFired>(0.2f, game::ns_events::bullet_fired_t{.id = kLocalId + 1});
         },
         {{67, 0.0f}}},
        {"turning on the ground", [](world_t& w) { w.m = Rider(10.0f), w.m.turn_rate_ = -0.4f; },
         {{4, -0.4f}, {5, -0.4f}, {6, 0.4f}, {7, 0.0f}, {8, 0.4f}, {14, 0.0f}, {15, 0.0f}}},
        {"a slide turn", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Hold(0, 1.0f), w.Hold(23, 1.0f);
         },
         {{15, 1.0f}, {14, 0.0f}}},
        {"a sharp turn just tapped", [](world_t& w) {
             w.m = Rider(10.0f);
             w.Hold(0, 1.0f);
             w.c.slots[9] = {.value = 1.0f, .activation_time = kNow - 0.1f};
         },
         {{14, 1.0f}, {15, 0.0f}}},
        {"a slide turn held in the air", [](world_t& w) {
             w.m = Rider(10.0f, false);
             w.Hold(0, 1.0f), w.Hold(23, 1.0f);
         },
         {{15, 0.0f}}},
    };
    for (case_t const& k : cases) {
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
    game::PostureState const p = Settle(w);
    std::vector<std::pair<int, std::pair<float, float>>> const rows = {
        {3, {0.3f, 0.3f}},    {4, {0.05f, 0.05f}}, {5, {0.1f, 0.1f}},     {13, {0.4f, 0.2f}},
        {24, {0.005f, 0.2f}}, {44, {0.1f, 0.1f}},  {46, {0.075f, 0.075f}}, {49, {0.3f, 0.3f}},
        {57, {0.1f, 0.1f}},   {67, {1.0f, 0.2f}},  {68, {1.0f, 1.0f}},     {74, {0.3f, 0.3f}},
        {79, {1.0f, 1.0f}},   {72, {0.13f, 0.13f}},
    };
    for (auto const& [k, rates] : rows) {
        EXPECT_FLOAT_EQ(p.weights_[k].up_rate_, rates.first) << k;
        EXPECT_FLOAT_EQ(p.weights_[k].down_rate_, rates.second) << k;
    }
}

TEST(PostureWeights, NoTrickRisesSlowlyAndFallsFast) {
    world_t w;
    w.m = Rider(10.0f, false);
    w.events.AdvanceFrame(kNow);
    game::PostureState p;
    game::UpdateCharacterPosture(p, w.m, game::PlayerTerrain{}, w.c, w.events, kLocalId, 1.0f / 60.0f, kNow);
    EXPECT_NEAR(p.weights_[24].value_, 0.005f * 80.0f / 60.0f, 1e-6f);
    p.weights_[24].value_ = 1.0f;
    w.Hold(2, 1.0f);
    game::UpdateCharacterPosture(p, w.m, game::PlayerTerrain{}, w.c, w.events, kLocalId, 1.0f / 60.0f, kNow);
    EXPECT_NEAR(p.weights_[24].value_, 1.0f - 0.2f * 80.0f / 60.0f, 1e-6f);
}

TEST(PostureWeights, TheWaggleReachesTheSolversFading) {
    world_t w;
    w.m = Rider(10.0f);
    w.Add<Impulse>(0.45f, Impulse2(3.0f, 4.0f));
    w.events.AdvanceFrame(kNow);
    game::PostureParams const params = game::BuildPostureParams(w.m, w.events, kNow);
    EXPECT_NEAR(params.waggle_.x, 0.3f, 1e-5f);
    EXPECT_NEAR(params.waggle_.y, 0.4f, 1e-5f);
}

}  // namespace
