// A challenge run driven update by update on a small course: the rider is placed where a scripted
// run takes it, and the handler's events, sounds and texts are read back from the session.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "game_src/general_handlers/challenges/challenge_results.h"
#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/challenges/challenge_handler.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"
#include "game_src/session/session_state.h"
#include "game_src/events/sound_request.h"
#include "kestel_src/input_state.h"
#include "game_src/handler_fixture.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/multiplayer/multiplayer_session.h"

namespace {

using game::EEvent;
using V3 = math::Vec3<float>;

// Gates 10 wide across the y axis at y = 0, -50 and -100.
game::ChallengeInfo Course(std::uint8_t kind, std::string name) {
    game::ChallengeInfo c;
    c.gates_ = {{{-5, 0, 0}, {5, 0, 0}}, {{-5, -50, 0}, {5, -50, 0}}, {{-5, -100, 0}, {5, -100, 0}}};
    c.beamlight_gates_ = c.gates_;
    c.kind_ = kind;
    c.thresholds_.assign({60.0f, 50.0f, 40.0f});
    c.name_ = name;
    c.name_u32_.assign(name.begin(), name.end());
    c.reference_speed_ = 10.0f;
    return c;
}

class ChallengeRun : public ::testing::Test {
public:
    void SetUp() override {
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        info->challenges_.push_back(Course(1, "slalom"));
        game::ChallengeInfo tricks = Course(2, "tricks");
        tricks.time_limit_ = 5.0f;
        for (auto& g : tricks.gates_)
            g.first.x += 1000.0f, g.second.x += 1000.0f;
        info->challenges_.push_back(tricks);
        game::ChallengeInfo gate_tricks = Course(3, "gatetricks");
        gate_tricks.time_limit_ = 5.0f;
        for (auto& g : gate_tricks.gates_)
            g.first.x += 2000.0f, g.second.x += 2000.0f;
        info->challenges_.push_back(gate_tricks);
        s.immortal().scene_info_ = std::move(info);
        s.context().immortal_.SetCurrentScene("testberg");
    }

    // One update with the rider's centre at (x, y).
    void Step(float x, float y) {
        t += 0.1f;
        s.immortal().players_[0].center_ = V3{x, y, 0.0f};
        s.state().sound_requests_.clear();
        h.Update(t);
    }
    // Events of the type that this update pushed (they wait in the incoming queue).
    std::vector<game::GameEvent> Pushed(EEvent type) {
        std::vector<game::GameEvent> out;
        for (game::GameEvent const& e : s.history().Incoming())
            if (e.type == type)
                out.push_back(e);
        return out;
    }
    bool Sounded(std::string_view name) {
        auto const& sounds = s.state().sound_requests_;
        return std::any_of(sounds.begin(), sounds.end(), [&](game::sound_request_t const& r) { return r.Name() == name; });
    }
    bool Showing(std::u32string const& text) {
        auto const& texts = s.state().simple_renderers_;
        return std::any_of(texts.begin(), texts.end(),
                           [&](game::SimpleRenderer const& r) { return r.text_ && r.text_->text == text; });
    }
    // Starts challenge `index`: the rider crosses its gate 0 from above.
    void CrossStart(float x) {
        Step(x, 5.0f);
        Step(x, -2.0f);
    }

    test::HandlerFixture<game::ChallengeHandler> h;
    test::SessionFixture& s = h.session();

