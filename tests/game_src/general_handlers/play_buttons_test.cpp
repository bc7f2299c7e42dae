#include "game_src/general_handlers/playbuttons/handler_play_buttons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/ghost/ghost_recorder.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/handler_fixture.h"
#include "game_src/session/session_state.h"
#include "kestel_src/input_state.h"
#include "game_src/player/player_state.h"
#include "game_src/update_context.h"
#include "misc_src/live_file.h"

namespace {

using game::EEvent;
using kestel::einput_phase;

kestel::touch_t Touch(math::Vec2<float> start, math::Vec2<float> now, einput_phase phase) {
    kestel::touch_t t;
    t.start_pos = start;
    t.prev_pos = now;
    t.pos = now;
    t.phase = phase;
    t.uid = 1;
    return t;
}

math::Vec2<float> Centre(math::Rect<float> const& r) {
    return {0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1)};
}

// A player on a portrait screen with the menu closed since t = 0 and the sport chosen.
class PlayButtons : public ::testing::Test, public test::HandlerFixture<game::Handler_PlayButtons> {
protected:
    PlayButtons() {
        session().context().game_data_.screen_size_ = {400, 640};
        // The preferences outlive a test in the preference folder: set what the buttons read.
        session().context().preferences_.SetInt("is_sport_selected", 1);
        // A first-time player: the button alphas and the sport choice depend on the number of starts,
        // which other runs in the same preference folder raise.
        session().context().preferences_.SetInt("num_session_starts", 0);
        session().context().preferences_.SetInt("perspective", 1);
        session().context().preferences_.SetInt("player_sport", 1);
        session().history().PushEmpty(EEvent::MenuClosed, 0.0f);
        Update(0.5f);
    }
    ~PlayButtons() override { game::ActiveToolState::Set(game::ActiveToolState::kNone); }

    std::vector<game::GameEvent> Tap(float t, math::Vec2<float> start, math::Vec2<float> end,
                                     einput_phase phase = einput_phase::ended) {
        kestel::input_state input;
        input.touches_rel.push_back(Touch(start, end, phase));
        return Update(t, input);
    }
    std::vector<game::GameEvent> Release(float t, std::uint8_t key) {
        kestel::input_state input;
        input.key_phase[key] = einput_phase::ended;
        return Update(t, input);
    }
    std::vector<std::string> Textures() const {
        std::vector<std::string> names;
        for (auto const& b : handler().State().buttons)
            names.push_back(b.texture_name);
        return names;
    }
    bool Shows(std::string const& texture) const {
        auto const names = Textures();
        return std::find(names.begin(), names.end(), texture) != names.end();
    }
    game::ScreenButton const& Button(std::string const& texture) const {
        auto const& buttons = handler().State().buttons;
        auto const it = std::find_if(buttons.begin(), buttons.end(),
                                     [&](game::ScreenButton const& b) { return b.texture_name == texture; });
        static game::ScreenButton const missing;
        EXPECT_NE(it, buttons.end()) << texture;
        return it == buttons.end() ? missing : *it;
    }
    void Give(std::string const& item) {
        session().context().saved_game_.Strings()["inventory_item." + item] = "1";
    }
};

using test::Has;

TEST_F(PlayButtons, TheMenuShowsThePlayButtonAndOnTheMapPageHelpAndSettings) {
    session().history().PushEmpty(EEvent::MenuOpened, 1.0f);
    game::GameEvent page;
    game::FillEvent<EEvent::MenuPage>(page, 1.0f, game::kNoEventPosition, game::ns_events::menu_page_t{.page = 7});
    session().history().PushEvent(std::move(page));
    Update(1.5f);
    EXPECT_EQ(Textures(), std::vector<std::string>{"icon_play_r"});

    game::FillEvent<EEvent::MenuPage>(page, 2.0f, game::kNoEventPosition, game::ns_events::menu_page_t{.page = 10});
    session().history().PushEvent(std::move(page));
    Update(2.5f);
    EXPECT_EQ(Textures(), (std::vector<std::string>{"icon_save_r", "icon_help_r", "icon_settings_r", "icon_play_r"}));
    // No save button while the cloud copy is being saved.
    session().globals().savedgameholder_loadinginfo_->cloud_save_status = 1;
    Update(2.6f);
    EXPECT_EQ(Textures(), (std::vector<std::string>{"icon_help_r", "icon_settings_r", "icon_play_r"}));
    session().globals().savedgameholder_loadinginfo_->cloud_save_status = 0;

    // Tapping play closes the menu with the time of its opening.
    auto const events = Tap(3.0f, Centre(Button("icon_play_r").rect), Centre(Button("icon_play_r").rect));
    ASSERT_TRUE(Has(events, EEvent::MenuClosed));
    EXPECT_FLOAT_EQ(events.front().Payload<EEvent::MenuClosed>().menu_opened_time, 1.0f);
}

