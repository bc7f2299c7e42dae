// The event pass with the player: restarts, warps, resets, lift rides and when the player steps.

#include "game_src/events/event_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "game_src/session/game_data.h"
#include "game_src/game_update.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info.h"
#include "kestel_src/input_state.h"
#include "session_fixture.h"

namespace {

using enum game::EEvent;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

constexpr float kGround = 7.0f;  // m, the fixture scene's flat ground

game::restart_point_t Point(V2 pos, std::int32_t kind = game::restart_point_t::kAnyTime) {
    return {.position = pos, .heading = {0, 1}, .velocity = {0, 0, 0}, .keep = 0, .kind = kind};
}

// A session on a flat 200 m x 200 m scene at 7 m with one lift from (20, 20) up to (20, 120), the
// update run as the frame driver runs it.
class PlayerPass : public ::testing::Test {
protected:
    PlayerPass() {
        auto scene = std::make_unique<game::EditorScene>(std::vector<game::GameItem>{}, V2{0, 0}, V2{200, 200},
                                                         game::SceneGrids(3, 3), V2{1, 1});
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 3; ++x)
                scene->grids_.heights_(x, y) = kGround;
        immortal().editor_scene_ = std::move(scene);
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        game::ns_sceneinfo_types::LiftInfo lift;
        lift.smooth_curve_ = {{20, 20, 10}, {20, 70, 40}, {20, 120, 70}};
        info->lifts_.push_back(lift);
        immortal().scene_info_ = std::move(info);
    }

    game::immortal_data_t& immortal() { return session_.immortal(); }
    game::EventHistory& history() { return session_.history(); }
    game::SessionState& state() { return session_.state(); }
    game::PlayerState& player() { return immortal().players_[0]; }

    void Update(float t, float dt = 0.1f) { game::RunGameUpdate(session_.context(), scratch_, t, dt, input_); }

    // Only the event pass with the player, over the history advanced to `t`.
    void Pass(float t, float dt = 0.1f) {
        auto const frame = session_.Frame(t, dt);
        game::EventHandler::ProcessEvents_InclPlayer(frame->info, session_.context().immortal_, input_,
                                                     frame->mutator);
    }

    void PushWarp(V2 target, float t, std::optional<V3> velocity = std::nullopt) {
        game::GameEvent warp;
        game::MakeEventWarp(warp, velocity, 0, t, target.x, target.y, 1, 0);
        history().PushEvent(std::move(warp));
    }

    void StartRide(float t) {
        game::GameEvent ride;
        game::MakeEventLiftRide(ride, 0, 0, t, {20, 15, kGround, 0, 1, 0});
        history().PushEvent(std::move(ride));
    }

    // Where the rider was placed: the motion's position (the body's centre comes from the pose and
    // leans a little off it).
    V2 Where() { return {player().motion_.position_.x, player().motion_.position_.y}; }

    test::SessionFixture session_;
    game::update_scratch_t scratch_;
    kestel::input_state input_;
};

// The types of the history's restart, restart-done and warp events, in time order.
std::vector<std::pair<game::EEvent, float>> RestartsAndWarps(game::EventHistory const& h) {
    std::vector<std::pair<game::EEvent, float>> out;
    for (game::EEvent type : {Restart, RestartDone, Warp})
        for (game::GameEvent const& e : h.OfType(type))
            out.emplace_back(e.type, e.time);
    std::sort(out.begin(), out.end(), [](auto const& a, auto const& b) { return a.second < b.second; });
    return out;
}

std::vector<game::EEvent> TypesOf(std::vector<std::pair<game::EEvent, float>> const& events) {
    std::vector<game::EEvent> types;
    for (auto const& e : events)
        types.push_back(e.first);
    return types;
}

