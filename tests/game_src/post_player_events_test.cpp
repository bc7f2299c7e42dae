/*
 * Drives the pass through a fixture: the tests push timed events into its history, place the
 * player, call Pass with the current time and compare what the pass pushed, or the state it left,
 * with the expected result. History, session state and preferences carry over from one pass to the
 * next, so the order of pushes and passes and their rising times are part of these tests. The
 * start offset, the turning of restart points and the save and controller messages are checked by
 * calling their functions directly, with the memory between calls held by the test.
 */
#include "game_src/events/post_player_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/session/session_state.h"
#include "post_player_fixture.h"

namespace {

using game::EEvent;
using events_t = std::vector<EEvent>;

// The payload is left at its defaults; the tests rely only on the event's type and time.
void PushNewScene(game::EventHistory& h, float t) {
    game::GameEvent e;
    game::FillEvent<EEvent::NewScene>(e, t, game::kNoEventPosition, game::event_payload_t<EEvent::NewScene>{});
    h.PushEvent(std::move(e));
}

// The heading is fixed to (0, 1), which the restart point made from a warp is expected to repeat.
// A value of 1 marks a warp that sets no restart point of its own.
void PushWarp(game::EventHistory& h, float t, math::Vec2<float> target, std::uint32_t value = 0) {
    game::GameEvent e;
    game::MakeEventWarp(e, std::nullopt, value, t, target.x, target.y, 0.0f, 1.0f);
    h.PushEvent(std::move(e));
}

// The heading is (1, 0) and the flag 7, an arbitrary value that the free skiing test looks for
// again in the point's keep field.
void PushCandidate(game::EventHistory& h, float t, math::Vec3<float> at, math::Vec3<float> velocity) {
    game::GameEvent e;
    game::FillEvent<EEvent::RestartCandidate>(
        e, t, at, game::ns_events::restart_candidate_t{.heading_x = 1.0f, .velocity = velocity, .flag = 7});
    h.PushEvent(std::move(e));
}

// The index need not exist in the scene: several cases only need a challenge to be running, and no
// gates are looked up for them.
void StartChallenge(game::EventHistory& h, float t, std::uint32_t index) {
    game::GameEvent e;
    game::MakeEventChallengeStarted(e, index, 0, 0, 0, t, {}, {});
    h.PushEvent(std::move(e));
}

// --- The pass as a whole: what it raises, in which order.

TEST(PostPlayerPass, RaisesItsEventsInTheOrderOfItsSteps) {
    test::PostPlayerFixture s;
    s.SetPlayer({500, 500, 0});
    game::GameEvent result;
    game::FillEvent<EEvent::ChallengeResult>(result, 1.0f, game::kNoEventPosition, game::ns_events::challenge_result_t{});
    s.history().PushEvent(std::move(result));
    // The result is 1 s old here and 2 s old in the next pass, so the delay before the menu opens
    // lies between these two. This first pass also takes its own events out of the sequence
    // compared below.
    events_t const early = s.Pass(2.0f);
    EXPECT_EQ(std::count(early.begin(), early.end(), EEvent::MenuOpened), 0) << "1 s after the result";

    // Pushed after the first pass and timed between the two, so that the second pass is the one
    // that finds them new.
    PushWarp(s.history(), 2.9f, {500, 500});
    s.history().PushEmptyAt(EEvent::Crash, {500, 500, 0}, 2.95f);
    s.history().PushEmptyAt(EEvent::TakeOff, {500, 500, 0}, 2.97f);
    events_t const pushed = s.Pass(3.0f);
    // The whole list is compared, so an additional event, a missing one or a swapped pair fails
    // the test. Reordering the steps of the pass means changing this list.
    EXPECT_EQ(pushed, (events_t{EEvent::PlayerMoved,          // a warp moved the player
                                EEvent::PopupOpened,          // the crash popup
                                EEvent::TrickSequenceOpened,  // the take-off opens a sequence
                                EEvent::ResetInPlace,         // the finished challenge ...
                                EEvent::MenuOpened,           // ... opens the menu
                                EEvent::MinimapScene,         // on the current scene's
                                EEvent::MenuPage,             // minimap page
                                EEvent::PlayerSample}));      // the track, every update while in the air
    // The sequence shows only event types; the payloads tell which popup and which page were
    // meant.
    EXPECT_EQ(s.PushedLast(EEvent::PopupOpened)->Payload<EEvent::PopupOpened>().kind, 6);
    EXPECT_EQ(s.PushedLast(EEvent::MenuPage)->Payload<EEvent::MenuPage>().page, 10);
    EXPECT_EQ(s.PushedLast(EEvent::MinimapScene)->Payload<EEvent::MinimapScene>().flag, 1);
    ASSERT_EQ(s.state().crash_log_.size(), 1u);
    // The log entry carries the time of the pass, 3.0, and not the 2.95 of the crash event.
    EXPECT_EQ(s.state().crash_log_[0].time, 3.0f);

    // The challenge opened the map once.
    events_t const next = s.Pass(4.0f);
    EXPECT_EQ(std::count(next.begin(), next.end(), EEvent::MenuOpened), 0);
}

TEST(PostPlayerPass, AsksForASportUntilOneIsChosenThenConfirmsIt) {
    test::PostPlayerFixture s;
    // Preferences are stored as strings, also for flags and numbers. These are set before the
    // first pass so that it finds no sport chosen.
    s.session().context().preferences_.SetString("is_sport_selected", "0");
    s.session().context().preferences_.SetString("num_session_starts", "0");
    events_t pushed = s.Pass(1.0f);
    // The front is checked because the sport question comes before anything else the pass raises.
    // The ASSERT also stops the test before the payload of a popup that was not pushed is read.
    ASSERT_EQ(pushed.front(), EEvent::PopupOpened);
    EXPECT_EQ(s.PushedLast(EEvent::PopupOpened)->Payload<EEvent::PopupOpened>().kind, 11);
    pushed = s.Pass(2.0f);
    EXPECT_EQ(std::count(pushed.begin(), pushed.end(), EEvent::PopupOpened), 0) << "the popup is open";

    // The choice is made by writing the preferences directly. The next pass has to notice it,
    // close its open popup and confirm the sport by text and sound.
    s.session().context().preferences_.SetString("is_sport_selected", "1");
    s.session().context().preferences_.SetString("player_sport", "3");
    pushed = s.Pass(3.0f);
    EXPECT_EQ(pushed.front(), EEvent::PopupClosed);
    EXPECT_EQ(s.Texts().back(), "Snowboard selected");
    EXPECT_EQ(s.Sounds().back(), "inventoryitem_collected");
}

// --- Start placement.

TEST(StartPlacement, TheOffsetComesFromTwoDrawsOfTheRandomSequence) {
    // 65536 values match the mask 0xffff, so a masked index stays inside the table. The rest are
    // 0, and a draw from a wrong place would give a different offset.
    std::vector<float> floats(65536, 0.0f);
    // Draw index 4: j = 5, f1 at (5 * 32767) ^ 15 ^ 5 masked, f2 at 6.
    std::size_t const first = ((5u * 32767u) ^ 15u ^ 5u) & 0xffffu;
    // With j = 5 the index is 163835 ^ 15 ^ 5, masked to 32753. The value 0.0025 becomes a quarter
    // turn, so the draw is spread over many turns and not over a single one, where it would be
    // about 0.016 rad.
    floats[first] = 0.0025f;  // a = 1.5707964 rad: straight along +y
    floats[6] = 0.75f;        // length 1.25
    std::uint64_t index = 4;
    math::Vec2<float> const offset = game::StartOffset(floats, index);
    // The index is advanced by reference, once for the angle and once for the length, so the next
    // caller continues the sequence at 6.
    EXPECT_EQ(index, 6u);
    EXPECT_NEAR(offset.x, 0.0f, 1e-4f);
    EXPECT_NEAR(offset.y, 1.25f, 1e-4f);
}

// A place off the mountain in play (a load request's from an earlier mountain, before a mountain
// was dropped on the window) is not taken.
TEST(StartPlacement, ALoadPlacementThenARememberedLiftThenTheStartNearby) {
    struct case_t {
        char const* name;
        bool placement;
        bool lift;
        float placement_x = 700.0f;  // the fixture's world is (0, 0)..(1000, 1000)
    };
    // The order of preference is placement, lift, start. The two cases off the mountain miss it on
    // either side, at 1700 and at -0.5, and must fall through to the next choice instead of giving
    // up the placement altogether.
    for (case_t const c : {case_t{"placement", true, true}, case_t{"lift", false, true}, case_t{"start", false, false},
                           case_t{"a placement off the mountain, then the lift", true, true, 1700.0f},
                           case_t{"a placement off the mountain, then the start", true, false, -0.5f}}) {
        // Mirrors the rule under test: the placement counts only within the world, with both
        // borders included.
        bool const placement_taken = c.placement && c.placement_x >= 0.0f && c.placement_x <= 1000.0f;
        test::PostPlayerFixture s;
        s.scene().start_position_ = {.pos_ = {300, 200}, .dir_ = {1, 0}};
        // The lift rises along +y from (100, 100) to its top at (100, 400). Both curves are filled
        // with the same points, so the result does not depend on which of them is read.
        game::ns_sceneinfo_types::LiftInfo lift;
        lift.name_ = "Gondola";
        lift.linear_curve_ = {{100, 100, 0}, {100, 400, 100}};
        lift.smooth_curve_ = lift.linear_curve_;
        s.scene().lifts_.push_back(lift);
        if (c.lift)
            s.achievements().last_challenge_or_lift_ = "Gondola";
        if (c.placement) {
            // Target x and y, then heading x and y. The event carries them as 16 raw bytes, so
            // four 4-byte floats fill the array exactly and their order must match the one the
            // pass reads.
            std::array<float, 4> const f = {c.placement_x, 800, 0, -1};
            std::array<std::uint8_t, 16> bytes{};
            std::memcpy(bytes.data(), f.data(), sizeof f);
            game::GameEvent load;
            game::MakeEventLoadScene(load, 0, 0, bytes, 0.5f);
            s.history().PushEvent(std::move(load));
        }
        // A leftover point from the earlier session; its disappearance shows at the end that the
        // new scene replaced the session state.
        s.state().restart_points_.push_back({});
        PushNewScene(s.history(), 0.9f);
        events_t const pushed = s.Pass(1.0f);
        // ASSERT rather than EXPECT, because the payload of the last warp is read right after it.
        ASSERT_TRUE(std::find(pushed.begin(), pushed.end(), EEvent::Warp) != pushed.end()) << c.name;
        auto const& warp = s.PushedLast(EEvent::Warp)->Payload<EEvent::Warp>();
        // A start warp carries no velocity, so the rider begins at rest.
        EXPECT_FALSE(warp.velocity) << c.name;
        math::Vec2<float> const target{warp.target_x, warp.target_y};
        if (placement_taken) {
            EXPECT_EQ(target, (math::Vec2<float>{700, 800})) << c.name;
            EXPECT_EQ(warp.heading_y, -1.0f);
        } else if (c.lift) {
            // No event spot near the top station: 5 m beyond it, facing back down the lift.
            EXPECT_EQ(target, (math::Vec2<float>{100, 405})) << c.name;
            EXPECT_EQ(warp.heading_y, -1.0f);
        } else {
            // The random offset is between 0.5 and 1.5 m long, hence a distance range here instead
            // of a fixed point; the heading is the start's own.
            float const d = math::length(target - math::Vec2<float>{300, 200});
            EXPECT_GE(d, 0.5f) << c.name;
            EXPECT_LT(d, 1.5f) << c.name;
            EXPECT_EQ(warp.heading_x, 1.0f);
        }
        // The new scene started a fresh session state.
        EXPECT_TRUE(s.state().restart_points_.empty()) << c.name;
        // The name of the scene is remembered as the next start location, whichever way the start
        // was found.
        EXPECT_EQ(s.session().context().preferences_.GetString("start_location", ""), "test_alp");
    }
}

// --- Restart points.

TEST(RestartPoints, FreeSkiingLeavesPointsBehindNewestLast) {
    test::PostPlayerFixture s;
    // The candidates come at 9.5, 69.5 and 99.5 s, each half a second before its pass, at y = 400,
    // 460 and 490. They are far enough apart for all three to be kept.
    for (float const metres_behind : {100.0f, 40.0f, 10.0f}) {
        float const t = 110.0f - metres_behind;
        PushCandidate(s.history(), t - 0.5f, {500, 500 - metres_behind, 0}, {0, 8, 0});
        s.Pass(t);
    }
    auto const& points = s.state().restart_points_;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].position, (math::Vec2<float>{500, 400}));
    EXPECT_EQ(points[2].position, (math::Vec2<float>{500, 490}));
    // Outside a challenge a candidate is taken over unchanged: kind 0, its own heading, its full
    // velocity and its flag in keep.
    for (auto const& p : points) {
        EXPECT_EQ(p.kind, 0);
        EXPECT_EQ(p.keep, 7);
        EXPECT_EQ(p.heading, (math::Vec2<float>{1, 0}));
        EXPECT_EQ(p.velocity, (math::Vec3<float>{0, 8, 0}));
    }
}