TEST_F(PlayButtons, ZenModeTakesTheTelescopesPlace) {
    Give("backpack");
    Give("telescope");
    Update(1.0f);
    EXPECT_TRUE(Shows("icon_telescope_r"));
    EXPECT_TRUE(Shows("icon_inventory_r"));
    game::ActiveToolState::Set(game::ActiveToolState::kZenMode);
    Update(1.5f);
    EXPECT_FALSE(Shows("icon_telescope_r"));
    EXPECT_EQ(Button("icon_zen_r").rect.x0, 0.74f);
    EXPECT_EQ(Button("icon_zen_r").colour, (math::Vec4<float>{1.0f, 0.9f, 0.7f, 1.0f}));
    Tap(2.0f, Centre(Button("icon_zen_r").rect), Centre(Button("icon_zen_r").rect));
    EXPECT_EQ(game::ActiveToolState::Get(), game::ActiveToolState::kNone);
    EXPECT_EQ(session().state().simple_renderers_.size(), 1u);  // "Zen mode deactivated"
}

TEST_F(PlayButtons, RoamingButtonsDisappearWhileAStateRuns) {
    Give("backpack");
    Give("telescope");
    Give("minimap");
    Update(1.0f);
    for (char const* texture : {"icon_inventory_r", "icon_telescope_r", "perspective_forward_r", "icon_minimap_r",
                                "icon_rewind_r"})
        EXPECT_TRUE(Shows(texture)) << texture;

    struct case_t {
        char const* name;
        void (*begin)(game::EventHistory&, float);
        EEvent end;
        bool rewind;
    };
    case_t const cases[] = {
        {"lift ride",
         [](game::EventHistory& h, float t) {
             game::GameEvent e;
             game::MakeEventLiftRide(e, 0, 1, t, {});
             h.PushEvent(std::move(e));
         },
         EEvent::LiftRideEnded, false},
        {"replay",
         [](game::EventHistory& h, float t) {
             game::GameEvent e;
             game::MakeEventReplayStarted(e, "run", 0, 0, t);
             h.PushEvent(std::move(e));
         },
         EEvent::ReplayEnded, false},
        {"challenge",
         [](game::EventHistory& h, float t) {
             game::GameEvent e;
             game::MakeEventChallengeStarted(e, 0, 0, 0, 0, t, {}, {});
             h.PushEvent(std::move(e));
         },
         EEvent::ChallengeEnded, true},
        {"telescope", [](game::EventHistory& h, float t) { h.PushEmpty(EEvent::TelescopeOn, t); },
         EEvent::TelescopeOff, false},
    };
    float t = 2.0f;
    for (case_t const& c : cases) {
        c.begin(session().history(), t);
        Update(t + 0.5f);
        for (char const* texture : {"icon_inventory_r", "icon_telescope_r", "perspective_forward_r", "icon_minimap_r"})
            EXPECT_FALSE(Shows(texture)) << c.name << ": " << texture;
        EXPECT_EQ(Shows("icon_rewind_r"), c.rewind) << c.name;
        session().history().PushEmpty(c.end, t + 1.0f);
        Update(t + 1.5f);
        EXPECT_TRUE(Shows("icon_minimap_r")) << "after the " << c.name;
        t += 2.0f;
    }
}

TEST_F(PlayButtons, TheReplaySpeedCyclesAndAnyOtherSpeedGoesBackToFull) {
    for (auto const& [from, to] : {std::pair{100, 50}, {50, 25}, {25, 100}, {75, 100}, {0, 100}})
        EXPECT_EQ(game::NextReplaySpeed(from), to) << from;
}