TEST_F(PlayerPass, AScriptedRunThroughRestartsAndWarps) {
    // The start-up restart request finds no restart point: nothing moves the player from where a
    // new player record stands, nothing is raised.
    Update(1.0f);
    EXPECT_EQ(Where(), (V2{0, 1}));

    PushWarp({100, 150}, 1.5f);
    Update(2.0f);
    EXPECT_EQ(Where(), (V2{100, 150}));
    EXPECT_NEAR(player().center_.z, kGround + 0.6f, 0.6f) << "the body stands on the ground";

    // Kind-0 points 100 m, 40 m and 10 m behind the player, the nearest the newest.
    state().restart_points_ = {Point({100, 50}), Point({100, 110}), Point({100, 140})};
    history().PushEmpty(Restart, 2.5f);
    Update(3.0f);
    EXPECT_EQ(Where(), (V2{100, 50}));
    ASSERT_GE(state().restart_points_.size(), 1u) << "the last point stays";
    EXPECT_EQ(state().restart_points_[0].position, (V2{100, 50}));
    // Behind it only the rewind point the player's step raised where the warp had put it.
    for (std::size_t k = 1; k < state().restart_points_.size(); ++k)
        EXPECT_EQ(state().restart_points_[k].position, (V2{100, 150}));

    // A second request 0.1 s after the restart is refused.
    PushWarp({150, 150}, 3.02f);
    Update(3.05f);
    history().PushEmpty(Restart, 3.08f);
    Update(3.1f);
    EXPECT_EQ(Where(), (V2{150, 150}));

    // A warp and a restart in one update: the restart first, the warp last.
    PushWarp({30, 40}, 4.0f);
    history().PushEmpty(Restart, 4.0f);
    Update(4.5f);
    EXPECT_EQ(Where(), (V2{30, 40}));
    Update(5.0f);

    EXPECT_EQ(TypesOf(RestartsAndWarps(history())),
              (std::vector<game::EEvent>{Restart, Warp, Restart, RestartDone, Warp, Restart, Warp, Restart,
                                         RestartDone}));
}

TEST_F(PlayerPass, ARestartTakesTheNewestPointFarEnoughOrMarkedAlways) {
    struct case_t {
        char const* name;
        std::vector<game::restart_point_t> points;  // oldest first; the player stands at (100, 150)
        std::optional<V2> placed;
        std::size_t left;
    };
    using game::restart_point_t;
    case_t const cases[] = {
        {"empty list", {}, std::nullopt, 0},
        {"only one, near", {Point({100, 145})}, V2{100, 145}, 1},
        {"newest far", {Point({100, 140}), Point({100, 50})}, V2{100, 50}, 1},
        {"near ones walked past", {Point({100, 20}), Point({100, 50}), Point({100, 140})}, V2{100, 50}, 1},
        {"always, though near", {Point({100, 20}), Point({100, 140}, restart_point_t::kAlways)}, V2{100, 140}, 1},
        {"multiplayer point outside a room", {Point({100, 20}), Point({100, 50}, restart_point_t::kMultiplayerChallenge)},
         V2{100, 20}, 1},
        {"only a multiplayer point", {Point({100, 20}, restart_point_t::kMultiplayerChallenge)}, std::nullopt, 0},
    };
    float t = 1.0f;
    for (auto const& c : cases) {
        PushWarp({100, 150}, t);
        Pass(t + 0.1f);
        state().restart_points_ = c.points;
        history().PushEmpty(Restart, t + 0.5f);
        Pass(t + 0.6f);
        EXPECT_EQ(Where(), c.placed.value_or(V2{100, 150})) << c.name;
        EXPECT_EQ(state().restart_points_.size(), c.left) << c.name;
        Pass(t + 0.7f);
        EXPECT_EQ(history().Newest(RestartDone) && history().Newest(RestartDone)->time > t, c.placed.has_value())
            << c.name;
        t += 10.0f;
    }
}

