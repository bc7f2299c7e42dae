/*
 * Boards, rides and leaves lifts on a small hand-built mountain and checks the events, ride
 * counts, saved values and texts that come of it. LiftSession sets the scene; its Update and TapAt
 * run the lift ride handler for one moment and return the events raised, while other checks put a
 * lookup function straight to a frame. The last two tests instead add handlers to the session's
 * own list and step the whole game update, so the rider is moved and the texts are dropped by the
 * game itself. Within a session the times handed in only rise.
 */
#include "game_src/general_handlers/lift_ride_handler.h"

#include <gtest/gtest.h>

#include "game_src/saves/saved_game_holder.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_src/camera/camera_update.h"
#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/game_update.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/general_handlers/playbuttons/handler_play_buttons.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/handler_fixture.h"
#include "game_src/session/session_state.h"
#include "game_src/player/player_state.h"
#include "kestel_src/input_state.h"

namespace {

using game::EEvent;
using kestel::einput_phase;
using LiftInfo = game::ns_sceneinfo_types::LiftInfo;

// Builds a straight lift whose top lies 100 m further along +y and 40 m higher than its bottom,
// with the midpoint as the third curve point. A bottom at {0, 20, 0} gives a top at {0, 120, 40}.
// The name is the key of the ride counts; the text, such as "Alpha Lift", is what the player
// reads.
LiftInfo Lift(std::string name, math::Vec3<float> bottom, std::int32_t required = 0) {
    LiftInfo lift;
    math::Vec3<float> const top = bottom + math::Vec3<float>{0.0f, 100.0f, 40.0f};
    lift.linear_curve_ = {bottom, bottom + (top - bottom) * 0.5f, top};
    lift.smooth_curve_ = lift.linear_curve_;
    lift.required_skipasses_ = required;
    lift.name_ = name;
    lift.text_ = name + " Lift";
    return lift;
}

// A player 10 m in front of the default camera (at the origin, looking along +y) on "testberg", the
// first mountain, with the menu closed since t = 0. The lift "Alpha" starts 10 m further ahead, so
// its bottom station is in the middle of the screen.
class LiftSession : public test::HandlerFixture<game::LiftRideHandler> {
public:
    explicit LiftSession(std::vector<LiftInfo> lifts = {Lift("Alpha", {0.0f, 20.0f, 0.0f})}) {
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        info->lifts_ = std::move(lifts);
        session().immortal().scene_info_ = std::move(info);
        session().context().immortal_.SetCurrentScene("testberg");
        session().immortal().players_[0].center_ = {0.0f, 10.0f, 0.0f};
        session().context().game_data_.screen_size_ = {400, 640};
        session().context().preferences_.SetInt("is_sport_selected", 1);
        session().history().PushEmpty(EEvent::MenuClosed, 0.0f);
    }

    // For runs of the whole update: the first update's restart puts the player back where it stands.
    void KeepPlayerAtStart() {
        session().state().restart_points_.push_back(
            {.position = {0.0f, 10.0f}, .heading = {0.0f, 1.0f}, .kind = game::restart_point_t::kAlways});
    }
    std::string Where() {
        math::Vec3<float> const c = session().immortal().players_[0].center_;
        return "player at " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z);
    }

    // Fills in the primary touch only and leaves touches_rel empty. Positions are fractions of the
    // screen, so {0.5, 0.5} is its middle.
    std::vector<game::GameEvent> TapAt(float t, math::Vec2<float> at, einput_phase phase = einput_phase::began) {
        kestel::input_state input;
        input.primary_touch_rel.pos = at;
        input.primary_phase = phase;
        return Update(t, input);
    }
    // Looks the lift up on a fresh frame without running the handler, so asking starts no ride.
    std::optional<std::size_t> Nearest() {
        auto frame = session().Frame(0.01f);
        return game::FindNearestPointToPlayer(frame->info);
    }
    // The live counts in the saved game for the current mountain, by lift name. Writing through
    // the reference before a tap gives a test its ride history. The current scene and the scene
    // info must be set first, as both are dereferenced here.
    std::map<std::string, std::uint32_t>& Rides() {
        auto& d = session().immortal();
        return session()
            .context()
            .saved_game_._GetSceneAchivements_Mutable(*d.current_scene_, *d.scene_info_)
            .liftname_to_num_rides_;
    }
    game::SavedGameHolder& Saved() { return session().context().saved_game_; }
};