TEST(PlayButtonsAlpha, TheIconsFadeWithTheSessionsStarted) {
    EXPECT_FLOAT_EQ(game::SessionStartsAlpha(0), 1.0f);
    EXPECT_FLOAT_EQ(game::SessionStartsAlpha(3), 0.625f);
    EXPECT_FLOAT_EQ(game::SessionStartsAlpha(6), 0.25f);
    EXPECT_FLOAT_EQ(game::SessionStartsAlpha(40), 0.25f);
}

// The menu cursor presses a play button in the frame its face button is released, once. The click the
// menu stored in its own update (a frame older; here a release long past) plays no part.
TEST_F(PlayButtons, TheMenuCursorPressesAButtonOnceWhenItsFaceButtonIsReleased) {
    session().history().PushEmpty(EEvent::MenuOpened, 1.0f);
    Update(1.5f);
    game::game_data_t& data = session().context().game_data_;
    data.menu_cursor_ = Centre(Button("icon_play_r").rect);
    data.menu_cursor_click_ = 4;
    std::vector<int> closes;
    float t = 1.6f;
    for (std::optional<einput_phase> const a : {std::optional(einput_phase::began), std::optional(einput_phase::held),
                                                std::optional(einput_phase::ended), std::optional<einput_phase>(),
                                                std::optional<einput_phase>()}) {
        kestel::input_state input;
        if (a)
            input.key_phase[kestel::keys::pad_a] = *a;
        closes.push_back(Has(Update(t, input), EEvent::MenuClosed) ? 1 : 0);
        t += 0.02f;
    }
    EXPECT_EQ(closes, (std::vector<int>{0, 0, 1, 0, 0}));
}

TEST_F(PlayButtons, ATouchPressesTheButtonItEndsOnOnlyWhenItStartedOnOne) {
    math::Vec2<float> const rewind = Centre(Button("icon_rewind_r").rect);
    math::Vec2<float> const camera = Centre(Button("perspective_forward_r").rect);
    EXPECT_TRUE(Tap(1.0f, {0.5f, 0.5f}, camera).empty());
    EXPECT_EQ(prefs().GetUInt("perspective", 1), 1u);
    EXPECT_FALSE(Handled());

    Tap(1.5f, rewind, camera);
    EXPECT_EQ(prefs().GetUInt("perspective", 1), 0u);
    EXPECT_TRUE(Handled());
    Update(2.0f);  // the list of the next update shows the new setting
    EXPECT_TRUE(Shows("perspective_original_r"));
    ASSERT_EQ(session().state().sound_requests_.size(), 1u);
    EXPECT_EQ(session().state().sound_requests_.front().Name(), "menu_click0");
}

TEST_F(PlayButtons, TheRewindPushesRestartClosesAPopupAndChoosesATrip) {
    auto const events = Tap(1.0f, Centre(Button("icon_rewind_r").rect), Centre(Button("icon_rewind_r").rect));
    std::vector<EEvent> types;
    for (auto const& e : events)
        types.push_back(e.type);
    EXPECT_EQ(types, (std::vector<EEvent>{EEvent::Restart, EEvent::PopupClosed, EEvent::TripChosen}));
    EXPECT_EQ(events.front().Payload<EEvent::Restart>().value, 0);
    // The controller's Y button does the same.
    kestel::input_state input;
    input.key_phase[kestel::keys::pad_y] = einput_phase::ended;
    EXPECT_TRUE(Has(Update(2.0f, input), EEvent::Restart));
}

TEST_F(PlayButtons, HoldingTheReplayBackButtonMovesTheReplayAndItsTapOnlyClicks) {
    // Paused, so that only the buttons move the replay's clock.
    session().state().replay_ = {.time = 10.0f, .length = 20.0f, .paused = true, .speed = 100};
    game::GameEvent e;
    game::MakeEventReplayStarted(e, "run", 0, 0, 1.0f);
    session().history().PushEvent(std::move(e));
    Update(1.5f);
    EXPECT_FALSE(Shows("icon_rewind_r"));
    math::Vec2<float> const back = Centre(Button("icon_replay_bkw_r").rect);
    float const step = 1.0f / 60.0f;
    Tap(2.0f, back, back, einput_phase::held);
    Tap(2.1f, back, back, einput_phase::held);
    EXPECT_NEAR(session().state().replay_.time, 10.0f - 6.0f * step, 1e-5f);
    EXPECT_TRUE(Tap(2.2f, back, back).empty());
    EXPECT_NEAR(session().state().replay_.time, 10.0f - 6.0f * step, 1e-5f);
    EXPECT_EQ(session().state().sound_requests_.size(), 1u);

    math::Vec2<float> const speed = Centre(Button("icon_replay_speed_100_r").rect);
    Tap(2.3f, speed, speed);
    EXPECT_EQ(session().state().replay_.speed, 50);
    Update(2.4f);
    EXPECT_TRUE(Shows("icon_replay_speed_050_r"));
}