    // The current mountain's achievements as the saved game keeps them.
    game::SceneAchievements& Record() {
        return s.context().saved_game_._GetSceneAchivements_Mutable(*s.immortal().current_scene_,
                                                                     *s.immortal().scene_info_);
    }
    float t = 1.0f;
};

TEST_F(ChallengeRun, AGateRunStartsTracksItsGatesAndFinishes) {
    CrossStart(0.0f);
    auto const started = Pushed(EEvent::ChallengeStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Payload<EEvent::ChallengeStarted>().challenge, 0u);
    EXPECT_EQ(started[0].Payload<EEvent::ChallengeStarted>().mode, 0u);  // alone
    auto const gate0 = Pushed(EEvent::ChallengeStep);
    ASSERT_EQ(gate0.size(), 1u);
    EXPECT_EQ(gate0[0].Payload<EEvent::ChallengeStep>().challenge, 0u);
    EXPECT_EQ(gate0[0].Payload<EEvent::ChallengeStep>().gate, 0u);
    EXPECT_TRUE(Showing(U"First try on slalom"));

    Step(0.0f, -10.0f);  // the start arrives; nothing to pass yet
    EXPECT_TRUE(Pushed(EEvent::ChallengeStep).empty());
    Step(0.0f, -48.0f);
    Step(0.0f, -52.0f);
    auto const gate1 = Pushed(EEvent::ChallengeStep);
    ASSERT_EQ(gate1.size(), 1u);
    auto const& step1 = gate1[0].Payload<EEvent::ChallengeStep>();
    EXPECT_EQ(step1.gate, 1u);
    EXPECT_EQ(step1.kind, 0u);
    EXPECT_NEAR(step1.play_time, 0.3f, 1e-3f);  // play seconds since the start
    ASSERT_TRUE(step1.reference_time);
    EXPECT_NEAR(*step1.reference_time, 0.5f * 60.0f, 1e-3f);  // half the course at the bronze time

    Step(0.0f, -98.0f);
    Step(0.0f, -102.0f);
    ASSERT_EQ(Pushed(EEvent::ChallengeStep).size(), 1u);
    EXPECT_TRUE(Pushed(EEvent::ChallengeResult).empty());

    Step(0.0f, -110.0f);  // the last gate's step arrives: the run is finished
    auto const results = Pushed(EEvent::ChallengeResult);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(Sounded("challenge_finished0"));
    game::ChallengeFinishedData const d = game::FromResultPayload(results[0].Payload<EEvent::ChallengeResult>());
    EXPECT_EQ(d.challenge_index, 0u);
    ASSERT_TRUE(d.result);
    EXPECT_NEAR(*d.result, 0.6f, 1e-3f);
    EXPECT_EQ(d.new_level, 3u);
    EXPECT_EQ(d.improved, 1);

    Step(0.0f, -120.0f);  // over: nothing more
    EXPECT_TRUE(Pushed(EEvent::ChallengeResult).empty());
    EXPECT_TRUE(Pushed(EEvent::ChallengeEnded).empty());
}

// The finished event's result goes into the mountain's achievements and through them into the saved
// game, from which a later run rebuilds them; a slower second run is kept too, but its split times
// do not replace the record's.
TEST_F(ChallengeRun, AFinishedRunIsStoredInTheSavedGameAndSurvivesASaveAndLoad) {
    auto const run = [this](int steps_per_leg) {
        CrossStart(0.0f);
        Step(0.0f, -10.0f);  // the start arrives
        for (float const y : {-50.0f, -100.0f}) {
            for (int i = 1; i < steps_per_leg; ++i)
                Step(0.0f, y + 50.0f - 48.0f * static_cast<float>(i) / static_cast<float>(steps_per_leg - 1));
            Step(0.0f, y - 2.0f);
        }
        Step(0.0f, -110.0f);  // the last gate's step arrives: finished
        Step(0.0f, -115.0f);  // the finished event arrives: stored
    };
    run(2);
    EXPECT_EQ(Pushed(EEvent::ChallengeImproved).size(), 1u);  // gold gained raises the mountain's count
    EXPECT_EQ(Pushed(EEvent::PopupOpened).size(), 1u);
    EXPECT_TRUE(Showing(U"New challenge finished! Gold!"));
    // The run is on the session's state stack for the map that opens on it: Gold and three ski passes won.
    ASSERT_EQ(s.state().state_stack_.size(), 1u);
    game::challenge_result_state_t const first = s.state().state_stack_.back();
    EXPECT_EQ(first.challenge_index, 0u);
    EXPECT_EQ(first.level_before, 0u);
    EXPECT_EQ(first.level_after, 3u);
    EXPECT_EQ(first.skipasses_before, 0u);
    EXPECT_EQ(first.skipasses_after, 3u);
    EXPECT_TRUE(first.levels_valid);
    ASSERT_TRUE(first.result);
    EXPECT_NEAR(*first.result, 0.6f, 1e-3f);
    EXPECT_FALSE(first.previous_last);

    game::preference_map_t const& strings = s.context().saved_game_.Strings();
    auto const value = [&](std::string const& field) {
        auto const it = strings.find("scene_achievements.testberg." + field + ".slalom");
        return it == strings.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(value("cname_to_results_"), "0.6");
    EXPECT_EQ(value("cname_to_last_result_"), "0.600000");
    EXPECT_EQ(value("cname_to_num_starts_"), "1");
    EXPECT_EQ(value("cname_to_gatetimes_"), "0 0.3 0.5");
    std::vector<float> const record_splits = Record().cname_to_gatetimes_.at("slalom");

    // A slower run: kept behind the best, the record's split times stay.
    s.history().PushEmpty(EEvent::PopupClosed, t + 0.05f);
    run(4);
    EXPECT_TRUE(Showing(U"Challenge finished! Gold!"));
    // The slower run on top: the level stays Gold, nothing more won; the first run was the last before it.
    ASSERT_EQ(s.state().state_stack_.size(), 2u);
    game::challenge_result_state_t const second = s.state().state_stack_.back();
    EXPECT_EQ(second.level_before, 3u);
    EXPECT_EQ(second.level_after, 3u);
    EXPECT_EQ(second.skipasses_after, second.skipasses_before);
    ASSERT_TRUE(second.previous_last);
    EXPECT_NEAR(*second.previous_last, 0.6f, 1e-3f);
    // Times are sums of float steps: compare them within a millisecond.
    auto const near_all = [](std::vector<float> const& got, std::vector<float> const& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-3f) << i;
    };
    auto const floats_of = [](std::string const& text) {
        std::vector<float> out;
        std::istringstream in(text);
        for (float f; in >> f;)
            out.push_back(f);
        return out;
    };
    near_all(floats_of(value("cname_to_results_")), {0.6f, 1.0f});
    EXPECT_EQ(value("cname_to_gatetimes_"), "0 0.3 0.5");

    // Saved as text and read back into a fresh holder, as the next start of the game does.
    game::SavedGameHolder loaded;
    loaded.Strings() = game::raw_string_to_map(game::PreferencesUtil::MapToRawString(strings),
                                               [](std::string_view, std::string v) { return v; });
    game::SceneAchievements const& a = loaded.GetSceneAchivements(game::SceneHeader("testberg"), *s.immortal().scene_info_);
    near_all(a.cname_to_results_.at("slalom"), {0.6f, 1.0f});
    EXPECT_EQ(a.cname_to_result_sports_.at("slalom").size(), 2u);
    EXPECT_FLOAT_EQ(a.GetChallengeResults(s.immortal().scene_info_->challenges_[0], true).best_->result_, 0.6f);
    EXPECT_NEAR(a.cname_to_last_result_.at("slalom"), 1.0f, 1e-3f);
    EXPECT_EQ(a.cname_to_num_starts_.at("slalom"), 2u);
    near_all(a.cname_to_gatetimes_.at("slalom"), record_splits);
    EXPECT_TRUE(a.cname_to_results_.at("tricks").empty());  // every challenge of the scene has its entry
}

TEST_F(ChallengeRun, CrossingTheStartLineBackwardsStartsNothing) {
    Step(0.0f, -2.0f);
    Step(0.0f, 5.0f);
    EXPECT_TRUE(Pushed(EEvent::ChallengeStarted).empty());
    EXPECT_TRUE(Pushed(EEvent::ChallengeStep).empty());
}

TEST_F(ChallengeRun, ALockedChallengeDoesNotStartUntilItsSkiPassesAreCollected) {
    auto& info = *s.immortal().scene_info_;
    info.challenges_[0].required_skipasses_ = 1;
    info.skipasses_.push_back({.pos_ = {500, 500, 0}, .warp_ = std::nullopt, .name_ = "pass", .text_ = {}});
    CrossStart(0.0f);
    EXPECT_TRUE(Pushed(EEvent::ChallengeStarted).empty());
    EXPECT_TRUE(s.state().simple_renderers_.empty());  // silently

    Step(0.0f, 5.0f);
    s.context().saved_game_.InsertCollectedEntity(*s.immortal().current_scene_, *s.immortal().scene_info_, "pass");
    Step(0.0f, -2.0f);
    EXPECT_EQ(Pushed(EEvent::ChallengeStarted).size(), 1u);
}

// Medals won on the mountain open a locked challenge as ski passes do; timed-trick medals do not
// count.
TEST_F(ChallengeRun, MedalsWonOnTheMountainOpenALockedChallenge) {
    s.immortal().scene_info_->challenges_[0].required_skipasses_ = 2;
    Record().cname_to_results_["tricks"] = {100.0f};  // every level of the timed tricks
    CrossStart(0.0f);
    EXPECT_TRUE(Pushed(EEvent::ChallengeStarted).empty());

    Step(0.0f, 5.0f);
    Record().cname_to_results_["gatetricks"] = {100.0f};
    Step(0.0f, -2.0f);
    EXPECT_EQ(Pushed(EEvent::ChallengeStarted).size(), 1u);
}

TEST_F(ChallengeRun, PassingBesideAGateAbortsWithGateMissed) {
    CrossStart(0.0f);
    Step(0.0f, -10.0f);
    Step(20.0f, -48.0f);
    Step(20.0f, -52.0f);
    auto const ended = Pushed(EEvent::ChallengeEnded);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].Payload<EEvent::ChallengeEnded>().reason, 2u);  // off course
    EXPECT_TRUE(Sounded("challenge_aborted0"));
    EXPECT_TRUE(Showing(U"Gate missed"));
    EXPECT_EQ(Record().cname_to_num_aborts_.at(s.immortal().scene_info_->challenges_[0].name_), 1u);
}