using test::OfType;

// The tap lands 0.02 to the side of the screen's middle and 0.05 below it, so a near miss of the
// station still boards. The event carries the count from before the ride, 0, while the saved count
// is already 1.
TEST(LiftRideHandler, ATapOnTheBottomStationStartsTheRideAndAnnouncesTheFirstRide) {
    LiftSession s;
    auto const events = s.TapAt(1.0f, {0.52f, 0.55f});
    auto const rides = OfType(events, EEvent::LiftRideStarted);
    ASSERT_EQ(rides.size(), 1u);
    auto const& ride = rides.front().Payload<EEvent::LiftRideStarted>();
    EXPECT_EQ(ride.lift_id, 0u);
    EXPECT_EQ(ride.value, 0u);  // the count before this ride
    EXPECT_EQ(ride.values, (std::array<float, 6>{0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(s.Handled());
    EXPECT_EQ(s.Rides().at("Alpha"), 1u);
    // The saved game holds the ride; a first ride is an important change.
    EXPECT_EQ(s.Saved().Strings().at("scene_achievements.testberg.liftname_to_num_rides_.alpha"), "1");
    // As a value the lift's name keeps its capital, while in the key above it is in lower case.
    EXPECT_EQ(s.Saved().Strings().at("scene_achievements.testberg.last_challenge_or_lift_"), "Alpha");
    EXPECT_EQ(s.Saved().ImportantChanges(), 1u);
    EXPECT_EQ(s.Texts(), (std::vector<std::u32string>{U"First ride on Alpha Lift",
                                                      U"You can now fast travel to this lift from the map"}));
}

// One session takes all four taps, so the last one, which does start a ride, shows that the
// earlier ones were turned down for their own reason: too far away, a finger already held down, a
// control in use.
TEST(LiftRideHandler, TapsAwayFromTheStationAfterAStickOrOnHandledInputStartNothing) {
    LiftSession s;
    EXPECT_TRUE(OfType(s.TapAt(1.0f, {0.72f, 0.5f}), EEvent::LiftRideStarted).empty());  // 0.22 away
    EXPECT_TRUE(OfType(s.TapAt(1.5f, {0.5f, 0.5f}, einput_phase::held), EEvent::LiftRideStarted).empty());
    s.session().immortal().control_[game::EControl::SpinLeft].value = 0.5f;
    EXPECT_TRUE(OfType(s.TapAt(2.0f, {0.5f, 0.5f}), EEvent::LiftRideStarted).empty());
    // Back to zero, or the last tap would be refused like the one before it.
    s.session().immortal().control_[game::EControl::SpinLeft].value = 0.0f;
    EXPECT_EQ(OfType(s.TapAt(2.5f, {0.5f, 0.5f}, einput_phase::began_ended), EEvent::LiftRideStarted).size(), 1u);
}

// The input holds no touch at all; the ride starts when the button is let go (ended).
TEST(LiftRideHandler, TheControllersAButtonStartsTheRideNearALift) {
    LiftSession s;
    kestel::input_state input;
    input.key_phase[kestel::keys::pad_a] = einput_phase::ended;
    EXPECT_EQ(OfType(s.Update(1.0f, input), EEvent::LiftRideStarted).size(), 1u);
}

// Whether a lift counts as in view does not depend on the window's shape: a station a little to the
// side counts in a landscape and in a portrait window (where it lies off the screen), one far to the
// side in neither.
TEST(LiftRideHandler, ALiftInViewIsInViewAtEveryWindowShape) {
    struct case_t {
        float station_x;  // m to the side, 10 m ahead of the player
        bool in_view;
    };
    // Seen from the camera 20 m away, 7 m aside is a slope of 7/20 = 0.35 and 14 m is 0.7. In the
    // portrait window half the width covers only tan 30° x 720/1280 = 0.32, so the 7 m station is
    // just off the screen and must count all the same.
    for (case_t const c : {case_t{0.0f, true}, {7.0f, true}, {-7.0f, true}, {14.0f, false}}) {
        for (math::Vec2<float> const window : {math::Vec2<float>{1280, 720}, {720, 1280}}) {
            LiftSession s({Lift("Alpha", {c.station_x, 20.0f, 0.0f})});
            // Only the camera takes on the window's shape; screen_size_ keeps the constructor's
            // 400 x 640.
            s.session().immortal().camera_ = game::MakePerspectiveCamera(
                60.0f, window.x, window.y, 1.0f, 1000.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
            auto frame = s.session().Frame(1.0f);
            EXPECT_EQ(game::FindVisibleLiftNearby(frame->info).has_value(), c.in_view)
                << c.station_x << " m aside, window " << window.x << " x " << window.y;
        }
    }
}

TEST(LiftRideHandler, ALiftNeedingMoreSkiPassesIsNeverOfferedAndEqualNamesResolveToTheFirst) {
    // "Near" is 10 m from the player but asks for 2 ski passes; "Far" asks for none but stands 300
    // m to the side. Neither may be offered, and a tap where "Near" stands must do nothing.
    LiftSession locked({Lift("Far", {300.0f, 20.0f, 0.0f}), Lift("Near", {0.0f, 20.0f, 0.0f}, 2)});
    EXPECT_FALSE(locked.Nearest());
    EXPECT_TRUE(OfType(locked.TapAt(1.0f, {0.5f, 0.5f}), EEvent::LiftRideStarted).empty());

    // The closest lift is the third, index 2, but it shares its name with the first, so the answer
    // is index 0, although that station is 300 m off.
    LiftSession twins({Lift("Twin", {300.0f, 20.0f, 0.0f}), Lift("Other", {200.0f, 0.0f, 0.0f}),
                       Lift("Twin", {0.0f, 20.0f, 0.0f})});
    EXPECT_EQ(twins.Nearest(), std::optional<std::size_t>(0));
}

// The handler runs alone here, so nothing moves the rider: the test pushes the start event and
// sets the progress by hand. At 0.99 no event at all may come, at 1.0 exactly one end.
TEST(LiftRideHandler, TheRideEndsOnceWhenItsProgressReachesTheTop) {
    LiftSession s;
    game::GameEvent e;
    game::MakeEventLiftRide(e, 0, 3, 1.0f, {});
    s.session().history().PushEvent(std::move(e));
    s.session().state().lift_ride_progress_ = 0.99f;
    EXPECT_TRUE(s.Update(1.5f).empty());
    s.session().state().lift_ride_progress_ = 1.0f;
    auto const ended = OfType(s.Update(2.0f), EEvent::LiftRideEnded);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended.front().Payload<EEvent::LiftRideEnded>(), (game::ns_events::lift_ride_t{.lift_id = 0}));
    EXPECT_EQ(ended.front().position, game::kNoEventPosition);
    // The progress still stands at 1.0, yet no second end may follow.
    EXPECT_TRUE(OfType(s.Update(2.5f), EEvent::LiftRideEnded).empty());
}

// Every case has ridden Alpha before, so the first-ride texts stay away and the hint is the only
// text. The rides before the tap add up to 1, 4, 6 and 9. The last case has the highest sum and
// still gets the "ride faster" hint, so the minimap hint does not simply take over once a total is
// reached.
TEST(LiftRideHandler, TheFirstMountainHintsAtTheRideCountsOfTheTutorial) {
    struct case_t {
        std::map<std::string, std::uint32_t> before;
        std::u32string text;
    };
    for (case_t const& c : {case_t{{{"Alpha", 1}}, U"Hint: Tap screen to ride faster."},
                            case_t{{{"Alpha", 2}, {"Beta", 2}}, U"Hint: Tap screen to ride faster."},
                            case_t{{{"Alpha", 3}, {"Beta", 3}}, U"Hint: You can also use lifts from the minimap"},
                            case_t{{{"Alpha", 1}, {"Beta", 8}}, U"Hint: Tap screen to ride faster."}}) {
        LiftSession s;
        s.Rides() = c.before;
        s.TapAt(1.0f, {0.5f, 0.5f});
        EXPECT_EQ(s.Texts(), std::vector<std::u32string>{c.text}) << c.before.size();
    }
}

TEST(LiftRideHandler, ElsewhereATipShowsOnAboutOneRideInThree) {
    int tips = 0;
    constexpr int kRides = 90;
    for (int i = 0; i < kRides; ++i) {
        LiftSession s;
        // With "firstberg" at the head of the list, "testberg" is no longer the first mountain and
        // its tutorial hints do not apply. The scene is chosen again below because the constructor
        // chose it before this list was in place.
        s.session().immortal().scene_headers_ = std::vector<game::SceneHeader>{game::SceneHeader("firstberg"),
                                                                             game::SceneHeader("testberg")};
        s.session().context().immortal_.SetCurrentScene("testberg");  // the second mountain now
        // Each ride starts from another place in the random sequence (0, 7, 14 and so on), so the
        // draws differ from ride to ride but are the same on every run of the test.
        s.session().immortal().random_cursor_ = static_cast<std::uint64_t>(i) * 7;
        s.Rides() = {{"Alpha", 4}};
        s.TapAt(1.0f, {0.5f, 0.5f});
        auto const texts = s.Texts();
        ASSERT_LE(texts.size(), 1u);
        if (texts.empty())
            continue;
        auto const keys = game::HintTextKeys();
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](std::string_view key) {
            // A tip is shown as its key, letter for letter, so the key widened to 32-bit
            // characters must equal the text.
            return texts[0] == std::u32string(key.begin(), key.end());
        })) << i;
        ++tips;
    }
    // For 90 rides the bounds are 18 and 45, both excluded: 19 to 44 tips pass, around the 30 that
    // one in three would give.
    EXPECT_GT(tips, kRides / 5);
    EXPECT_LT(tips, kRides / 2);
}