TEST_F(PlayButtons, TappingTheSkierCyclesFarNormalNearAndVeryFarBecomesNormal) {
    // The default camera looks along +y from the origin: a skier 10 m ahead sits in the middle.
    session().immortal().players_[0].center_ = {0.0f, 10.0f, 0.0f};
    using D = game::ECameraDistance;
    auto& distance = session().context().game_data_.camera_distance_;
    distance = D::Normal;
    float t = 2.0f;
    for (D const expected : {D::Near, D::Far, D::Normal, D::Near}) {
        auto const events = Tap(t, {0.5f, 0.5f}, {0.51f, 0.5f});
        EXPECT_TRUE(Has(events, EEvent::CameraZoomChanged));
        EXPECT_EQ(distance, expected);
        EXPECT_FALSE(Handled());
        t += 0.5f;
    }
    distance = D::VeryFar;
    Tap(t, {0.5f, 0.5f}, {0.5f, 0.5f});
    EXPECT_EQ(distance, D::Normal);
    EXPECT_FLOAT_EQ(session().context().game_data_.camera_base_distance_, 37.0f);

    // Within a second of closing the menu a tap on the skier does nothing.
    session().history().PushEmpty(EEvent::MenuOpened, t + 0.1f);
    session().history().PushEmpty(EEvent::MenuClosed, t + 0.2f);
    EXPECT_FALSE(Has(Tap(t + 0.9f, {0.5f, 0.5f}, {0.5f, 0.5f}), EEvent::CameraZoomChanged));
    EXPECT_TRUE(Has(Tap(t + 1.5f, {0.5f, 0.5f}, {0.5f, 0.5f}), EEvent::CameraZoomChanged));
}

TEST_F(PlayButtons, TheControllerOpensTheTelescopeOnlyWithOneInTheInventory) {
    EXPECT_FALSE(Has(Release(1.0f, kestel::keys::pad_dpad_up), EEvent::TelescopeOn));
    Give("telescope");
    EXPECT_TRUE(Has(Release(1.5f, kestel::keys::pad_dpad_up), EEvent::TelescopeOn));
    EXPECT_TRUE(Handled());
}

TEST_F(PlayButtons, TheSportChoiceWaitsForATapButAControllerKeepsTheStoredSport) {
    prefs().SetInt("is_sport_selected", 0);
    Update(1.0f);
    ASSERT_TRUE(Shows("icon_skis_one_tip_r"));
    ASSERT_TRUE(Shows("icon_snowboard_one_tip_r"));
    math::Vec2<float> const board = Centre(Button("icon_snowboard_one_tip_r").rect);
    Tap(1.5f, board, board);
    EXPECT_EQ(prefs().GetUInt("player_sport", 0), 3u);
    EXPECT_EQ(prefs().GetUInt("is_sport_selected", 0), 1u);
    Update(2.0f);
    EXPECT_FALSE(Shows("icon_skis_one_tip_r"));

    prefs().SetInt("is_sport_selected", 0);
    prefs().SetInt("player_sport", 9);
    kestel::input_state input;
    input.key_phase[kestel::keys::pad_x] = einput_phase::held;
    Update(2.5f, input);
    EXPECT_EQ(prefs().GetUInt("player_sport", 0), 1u);
    EXPECT_EQ(prefs().GetUInt("is_sport_selected", 0), 1u);
}

TEST_F(PlayButtons, TheRewindRectangleIsPublishedAndTheParticipantsBadgeSitsOnIt) {
    Update(1.0f);
    game::play_button_rects_t const& rects = session().context().game_data_.play_button_rects_;
    EXPECT_EQ(rects.rewind, Button("icon_rewind_r").rect);
    EXPECT_EQ(rects.participants, rects.rewind);
    // Square in pixels on the 400 x 640 screen.
    EXPECT_NEAR((rects.rewind.x1 - rects.rewind.x0) * 400.0f, (rects.rewind.y1 - rects.rewind.y0) * 640.0f, 1e-3f);
}