TEST_F(ChallengeRun, LeavingTheCourseAbortsWithoutCrossingALine) {
    CrossStart(0.0f);
    Step(0.0f, -5.0f);   // the start arrives
    Step(0.0f, -30.0f);  // 20 from gate 1
    Step(0.0f, -10.0f);  // 40
    EXPECT_TRUE(Pushed(EEvent::ChallengeEnded).empty());
    Step(0.0f, 6.0f);    // 56: more than 35 beyond the closest approach
    ASSERT_EQ(Pushed(EEvent::ChallengeEnded).size(), 1u);
}

TEST_F(ChallengeRun, TimeUpFinishesATrickRunAndAbortsAGateTrickRun) {
    CrossStart(1000.0f);
    ASSERT_EQ(Pushed(EEvent::ChallengeStarted).size(), 1u);
    int steps = 0;
    while (steps < 60 && Pushed(EEvent::ChallengeResult).empty()) {
        Step(1000.0f, -3.0f);
        ++steps;
        EXPECT_TRUE(Pushed(EEvent::ChallengeEnded).empty());
    }
    EXPECT_GE(steps, 50);  // 5 s of play at 0.1 s a step
    EXPECT_LE(steps, 51);
    Step(1000.0f, -3.0f);
    s.history().PushEmpty(EEvent::PopupClosed, t);  // the results popup of the finished run

    CrossStart(2000.0f);
    ASSERT_EQ(Pushed(EEvent::ChallengeStarted).size(), 1u);
    for (int i = 0; i < 52; ++i) {
        Step(2000.0f, -3.0f);
        if (!Pushed(EEvent::ChallengeEnded).empty())
            break;
    }
    auto const ended = Pushed(EEvent::ChallengeEnded);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].Payload<EEvent::ChallengeEnded>().reason, 0u);  // out of time
    EXPECT_TRUE(Showing(U"Out of time"));
}