TEST_F(PlayerPass, ResetsInPlaceScaleTheVelocity) {
    struct case_t {
        char const* name;
        std::function<void(game::EventHistory&, std::uint32_t local_id, float t)> push;
        float factor;
    };
    case_t const cases[] = {
        {"reset in place", [](auto& h, auto, float t) { h.PushEmpty(ResetInPlace, t); }, 0.15f},
        {"challenge step of kind 1",
         [](auto& h, auto, float t) {
             game::GameEvent e;
             game::MakeEventChallengeGateMissed(e, 0, 0, t, 0);
             h.PushEvent(std::move(e));
         },
         0.5f},
        {"challenge step of kind 0",
         [](auto& h, auto, float t) {
             game::GameEvent e;
             game::MakeEventChallengeStep(e, 0, t);
             h.PushEvent(std::move(e));
         },
         1.0f},
        {"bullet hit on this client",
         [](auto& h, std::uint32_t id, float t) {
             game::GameEvent e;
             game::ns_events::client_words_t words;
             words.words[4] = id;
             game::FillEvent<BulletHit>(e, t, game::kNoEventPosition, words);
             h.PushEvent(std::move(e));
         },
         0.5f},
        {"bullet hit on another client",
         [](auto& h, std::uint32_t id, float t) {
             game::GameEvent e;
             game::ns_events::client_words_t words;
             words.words[4] = id + 1;
             game::FillEvent<BulletHit>(e, t, game::kNoEventPosition, words);
             h.PushEvent(std::move(e));
         },
         1.0f},
    };
    std::uint32_t const local_id = session_.globals().game_data_.local_id_;
    float t = 1.0f;
    for (auto const& c : cases) {
        PushWarp({100, 100}, t, V3{0, 4, 0});
        // The menu stays open so that no player step moves the player after the reset.
        history().PushEmpty(MenuOpened, t);
        Pass(t + 0.1f);
        c.push(history(), local_id, t + 0.2f);
        Pass(t + 0.3f);
        // An in-place reset starts from the body's centre, which the pose leans a little off the
        // placement point.
        EXPECT_LT(math::length(Where() - V2{100, 100}), 0.15f) << c.name;
        EXPECT_FLOAT_EQ(player().velocity_.y, 4.0f * c.factor) << c.name;
        t += 10.0f;
    }
}

TEST_F(PlayerPass, AResetInPlaceAfterASwitchRestartKeepsTheWayTheRiderFaces) {
    // A rewind point recorded riding switch: the rider comes back switch and drops the switch on
    // its first sub-step, facing the board's nose.
    game::restart_point_t point = Point({100, 100});
    point.keep = 1;
    state().restart_points_ = {point};
    history().PushEmpty(Restart, 1.0f);
    Update(1.1f);
    ASSERT_NEAR(Where().x, 100.0f, 1.0f) << "the rider came back to the point";
    ASSERT_EQ(player().motion_.riding_switch_, 0);
    V2 const facing = player().heading_;

    history().PushEmpty(ResetInPlace, 1.15f);
    Update(1.2f);
    EXPECT_GT(math::dot(player().heading_, facing), std::cos(5.0f * std::numbers::pi_v<float> / 180.0f));
}

TEST_F(PlayerPass, AnotherClientsPoleSwingNearbyPushesThePlayerAndRaisesASlap) {
    state().multiplayer_ = std::make_unique<game::MultiplayerSession>();
    state().multiplayer_->FindOrAddFrame(7).shown_position = {100, 99, kGround};
    PushWarp({100, 100}, 1.0f);
    history().PushEmpty(MenuOpened, 1.0f);
    Pass(1.1f);
    game::GameEvent swing;
    game::MakeEventPoleSwingAnnounced(swing, 7, 42, 0, 1.2f, {100, 100, kGround}, {100, 100.5f, kGround});
    history().PushEvent(std::move(swing));
    Pass(1.3f);
    EXPECT_FLOAT_EQ(player().velocity_.y, 11.111112f);
    Pass(1.4f);
    auto const* slap = history().NewestPayload<PlayerSlapped>();
    ASSERT_NE(slap, nullptr);
    EXPECT_EQ(slap->swing_id, 42u);
    EXPECT_EQ(slap->sender, 7u);
    EXPECT_EQ(slap->target_client, session_.globals().game_data_.local_id_);
}

TEST(LiftRidePose, RunsFromBoardingToExitWithTheCableRaised) {
    game::ns_events::lift_ride_t ride;
    ride.values = {0, 0, 5, 1, 0, 0};
    std::vector<V3> const curve = {{0, 10, 5}, {0, 20, 5}, {0, 30, 5}};
    game::RestartPosition const exit{.pos_ = {0, 40}, .dir_ = {0, 1}};

    auto const start = game::LiftRidePoseAt(ride, curve, exit, 5, 0.0f);
    EXPECT_EQ(start.position, (V3{0, 0, 5}));
    EXPECT_EQ(start.heading, (V2{1, 0}));
    auto const end = game::LiftRidePoseAt(ride, curve, exit, 5, 2.0f);
    EXPECT_EQ(end.position, (V3{0, 40, 5}));
    EXPECT_EQ(end.heading, (V2{0, 1}));
    // Half way by smoothstep is half way along the path: the middle pole, 10 m up.
    auto const middle = game::LiftRidePoseAt(ride, curve, exit, 5, 0.5f);
    EXPECT_NEAR(middle.position.y, 20.0f, 1e-4f);
    EXPECT_NEAR(middle.position.z, 15.0f, 1e-4f);
    EXPECT_NEAR(math::length(middle.heading), 1.0f, 1e-6f);
    // Opposite headings blend through nothing: the fallback faces +y.
    ride.values[3] = 0;
    ride.values[4] = -1;
    EXPECT_EQ(game::LiftRidePoseAt(ride, curve, exit, 5, 0.5f).heading, (V2{0, 1}));
}