// In a room: the dice proposes a random challenge unless somebody is busy, and the invisible button
// over the participants badge warps to the other shown riders in id order, or, while the telescope
// follows participants, turns it to the next other one.
TEST_F(PlayButtons, InARoomTheBadgeWarpsToTheNextParticipantOrTurnsTheTelescope) {
    auto room = std::make_unique<game::MultiplayerSession>();
    for (std::uint32_t const id : {4u, 9u, 12u}) {
        room->participants_.insert_client(id);
        if (id == 4u)
            continue;  // the local rider has no remote frame
        game::ParticipantFrame& f = room->FindOrAddFrame(id);
        f.shown_position = {static_cast<float>(id) * 10.0f, 5.0f, 0.0f};
        f.velocity = {0.0f, 2.0f, 0.0f};
    }
    room->participants_.local_id_ = 4;
    session().state().multiplayer_ = std::move(room);
    game::MultiplayerSession& mp = *session().state().multiplayer_;
    Update(1.0f);
    EXPECT_TRUE(Shows("icon_dice_r"));
    EXPECT_FALSE(Shows("perspective_forward_r"));  // no camera choice in a room
    game::play_button_rects_t const& rects = session().context().game_data_.play_button_rects_;
    float const w = rects.rewind.x1 - rects.rewind.x0;
    EXPECT_NEAR(rects.participants.x0, rects.rewind.x0 + 1.25f * w, 1e-6f);
    EXPECT_EQ(Button("empty_black_r").rect, rects.participants);
    EXPECT_EQ(Button("empty_black_r").colour.w, 0.0f);

    std::vector<std::uint32_t> warped_to;
    for (float t : {1.1f, 1.2f, 1.3f, 1.4f}) {
        Update(t);
        auto const events = Tap(t + 0.05f, Centre(rects.participants), Centre(rects.participants));
        EXPECT_TRUE(Has(events, EEvent::Warp));
        warped_to.push_back(mp.warp_state_.participant_id);
    }
    EXPECT_EQ(warped_to, (std::vector<std::uint32_t>{9, 12, 9, 12}));  // never the local rider

    mp.participants_.client_challenges_[9] = 77;  // 9 runs a challenge of its own
    Update(2.0f);
    EXPECT_FALSE(Shows("icon_dice_r"));

    // The telescope following participants (no popup, room flag bit 0 clear): state 2.
    game::GameEvent on;
    game::FillEvent<EEvent::TelescopeOn>(on, 2.1f, game::kNoEventPosition, game::ns_events::empty_t<50>{});
    session().history().PushEvent(std::move(on));
    Update(2.2f);
    EXPECT_NEAR(rects.participants.x0, rects.rewind.x0 + 0.25f * w, 1e-6f);
    std::vector<std::uint32_t> followed;
    for (float t : {2.3f, 2.4f, 2.5f}) {
        Update(t);
        Tap(t + 0.05f, Centre(rects.participants), Centre(rects.participants));
        followed.push_back(mp.participants_.telescope_followed_id_);
    }
    EXPECT_EQ(followed, (std::vector<std::uint32_t>{9, 12, 9}));  // never the local participant
}

}  // namespace