TEST_F(ChallengeRun, TheSecondAndFifthAbortOnAMountainShowTheRewindHint) {
    std::u32string const hint = U"Hint: Press rewind to restart challenge";
    std::vector<bool> shown;
    for (int run = 0; run < 5; ++run) {
        s.state().simple_renderers_.clear();
        CrossStart(0.0f);
        Step(0.0f, -10.0f);
        Step(20.0f, -48.0f);
        Step(20.0f, -52.0f);  // missed
        ASSERT_EQ(Pushed(EEvent::ChallengeEnded).size(), 1u);
        shown.push_back(Showing(hint));
        Step(0.0f, 20.0f);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, false, true}));
}

TEST_F(ChallengeRun, AStartNamingNoChallengeOfTheSceneIsEndedWithoutIndexing) {
    // As a peer or a stale history could deliver it.
    game::GameEvent e;
    game::MakeEventChallengeStarted(e, 7, 0, 99, 0, t, {}, {0, 0, 0});
    s.history().PushEvent(std::move(e));
    game::GameEvent step;
    game::FillEvent<EEvent::ChallengeStep>(
        step, t, game::kNoEventPosition, game::ns_events::challenge_step_t{.challenge = 7, .gate = 1000000});
    s.history().PushEvent(std::move(step));
    Step(0.0f, 5.0f);
    auto const ended = Pushed(EEvent::ChallengeEnded);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].Payload<EEvent::ChallengeEnded>().challenge, 7u);
    Step(0.0f, -2.0f);  // the bad run is over: the course starts normally
    EXPECT_EQ(Pushed(EEvent::ChallengeStarted).size(), 1u);
}