// Expected counts start from two planted points: 3 means one was added, 1 means the list was
// cleared first, and 2 means nothing happened.
TEST(RestartPoints, WhatEachEventLeavesInTheList) {
    struct case_t {
        char const* name;
        std::function<void(test::PostPlayerFixture&)> setup;  // pushes between 1.0 and 1.9
        std::size_t count;                                     // points after the pass, of two before
        game::restart_point_t newest;
    };
    // The challenge's first gate has its middle at (60, 50) and the next one lies at y = 80, so 10
    // m before it is (60, 40), heading +y. For the star at (200, 200) with radius 3 and its
    // neighbour at y = 210, the point is 3 + 2 = 5 m away on the far side, (200, 195), facing the
    // stars. The lift's exit is the same 5 m beyond the top as for a start placement.
    case_t const cases[] = {
        {"candidate in a challenge: nothing",
         [](auto& s) {
             StartChallenge(s.history(), 1.0f, 5);  // the scene has no challenge 5
             PushCandidate(s.history(), 1.5f, {10, 10, 0}, {0, 8, 0});
         },
         2, {.position = {2, 2}}},
        {"candidate in a multiplayer challenge: half speed, kind 2",
         [](auto& s) {
             // A session object is enough to make the challenge a multiplayer one. The candidate's
             // 8 along y is then stored as 4, where the same candidate in a single player
             // challenge is dropped.
             s.state().multiplayer_ = std::make_unique<game::MultiplayerSession>();
             StartChallenge(s.history(), 1.0f, 5);
             PushCandidate(s.history(), 1.5f, {10, 10, 0}, {0, 8, 0});
         },
         3, {.position = {10, 10}, .heading = {1, 0}, .velocity = {0, 4, 0}, .kind = 2}},
        {"warp: cleared, its target",
         [](auto& s) { PushWarp(s.history(), 1.5f, {42, 43}); },
         1, {.position = {42, 43}, .heading = {0, 1}, .kind = 1}},
        {"warp that sets no restart point: cleared, the scene's start",
         [](auto& s) { PushWarp(s.history(), 1.5f, {42, 43}, 1); },
         1, {.position = {300, 200}, .heading = {1, 0}, .kind = 1}},
        {"lift ride ended: cleared, the lift's exit",
         [](auto& s) {
             game::GameEvent e;
             game::FillEvent<EEvent::LiftRideEnded>(e, 1.5f, game::kNoEventPosition,
                                                    game::ns_events::lift_ride_t{.lift_id = 0});
             s.history().PushEvent(std::move(e));
         },
         1, {.position = {100, 405}, .heading = {0, -1}, .kind = 1}},
        {"challenge started: kept, 10 m before the challenge's first gate",
         [](auto& s) { StartChallenge(s.history(), 1.5f, 0); },
         3, {.position = {60, 40}, .heading = {0, 1}, .kind = 1}},
        {"first star of a group: 2 m beyond its sphere, away from the second star",
         [](auto& s) {
             game::GameEvent e;
             game::FillEvent<EEvent::StarGroupProgress>(
                 e, 1.5f, {}, game::ns_events::star_group_t{.group_index = 0, .star_taken = 1, .star_index = 0});
             s.history().PushEvent(std::move(e));
         },
         3, {.position = {200, 195}, .heading = {0, 1}, .velocity = {0, 6, 0}, .kind = 1}},
    };
    for (case_t const& c : cases) {
        test::PostPlayerFixture s;
        s.scene().start_position_ = {.pos_ = {300, 200}, .dir_ = {1, 0}};
        game::ns_sceneinfo_types::LiftInfo lift;
        lift.linear_curve_ = {{100, 100, 0}, {100, 400, 100}};
        lift.smooth_curve_ = lift.linear_curve_;
        s.scene().lifts_.push_back(lift);
        game::ChallengeInfo challenge;
        challenge.gates_ = {{{55, 50, 0}, {65, 50, 0}}, {{55, 80, 0}, {65, 80, 0}}};
        // Both gate lists get the same gates, so the expected point holds for either.
        challenge.beamlight_gates_ = challenge.gates_;
        s.scene().challenges_.push_back(challenge);
        game::ns_sceneinfo_types::StarGroupInfo group;
        group.stars_ = {{200, 200, 0, 3}, {200, 210, 0, 3}};
        s.scene().stargroups_.push_back(group);
        // The player moves at 6 along +y, the velocity the star's restart point is expected to
        // have; a player at rest would leave nothing to check there.
        s.SetPlayer({500, 500, 0}, {0, 6, 0});
        PushNewScene(s.history(), 0.5f);
        // The new scene and its start warp both change the restart list, so they must be worked
        // off before the two known points are planted. With the points set earlier, these passes
        // would wipe them and the counts below would be wrong.
        s.Pass(0.6f);  // the new scene: a fresh session state and the start warp
        s.Pass(0.7f);  // the warp
        s.state().restart_points_ = {{.position = {1, 1}}, {.position = {2, 2}}};
        c.setup(s);
        // The events of the cases lie between 1.0 and 1.5 s, after the last settling pass, so this
        // one pass handles them.
        s.Pass(2.0f);
        auto const& points = s.state().restart_points_;
        ASSERT_EQ(points.size(), c.count) << c.name;
        // The newest point is the last in the list. Where nothing was added, that is the planted
        // point at (2, 2).
        game::restart_point_t const& p = points.back();
        EXPECT_EQ(p.kind, c.newest.kind) << c.name;
        EXPECT_EQ(p.position, c.newest.position) << c.name;
        EXPECT_EQ(p.heading, c.newest.heading) << c.name;
        EXPECT_EQ(p.velocity, c.newest.velocity) << c.name;
    }
}