namespace {

TEST(PlayButtonsTelescope, TheBlendComesInWithinHalfASecondAloneAndThreeSecondsInARoom) {
    struct Case {
        float blend;
        bool active;
        std::uint8_t state;
        float step;
        float want;
    };
    for (Case const c : {Case{0.0f, true, 0, 0.25f, 0.5f}, Case{0.9f, true, 0, 0.1f, 1.0f},
                         Case{0.0f, true, 1, 1.5f, 0.495f}, Case{0.5f, true, 2, 1.0f, 0.83f},
                         Case{0.5f, false, 0, 0.1f, 0.3f}, Case{0.1f, false, 1, 0.1f, 0.0f}})
        EXPECT_NEAR(game::NextTelescopeBlend(c.blend, c.active, c.state, c.step), c.want, 1e-5f)
            << c.blend << " " << c.active << " " << int(c.state);
}

kestel::input_state Drag(math::Vec2<float> from, math::Vec2<float> to) {
    kestel::input_state input;
    kestel::touch_t t = Touch(from, to, einput_phase::held);
    t.prev_pos = from;
    input.touches_rel.push_back(t);
    return input;
}

TEST_F(PlayButtons, AStartedTelescopeStandsByTheRiderTurnsWithADragAndKeepsItsLimits) {
    game::GameEvent e;
    game::FillEvent<EEvent::TelescopeOn>(e, 1.0f, game::kNoEventPosition, game::ns_events::empty_t<50>{});
    session().history().PushEvent(std::move(e));
    Update(1.0f);
    game::telescope_view_t const& t = session().state().telescope_;
    math::Vec3<float> const offset = misc::live_file::get_vec3("cam.telescope.offset", {});
    math::Vec3<float> const anchor = game::GetPlayerCenterPosition(session().context().immortal_.Data().players_[0]) + offset;
    EXPECT_NEAR(t.blend, 2.0f / 60.0f, 1e-5f);
    EXPECT_NEAR(t.pitch, 2.0943952f, 1e-5f);  // 30 degrees below the horizon
    EXPECT_EQ(t.anchor, anchor);
    EXPECT_EQ(t.eye, anchor);

    float const yaw = t.yaw;
    Update(1.1f, Drag({0.3f, 0.5f}, {0.4f, 0.5f}));
    EXPECT_NEAR(t.yaw, yaw + 0.4f, 1e-5f);
    EXPECT_TRUE(Handled());

    // A long drag upwards would tip the view past the configured pitch range.
    math::Vec2<float> const range = misc::live_file::get_vec2("cam.telescope.phi_minmax_deg", {});
    Update(1.2f, Drag({0.3f, 0.9f}, {0.3f, 0.0f}));
    EXPECT_NEAR(t.pitch, std::max(range.x, range.y) * 3.14159265f / 180.0f, 1e-5f);
    Update(1.3f, Drag({0.3f, 0.0f}, {0.3f, 1.0f}));
    Update(1.4f, Drag({0.3f, 0.0f}, {0.3f, 1.0f}));
    EXPECT_NEAR(t.pitch, std::min(range.x, range.y) * 3.14159265f / 180.0f, 1e-5f);

    // Off again: the blend runs out at 2 per second.
    session().history().PushEmpty(EEvent::TelescopeOff, 1.5f);
    float const blend = t.blend;
    Update(1.5f);
    EXPECT_NEAR(t.blend, std::max(blend - 2.0f / 60.0f, 0.0f), 1e-5f);
}

}  // namespace