TEST(LiftRideHandler, TheRideTextsSurviveTheUpdateThatStartsTheRideAndGoWithIt) {
    LiftSession s;
    // The first ride is saved at once; the save's own notices are not the ride's texts.
    auto const ride_texts = [&s] {
        std::vector<std::u32string> texts = s.Texts();
        std::erase_if(texts, [](std::u32string const& t) { return t.starts_with(U"Sav"); });
        return texts;
    };
    s.KeepPlayerAtStart();
    s.session().context().general_handlers_.push_back(std::make_unique<game::LiftRideHandler>());
    game::update_scratch_t scratch;
    // An update without input comes first, so that its restart is over before the tap; otherwise
    // the player could be moved in the very update that boards the lift.
    game::RunGameUpdate(s.session().context(), scratch, 0.9f, 1.0f / 30.0f, {});
    kestel::input_state input;
    input.primary_touch_rel.pos = {0.5f, 0.5f};
    input.primary_phase = einput_phase::began;
    game::RunGameUpdate(s.session().context(), scratch, 1.0f, 1.0f / 30.0f, input);
    EXPECT_EQ(ride_texts().size(), 2u) << s.Where();
    game::RunGameUpdate(s.session().context(), scratch, 1.1f, 1.0f / 30.0f, {});
    EXPECT_EQ(ride_texts().size(), 2u);
    // The cancellation is pushed between two updates, and the next one must already have dropped
    // both texts.
    s.session().history().PushEmpty(EEvent::LiftRideCancelled, 1.2f);
    game::RunGameUpdate(s.session().context(), scratch, 1.3f, 1.0f / 30.0f, {});
    EXPECT_TRUE(ride_texts().empty());
}