// --- Out of bounds.

TEST(OutOfBounds, SendsThePlayerBackOnlyWhenBothCentresAreOutside) {
    struct case_t {
        char const* name;
        math::Vec3<float> before;
        math::Vec3<float> now;
        float since_scene;        // seconds from the new scene to this pass
        float since_restart;      // seconds from the last restart request; 0: none
        bool menu;
        bool challenge;
        bool sent_back;
        char const* text;  // null: no text
    };
    // The world runs from 0 to 1000 in both directions and its border counts as inside. The pairs
    // of cases enclose the limits: no return at 0.5 s after a new scene but one at 1.1 s, and no
    // repeated text 1 s after a restart but one after 3 s. The text alone is held back then; the
    // rider is still sent back.
    case_t const cases[] = {
        {"outside twice", {-5, 10, 0}, {-6, 10, 0}, 5.0f, 0.0f, false, false, true, "Out of bounds"},
        {"just left", {5, 10, 0}, {-1, 10, 0}, 5.0f, 0.0f, false, false, false, nullptr},
        {"on the border is inside", {0, 10, 0}, {-1, 10, 0}, 5.0f, 0.0f, false, false, false, nullptr},
        {"0.5 s after a new scene", {-5, 10, 0}, {-6, 10, 0}, 0.5f, 0.0f, false, false, false, nullptr},
        {"1.1 s after a new scene", {-5, 10, 0}, {-6, 10, 0}, 1.1f, 0.0f, false, false, true, "Out of bounds"},
        {"menu open", {-5, 10, 0}, {-6, 10, 0}, 5.0f, 0.0f, true, false, false, nullptr},
        {"restarted 1 s ago: no second notice", {-5, 10, 0}, {-6, 10, 0}, 5.0f, 1.0f, false, false, true, nullptr},
        {"restarted 3 s ago", {-5, 10, 0}, {-6, 10, 0}, 5.0f, 3.0f, false, false, true, "Out of bounds"},
        {"in a challenge", {1005, 10, 0}, {1006, 10, 0}, 5.0f, 0.0f, false, true, true,
         "Challenge aborted - Out of bounds"},
    };
    for (case_t const& c : cases) {
        test::PostPlayerFixture s;
        float const now = 10.0f;
        // The player starts well inside, so the early passes cannot send it back and only the two
        // positions of the case decide.
        s.SetPlayer({500, 500, 0});
        PushNewScene(s.history(), now - c.since_scene);
        // Works off the new scene just after it, before the restart, menu or challenge of the case
        // is added to the history.
        s.Pass(now - c.since_scene + 0.01f);
        if (c.since_restart > 0.0f)
            s.history().PushEmpty(EEvent::Restart, now - c.since_restart);
        if (c.menu)
            s.history().PushEmpty(EEvent::MenuOpened, now - 0.1f);
        // The challenge starts after the new scene has been handled, so it is still running when
        // the player is found outside. It changes the text, not the return itself.
        if (c.challenge)
            StartChallenge(s.history(), now - 0.1f, 0);
        s.SetPlayer(c.before);
        // This pass records the first position as the previous centre. With the player inside
        // before it, a single centre outside cannot trigger a return here yet.
        s.Pass(now - 0.05f);
        // Counted after the preparing passes, so that texts they caused are not taken for the
        // notice.
        std::size_t const texts_before = s.Texts().size();
        s.SetPlayer(c.now);
        events_t const pushed = s.Pass(now);
        bool const sent_back = std::find(pushed.begin(), pushed.end(), EEvent::Restart) != pushed.end();
        EXPECT_EQ(sent_back, c.sent_back) << c.name;
        if (sent_back) {
            // Value 1 tells this restart apart from the plain request pushed in the setup, and an
            // open popup is closed along with it.
            EXPECT_EQ(s.PushedLast(EEvent::Restart)->Payload<EEvent::Restart>().value, 1) << c.name;
            EXPECT_NE(std::find(pushed.begin(), pushed.end(), EEvent::PopupClosed), pushed.end()) << c.name;
        }
        auto const texts = s.Texts();
        if (c.text) {
            ASSERT_EQ(texts.size(), texts_before + 1) << c.name;
            EXPECT_EQ(texts.back(), c.text) << c.name;
        } else {
            // Without an expected text the count must stay the same, also in the case where the
            // rider is sent back silently.
            EXPECT_EQ(texts.size(), texts_before) << c.name;
        }
    }
}