namespace {

// A paused replay of challenge 0's last run, 10 s long, half-way through: a drag that starts in the
// bottom tenth of the screen scrubs the run towards the touched point and turns nothing; one that
// starts above it turns the orbit and leaves the time alone.
TEST_F(PlayButtons, ATouchOnTheTimeLineScrubsTheReplayInsteadOfTurningIt) {
    game::GhostRecorder run;
    for (float t : {0.0f, 5.0f, 10.0f}) {
        run.track.times.push_back(t);
        run.track.parts.push_back({game::CharacterPart{.from = {0, 0, 0}, .to = {0, 0, 1}, .kind = 5}});
    }
    run.valid = true;
    session().state().ghost_last_[0] = run;
    game::GameEvent e;
    game::MakeEventReplayStarted(e, "run", 0, 2, 1.0f);
    session().history().PushEvent(std::move(e));
    Update(1.0f);
    game::replay_view_t& replay = session().state().replay_;
    EXPECT_EQ(replay.length, 10.0f);
    replay.time = 5.0f;
    replay.paused = true;

    float const yaw = replay.yaw_target;
    Update(2.0f, Drag({0.5f, 0.95f}, {0.7f, 0.96f}));  // 0.7 of the screen: 7.5 s into the run
    float const step = 1.0f / 60.0f;
    EXPECT_NEAR(replay.time, 5.0f + 2.5f * 2.0f * step, 1e-4f);
    EXPECT_EQ(replay.yaw_target, yaw);
    ASSERT_TRUE(replay.scrub_time.has_value());
    EXPECT_FLOAT_EQ(*replay.scrub_time, 2.0f);
    EXPECT_FLOAT_EQ(replay.scrub_x, 0.7f);

    float const time = replay.time;
    Update(3.0f, Drag({0.5f, 0.5f}, {0.6f, 0.5f}));
    EXPECT_EQ(replay.time, time);
    EXPECT_NE(replay.yaw_target, yaw);
}

// The controller leaves a replay with Y, B, Start, Back or the back key, released; A does not.
TEST_F(PlayButtons, TheControllerLeavesAReplayWithItsBackButtons) {
    struct Case {
        std::uint8_t key;
        bool leaves;
    };
    Case const cases[] = {{kestel::keys::pad_y, true},     {kestel::keys::pad_b, true},
                          {kestel::keys::pad_start, true}, {kestel::keys::pad_back, true},
                          {6, true},                       {kestel::keys::pad_a, false}};
    float t = 1.0f;
    for (Case const& c : cases) {
        game::GameEvent e;
        game::MakeEventReplayStarted(e, "run", 0, 0, t);
        session().history().PushEvent(std::move(e));
        Update(t + 0.1f);
        kestel::input_state input;
        input.key_phase[kestel::keys::pad_left_shoulder] = einput_phase::held;  // the controller is in use
        input.key_phase[c.key] = einput_phase::ended;
        auto const events = Update(t + 0.2f, input);
        auto const ends = std::count_if(events.begin(), events.end(),
                                        [](game::GameEvent const& e) { return e.type == EEvent::ReplayEnded; });
        EXPECT_EQ(ends, c.leaves ? 1 : 0) << static_cast<int>(c.key);  // one end, however many keys ask
        session().history().PushEmpty(EEvent::ReplayEnded, t + 0.3f);
        t += 1.0f;
    }
}

// The replay camera keeps 25 m over the snow: the largest pitch of the range, in steps of 2 degrees
// down from its upper end, at which it stands that high; the upper end when none does.
TEST(ReplayPitchLimit, TheCameraStaysAboveTheGround) {
    auto const flat = [](math::Vec2<float>) { return 0.0f; };
    // Rising 1 m per metre towards +x: a camera out east is always buried.
    auto const wall = [](math::Vec2<float> p) { return p.x; };
    struct Case {
        char const* what;
        math::Vec2<float> range;
        float distance;
        float yaw;
        math::Vec3<float> focus;
        std::function<float(math::Vec2<float>)> ground;
        float want;
    };
    Case const cases[] = {
        {"high enough at once", {10, 80}, 100, 0, {0, 0, 10}, flat, 80},   // 10 + 100 cos 80 = 27.4
        {"close over flat snow", {10, 80}, 30, 0, {0, 0, 0}, flat, 32},    // 30 cos 32 = 25.4 > 25
        {"buried everywhere", {10, 80}, 30, 0, {0, 0, 0}, wall, 80},
        {"away from the wall", {10, 80}, 30, 180, {0, 0, 0}, wall, 80},  // the ground falls westwards
        {"empty range", {50, 50}, 30, 0, {0, 0, 0}, flat, 50},
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(game::ReplayPitchLimit(c.range, c.distance, c.yaw, c.focus, c.ground), c.want) << c.what;
}

}  // namespace

TEST(ScrubbedReplayTime, TheTimeLineMapsOntoTheRunAndTheTimeEasesTowardsIt) {
    struct Case {
        float time, touch_x, last_key, length, step, want;
    };
    Case const cases[] = {
        {0.0f, 0.9f, 10.0f, 10.0f, 0.25f, 5.0f},   // the right end: half-way there in one quarter second
        {4.0f, 0.5f, 10.0f, 10.0f, 0.5f, 5.0f},    // the middle, reached at once
        {4.0f, 0.0f, 10.0f, 10.0f, 0.5f, 0.0f},    // left of the line: the start
        {4.0f, 1.0f, 10.0f, 10.0f, 0.5f, 10.0f},   // right of it: the end
        {0.0f, 0.9f, 0.2f, 10.0f, 0.5f, 1.0f},     // a short run counts as 1 s
        {0.0f, 0.9f, 10.0f, 3.0f, 0.5f, 3.0f},     // never past the replay's length
    };
    for (Case const& c : cases)
        EXPECT_NEAR(game::ScrubbedReplayTime(c.time, c.touch_x, c.last_key, c.length, c.step), c.want, 1e-5f)
            << c.time << " " << c.touch_x << " " << c.last_key << " " << c.length;
}