TEST_F(ChallengeRun, AStepNamingAGateOutsideTheCourseCountsForNothing) {
    CrossStart(0.0f);
    game::GameEvent step;
    game::FillEvent<EEvent::ChallengeStep>(
        step, t, game::kNoEventPosition,
        game::ns_events::challenge_step_t{.challenge = 0, .gate = 4000000000u});
    s.history().PushEvent(std::move(step));
    Step(0.0f, -10.0f);
    Step(0.0f, -48.0f);
    Step(0.0f, -52.0f);
    auto const passed = Pushed(EEvent::ChallengeStep);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].Payload<EEvent::ChallengeStep>().gate, 1u);
}

// Duels in a room of two: the local rider and rider 2, the room's newest.
class DuelRun : public ChallengeRun {
public:
    void Room(bool newest_fights, bool newest_busy = false) {
        auto room = std::make_unique<game::MultiplayerSession>();
        game::client_uid_t const local = s.context().game_data_.local_id_;
        room->participants_.local_id_ = local;
        room->participants_.insert_client(local);
        room->participants_.insert_client(2);
        // The last shared challenge rider 2 finished, fought with weapons or not.
        game::challenge_record_t last;
        last.mode_flag = newest_fights;
        last.members.push_back({.uid = 2, .state = game::member_t::Finished});
        room->participants_.challenges_[9] = last;
        room->participants_.finished_challenges_ = {9};
        if (newest_busy)
            room->participants_.client_challenges_[2] = 77;
        s.state().multiplayer_ = std::move(room);
    }
    game::MultiplayerSession& Room() { return *s.state().multiplayer_; }
    // One update with a tap at (x, y) of the screen.
    void Tap(float x, float y) {
        t += 0.1f;
        kestel::input_state in;
        kestel::touch_t touch;
        touch.pos = {x, y};
        touch.phase = kestel::einput_phase::began_ended;
        in.touches_rel.push_back(touch);
        s.state().sound_requests_.clear();
        h.Update(t, in);
    }
};