// The whole way with the play buttons and the lift ride handler in their places of the handler list:
// a tap in the box at the bottom of the screen boards the lift, the event processing carries the
// rider up the cable, and at the top the ride ends and the rider stands at the exit.
TEST(LiftRideSession, ATapInTheLiftBoxRidesTheLiftToItsTop) {
    LiftSession s;
    s.KeepPlayerAtStart();
    auto& handlers = s.session().context().general_handlers_;
    handlers.push_back(std::make_unique<game::Handler_PlayButtons>());
    handlers.push_back(std::make_unique<game::LiftRideHandler>());
    game::update_scratch_t scratch;
    float const step = 1.0f / 30.0f;
    float t = 1.0f;
    game::RunGameUpdate(s.session().context(), scratch, t, step, {});

    kestel::input_state tap;
    math::Rect<float> const box = game::LiftTapBox(false);
    // The play buttons are given a full touch in touches_rel rather than the primary touch: a
    // finger that went down at {0.52, 0.8}, moved a little and is lifted in this update.
    tap.touches_rel.push_back(kestel::touch_t{.pos = {0.5f, 0.85f},
                                              .prev_pos = {0.5f, 0.85f},
                                              .start_pos = {0.52f, 0.8f},
                                              .uid = 7,
                                              .phase = einput_phase::ended});
    // Guards the test's own input: y grows downwards, so a box starting below 0.85 would make the
    // tap miss, and the test stops here instead of failing later for no clear reason.
    ASSERT_GE(tap.touches_rel[0].pos.y, box.y0);
    t += step;
    game::RunGameUpdate(s.session().context(), scratch, t, step, tap);
    // Other events of the same update are left out; of these two, both the presence and the order
    // count.
    auto const& incoming = s.session().history().Incoming();
    std::vector<EEvent> raised;
    for (auto const& e : incoming)
        if (e.type == EEvent::LiftRideStarted || e.type == EEvent::TripChosen)
            raised.push_back(e.type);
    ASSERT_EQ(raised, (std::vector<EEvent>{EEvent::LiftRideStarted, EEvent::TripChosen})) << s.Where();
    EXPECT_EQ(s.Rides().at("Alpha"), 1u);

    // Riding: up the cable without a touch at the slow rate, about 16 s.
    float highest = 0.0f;
    int updates = 0;
    // The limit of 1000 updates is about 33 s of play, twice the expected ride, so a ride that
    // never ends fails the check below instead of hanging the test.
    while (!s.session().history().Newest(EEvent::LiftRideEnded) && updates < 1000) {
        t += step;
        game::RunGameUpdate(s.session().context(), scratch, t, step, {});
        highest = std::max(highest, s.session().immortal().players_[0].center_.z);
        ++updates;
    }
    ASSERT_TRUE(s.session().history().Newest(EEvent::LiftRideEnded)) << "no end after " << updates << " updates";
    // 400 updates are about 13 s; a rider put straight at the top would end the ride far sooner.
    EXPECT_GT(updates, 400);
    EXPECT_GT(highest, 35.0f);  // the top station is 40 m up
    math::Vec3<float> const top{0.0f, 120.0f, 40.0f};
    math::Vec3<float> const at = s.session().immortal().players_[0].center_;
    // Measured on the ground plane only, with 10 m to spare, because the rider is set down at the
    // exit and not at the cable's end.
    EXPECT_LT(math::length(math::Vec2<float>{at.x - top.x, at.y - top.y}), 10.0f);
    EXPECT_FALSE(s.session().history().ActiveLiftRidePayload());
}

}  // namespace