// Sent back from beyond an edge, the rider stands still facing away from the edges it crossed, so
// it does not ride out again with the run that carried it there.
TEST(OutOfBounds, TheRestartPointsStandStillFacingAwayFromTheEdgesCrossed) {
    struct case_t {
        char const* name;
        math::Vec3<float> center;
        math::Vec2<float> heading;
        math::Vec2<float> turned;
    };
    // A heading component is turned only if it points out over the crossed edge: south of y = 0,
    // (0.6, -0.8) becomes (0.6, 0.8), while (0, 1) already leads back in and stays. At the corner
    // both edges are crossed and both components turn. Flipping signs keeps the heading's length.
    case_t const cases[] = {
        {"south edge, heading south-east", {50, -5, 0}, {0.6f, -0.8f}, {0.6f, 0.8f}},
        {"south edge, heading north stays", {50, -5, 0}, {0.0f, 1.0f}, {0.0f, 1.0f}},
        {"east edge", {105, 50, 0}, {0.8f, 0.6f}, {-0.8f, 0.6f}},
        {"west edge", {-5, 50, 0}, {-1.0f, 0.0f}, {1.0f, 0.0f}},
        {"north-east corner", {105, 105, 0}, {0.6f, 0.8f}, {-0.6f, -0.8f}},
    };
    for (case_t const& c : cases) {
        test::PostPlayerFixture s;
        // Both points lie inside the world, so the edges crossed can only come from the rider's
        // centre. Their velocities are different and not zero, to show that both are cleared.
        s.state().restart_points_ = {{.position = {50, 10}, .heading = c.heading, .velocity = {3, -20, -1}},
                                     {.position = {50, 5}, .heading = c.heading, .velocity = {0, -25, 0}}};
        game::TurnRestartPointsInward(s.state().restart_points_, c.center, {0, 0}, {100, 100});
        for (game::restart_point_t const& p : s.state().restart_points_) {
            EXPECT_EQ(p.velocity, (math::Vec3<float>{})) << c.name;
            EXPECT_NEAR(p.heading.x, c.turned.x, 1e-6f) << c.name;
            EXPECT_NEAR(p.heading.y, c.turned.y, 1e-6f) << c.name;
        }
        // Only heading and velocity change; the position stays where the point was recorded.
        EXPECT_EQ(s.state().restart_points_[1].position, (math::Vec2<float>{50, 5})) << c.name;
    }
}