TEST_F(DuelRun, AProposalWarpsToTheStartBeepsEachSecondAndStartsAfterThree) {
    Room(true);
    CrossStart(0.0f);
    ASSERT_EQ(Pushed(EEvent::Participant).size(), 1u) << "a start line crossed in a room proposes a duel";
    EXPECT_TRUE(Pushed(EEvent::ChallengeStarted).empty());
    Step(0.0f, -3.0f);
    EXPECT_EQ(Pushed(EEvent::Warp).size(), 1u);
    ASSERT_EQ(Pushed(EEvent::PopupOpened).size(), 1u);
    EXPECT_EQ(Room().duel_mode_, 1) << "the newest rider fights with weapons: battle";
    float const opened = t;
    std::vector<std::pair<std::string, float>> beeps;
    std::optional<float> started;
    for (int i = 0; i < 40 && !started; ++i) {
        Step(0.0f, -3.0f);
        for (char const* name : {"mplayer_cstartbeep0", "mplayer_cstartbeep1", "mplayer_cstartbeep2",
                                 "mplayer_cstartbeep3"})
            if (Sounded(name))
                beeps.emplace_back(name, t - opened);
        if (!Pushed(EEvent::ChallengeStarted).empty())
            started = t - opened;
    }
    ASSERT_TRUE(started);
    EXPECT_NEAR(*started, 3.0f, 0.15f);
    ASSERT_EQ(beeps.size(), 4u);
    for (std::size_t k = 0; k < beeps.size(); ++k) {
        EXPECT_EQ(beeps[k].first, "mplayer_cstartbeep" + std::to_string(k));
        EXPECT_NEAR(beeps[k].second, static_cast<float>(k), 0.15f) << k;
    }
    auto const run = Pushed(EEvent::ChallengeStarted)[0].Payload<EEvent::ChallengeStarted>();
    EXPECT_EQ(run.mode, 1u);
}

TEST_F(DuelRun, TheProposerTapsBetweenRaceAndBattleWhileItCountsDown) {
    Room(false);
    CrossStart(0.0f);
    Step(0.0f, -3.0f);
    EXPECT_EQ(Room().duel_mode_, 2) << "the newest rider does not fight: race";
    Tap(0.3f, 0.9f);  // race is already chosen
    EXPECT_EQ(Room().duel_mode_, 2);
    EXPECT_FALSE(Sounded("menu_click0"));
    Tap(0.7f, 0.9f);
    EXPECT_EQ(Room().duel_mode_, 1);
    EXPECT_TRUE(Sounded("menu_click0"));
    Tap(0.7f, 0.5f);  // too high up on the screen
    EXPECT_EQ(Room().duel_mode_, 1);
    Tap(0.3f, 0.95f);
    EXPECT_EQ(Room().duel_mode_, 2);
}

TEST_F(DuelRun, NoStartLineIsWatchedWhileARiderOfTheRoomIsBusy) {
    Room(false, true);
    CrossStart(0.0f);
    EXPECT_TRUE(Pushed(EEvent::Participant).empty());
    EXPECT_TRUE(Pushed(EEvent::ChallengeStarted).empty());
}

TEST_F(DuelRun, TheRoomsLastChallengeIsTakenUpAgainOrDeclinedFromItsPopup) {
    Room(false);
    auto offer = [&](std::uint32_t challenge_index) {
        game::SceneParticipants& p = Room().participants_;
        p.finished_challenges_ = {9};
        p.challenges_[9] = {.challenge_index = challenge_index, .starter_uid = 2};
        game::GameEvent popup;
        game::MakeEventPopup(popup, game::ns_popup::kModal, game::ns_popup::kDuelInvitation, {}, t);
        s.history().PushEvent(std::move(popup));
        Step(0.0f, 20.0f);
    };
    offer(7);  // a peer's index naming no challenge here
    Tap(0.35f, 0.9f);
    EXPECT_TRUE(Pushed(EEvent::PopupClosed).empty());
    EXPECT_TRUE(Pushed(EEvent::Participant).empty());
    EXPECT_FALSE(h.Handled());

    offer(0);
    Tap(0.65f, 0.9f);
    EXPECT_EQ(Pushed(EEvent::PopupClosed).size(), 1u);
    EXPECT_TRUE(Pushed(EEvent::Participant).empty()) << "declined";

    offer(0);
    Tap(0.35f, 0.9f);
    EXPECT_EQ(Pushed(EEvent::PopupClosed).size(), 1u);
    auto const proposals = Pushed(EEvent::Participant);
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].Payload<EEvent::Participant>().challenge, 0u);
    EXPECT_TRUE(h.Handled());
    // The proposal then counts down like any other.
    Step(0.0f, 20.0f);
    EXPECT_EQ(Pushed(EEvent::Warp).size(), 1u);
}