TEST_F(PlayerPass, ALiftRideAdvancesSlowlyAndNotWhileTheMenuIsOpen) {
    StartRide(1.0f);
    Pass(1.0f);
    state().lift_ride_progress_ = 0.0f;
    Pass(2.0f, 0.1f);
    EXPECT_FLOAT_EQ(state().lift_ride_progress_, 0.1f * 0.0625f);
    EXPECT_NEAR(player().center_.x, 20.0f, 1e-3f);

    // A touch that began after the ride started hurries it.
    kestel::touch_t touch;
    touch.age = 500'000'000;  // 0.5 s
    input_.touches_px.push_back(touch);
    Pass(2.1f, 0.1f);
    EXPECT_FLOAT_EQ(state().lift_ride_progress_, 0.1f * 0.0625f + 0.1f);
    input_.touches_px.clear();

    history().PushEmpty(MenuOpened, 2.2f);
    V3 const before = player().center_;
    Pass(2.3f, 0.1f);
    EXPECT_FLOAT_EQ(state().lift_ride_progress_, 0.1f * 0.0625f + 0.1f);
    EXPECT_EQ(player().center_, before);
}

TEST_F(PlayerPass, TheEndOfARidePlacesThePlayerAtTheLiftsExit) {
    StartRide(1.0f);
    Pass(1.1f);
    game::GameEvent ended;
    game::MakeEventLiftRide(ended, 0, 0, 1.5f, {});
    ended.type = LiftRideEnded;
    history().PushEvent(std::move(ended));
    Pass(1.6f, 0.0f);
    // No event spot: 5 m beyond the top station along the last segment, facing back down.
    EXPECT_EQ(Where(), (V2{20, 125}));
    EXPECT_NEAR(player().center_.z, kGround + 0.6f, 0.6f) << "the body stands on the ground";
    EXPECT_EQ(player().heading_, (V2{0, -1}));
}

TEST_F(PlayerPass, ThePlayerStepsOnlyWhenNothingHoldsIt) {
    struct case_t {
        char const* name;
        std::function<void(game::EventHistory&, float t)> push;
        bool steps;
    };
    auto const popup = [](std::uint8_t flags, std::uint8_t kind) {
        return [=](game::EventHistory& h, float t) {
            game::GameEvent e;
            game::MakeEventPopup(e, flags, kind, "", t);
            h.PushEvent(std::move(e));
        };
    };
    case_t const cases[] = {
        {"free", [](auto&, float) {}, true},
        {"modal popup", popup(1, 3), false},
        {"plain popup of kind 0 freezes", popup(0, 0), false},
        {"plain popup of kind 3 steps with cleared controls", popup(0, 3), true},
        {"telescope", [](auto& h, float t) { h.PushEmpty(TelescopeOn, t); }, false},
        {"menu", [](auto& h, float t) { h.PushEmpty(MenuOpened, t); }, false},
    };
    float t = 1.0f;
    for (auto const& c : cases) {
        history().PushEmpty(PopupClosed, t);
        history().PushEmpty(MenuClosed, t);
        history().PushEmpty(TelescopeOff, t);
        PushWarp({100, 100}, t, V3{10, 0, 0});
        Pass(t + 0.1f, 0.0f);
        c.push(history(), t + 0.2f);
        Pass(t + 0.3f, 0.0f);
        Pass(t + 0.4f, 0.5f);
        // Half a second at 10 m/s on flat snow, a little slowed by the snow.
        if (c.steps) {
            EXPECT_GT(player().center_.x, 104.0f) << c.name;
            EXPECT_LE(player().center_.x, 105.0f) << c.name;
        } else {
            EXPECT_FLOAT_EQ(player().motion_.position_.x, 100.0f) << c.name;
        }
        EXPECT_EQ(immortal().control_, game::control_record_t{}) << c.name;
        t += 10.0f;
    }
}

}  // namespace