// --- Saving, importing, sign-in and controller messages.

TEST(SaveStatusMessages, EachChangeShowsItsMessage) {
    struct case_t {
        std::uint8_t local, cloud;
        char const* text;
        int duration_ms;
    };
    // A 1 on either side is enough for the saving text. Failure needs 2 on both sides: a local 3
    // with a cloud 2 still counts as saved locally. The failure text stays longer than the others,
    // 7000 ms against 3000.
    case_t const cases[] = {
        {1, 0, "Saving...", 3000},           {0, 1, "Saving...", 3000},
        {2, 2, "Save game failed", 7000},    {3, 3, "Saved to Gamecenter", 3000},
        {3, 2, "Saved locally", 3000},       {3, 0, "Saved locally", 3000},
    };
    for (case_t const& c : cases) {
        // A new memory starts from local and cloud state 0, so the case's states are a change. The
        // second call passes the same states and finds none.
        game::post_player_memory_t memory;
        auto const messages = game::SaveStatusMessages(memory, c.local, c.cloud, 0, false, 0.0);
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0].text, c.text);
        EXPECT_EQ(messages[0].duration_ms, c.duration_ms);
        EXPECT_TRUE(game::SaveStatusMessages(memory, c.local, c.cloud, 0, false, 0.0).empty()) << "only on a change";
    }
}