// The demo mountain's slalom as the scene info builder made it from the mountain's description: the
// rider is taken through the middle of every gate from above the start line to below the finish.
TEST(ChallengeRunOnFirnhorn, TheSlalomStartsPassesEveryGateAndFinishes) {
    game::ns_serialization::loaded_scene_t loaded = game::ns_serialization::LoadSceneFromAssets(
        game::ESceneBuildQuality::GQ3, "firnhorn", {.scene_info_ = true});
    ASSERT_TRUE(loaded.scene_info_);
    auto const& challenges = loaded.scene_info_->challenges_;
    auto const slalom = std::find_if(challenges.begin(), challenges.end(),
                                     [](game::ChallengeInfo const& c) { return c.kind_ == 1 && c.gates_.size() >= 3; });
    ASSERT_NE(slalom, challenges.end());
    auto const index = static_cast<std::uint32_t>(slalom - challenges.begin());
    std::vector<game::gate_segment_t> const gates = slalom->gates_;

    test::HandlerFixture<game::ChallengeHandler> h;
    h.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>(std::move(*loaded.scene_info_));
    h.context().immortal_.SetCurrentScene("firnhorn");
    float t = 1.0f;
    std::vector<game::GameEvent> pushed;
    std::vector<std::string> sounds;
    auto const step = [&](V3 at) {
        t += 0.05f;
        h.immortal().players_[0].center_ = at;
        h.state().sound_requests_.clear();
        for (game::GameEvent const& e : h.Update(t))
            pushed.push_back(e);
        for (std::string const& name : h.Sounds())
            sounds.push_back(name);
    };
    auto const mid = [&](std::size_t g) { return (gates[g].first + gates[g].second) * 0.5f; };

    // Down the course: 2 m before and after each gate, along the line between gate midpoints.
    for (std::size_t g = 0; g < gates.size(); ++g) {
        V3 const next = g + 1 < gates.size() ? mid(g + 1) : mid(g) + (mid(g) - mid(g - 1));
        V3 const prev = g > 0 ? mid(g - 1) : mid(g) - (next - mid(g));
        V3 const in = mid(g) - (mid(g) - prev) * (2.0f / math::length(mid(g) - prev));
        V3 const out = mid(g) + (next - mid(g)) * (2.0f / math::length(next - mid(g)));
        step(in);
        step(out);
        if (g == 0) {
            ASSERT_EQ(std::count_if(pushed.begin(), pushed.end(),
                                    [](game::GameEvent const& e) { return e.type == EEvent::ChallengeStarted; }),
                      1);
            ASSERT_EQ(pushed.back().type, EEvent::ChallengeStep);
            EXPECT_EQ(pushed.back().Payload<EEvent::ChallengeStep>().challenge, index);
            EXPECT_EQ(pushed.back().Payload<EEvent::ChallengeStep>().gate, 0u);
        }
    }
    step(mid(gates.size() - 1) + (mid(gates.size() - 1) - mid(gates.size() - 2)) * 0.5f);

    std::vector<std::uint32_t> passed;
    for (game::GameEvent const& e : pushed)
        if (auto const* p = e.PayloadIf<EEvent::ChallengeStep>(); p && p->kind == 0)
            passed.push_back(p->gate);
    std::vector<std::uint32_t> every(gates.size());
    std::iota(every.begin(), every.end(), 0u);
    EXPECT_EQ(passed, every);
    EXPECT_TRUE(std::none_of(pushed.begin(), pushed.end(),
                             [](game::GameEvent const& e) { return e.type == EEvent::ChallengeEnded; }));
    ASSERT_EQ(pushed.back().type, EEvent::ChallengeResult);
    EXPECT_EQ(game::FromResultPayload(pushed.back().Payload<EEvent::ChallengeResult>()).challenge_index, index);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "challenge_finished0"), sounds.end());
}

}  // namespace