TEST(SaveStatusMessages, TheSignInNoticeComesWithAChangeNoRuleNamesAtMostOnceIn2000Ms) {
    game::post_player_memory_t memory;
    EXPECT_TRUE(game::SaveStatusMessages(memory, 0, 0, 0, true, 0.0).empty()) << "no change, no notice";
    // 2 then 0 of the local state: changes that no saving rule names.
    auto const first = game::SaveStatusMessages(memory, 2, 0, 0, true, 1.0);
    // Local 2 with cloud 0 is a change, but no failure, as that needs both. Only such a change
    // without a text of its own leaves room for the sign-in notice.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, "Signing in to Gamecenter...");
    EXPECT_EQ(first[0].text.find("Google"), std::string::npos);
    EXPECT_EQ(first[0].duration_ms, 2000);
    EXPECT_EQ(first[0].size_step, 0.5f);
    // The local state goes back to 0 to make another change. The time is given in seconds: from
    // 1.0 to 3.0 is exactly 2000 ms, and the limit must be exceeded, not just reached.
    EXPECT_TRUE(game::SaveStatusMessages(memory, 0, 0, 0, true, 3.0).empty()) << "2000 ms after: still set";
    // 2002 ms after the first notice. The state has to change to 2 again, since without a change
    // no notice would come at any time.
    EXPECT_EQ(game::SaveStatusMessages(memory, 2, 0, 0, true, 3.002).size(), 1u) << "past the limit: shown again";
    // A saving message takes precedence while the sign-in runs.
    game::post_player_memory_t saving;
    // Exactly one message is expected: the saving text replaces the notice and is not shown
    // together with it.
    auto const messages = game::SaveStatusMessages(saving, 1, 0, 0, true, 0.0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Saving...");
}

TEST(SaveStatusMessages, ImportChangesComeWithTheNextSaveStateChange) {
    struct case_t {
        std::uint32_t previous, now;
        char const* text;
    };
    // The text depends on the earlier status as well as the new one: 0 to 2 names the disc, but 3
    // to 2 has no text, and likewise 0 to 4 names the RAM and 2 to 4 does not. A transition
    // without a text still yields a message, with an empty string.
    case_t const cases[] = {
        {0, 1, "Error importing saved game"},
        {0, 2, "Imported saved game from disc"},
        {3, 2, ""},
        {0, 3, "Imported saved game from cloud"},
        {0, 4, "Imported saved game from RAM"},
        {2, 4, ""},
        {0, 5, "Imported saved game from unknown source"},
        {5, 0, ""},
    };
    for (case_t const& c : cases) {
        game::post_player_memory_t memory;
        memory.import_status = c.previous;
        // An import change alone is neither shown nor stored, so it is not lost while it waits for
        // the save state to change.
        EXPECT_TRUE(game::SaveStatusMessages(memory, 0, 0, c.now, false, 0.0).empty()) << "waits for a save";
        EXPECT_EQ(memory.import_status, c.previous);
        // The local state going from 0 to 1 releases the waiting import message, which follows the
        // saving text.
        auto const messages = game::SaveStatusMessages(memory, 1, 0, c.now, false, 0.0);
        ASSERT_EQ(messages.size(), 2u) << c.previous << " to " << c.now;
        EXPECT_EQ(messages[0].text, "Saving...");
        EXPECT_EQ(messages[1].text, c.text) << c.previous << " to " << c.now;
        EXPECT_EQ(messages[1].duration_ms, 3000);
        // Only now is the new status stored, so the same import is not announced again with the
        // next save.
        EXPECT_EQ(memory.import_status, c.now);
    }
}

TEST(ControllerMessage, ConnectedSwitchedAndLost) {
    // Holds the id of the controller seen last; empty means none. The function updates it, and a
    // message comes only when the id passed in differs from it.
    std::optional<std::uint64_t> last;
    auto m = game::ControllerMessage(last, 7, "Pad");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text + m->suffix, "Game controller connected: Pad");
    EXPECT_FALSE(game::ControllerMessage(last, 7, "Pad"));
    // A different id counts as newly connected, without a message about the loss of the first one.
    // An empty name leaves the text ending after the colon and space.
    m = game::ControllerMessage(last, 8, "");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text + m->suffix, "Game controller connected: ");
    m = game::ControllerMessage(last, std::nullopt, "");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "Game controller connection lost");
    EXPECT_EQ(m->duration_ms, 2000);
    // The loss clears the remembered id, so the next call without a controller stays silent.
    EXPECT_FALSE(last);
    EXPECT_FALSE(game::ControllerMessage(last, std::nullopt, ""));
}

}  // namespace
