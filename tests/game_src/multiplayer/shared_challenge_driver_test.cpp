// The multiplayer update's shared-challenge steps: bringing the local player into the room's
// challenge, ending silent and lone members, and closing the challenge with its results popup.

#include "game_src/multiplayer/shared_challenge_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game_src/events/popup_kinds.h"
#include "game_src/multiplayer/game_messages.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"

namespace {

using namespace game;
using enum EEvent;
using K = ClientGeneralInfo;

// The local player is a client like the others. ThreeRunning makes it the starter, while Room
// below lets the other client start, so that the local one is left to join.
constexpr client_uid_t kLocal = 1;
constexpr client_uid_t kOther = 2;

TEST(SharedChallengeDriver, TheJoinStepTakesTheFirstCaseThatHolds) {
    struct case_t {
        char const* what;
        join_situation_t s;
        EJoinStep step;
    };
    // Several rows also set a flag that belongs to a later case, to show that the earlier one
    // wins. None can also mean wait: 0.2 s after a crash nothing is done, although the rider roams
    // freely and a popup is open.
    case_t const cases[] = {
        {"roaming freely", {.free_roaming = true}, EJoinStep::Join},
        {"crashed 0.2 s ago", {.crashed_for = 0.2f, .popup_open = true, .free_roaming = true}, EJoinStep::None},
        {"crashed 0.3 s ago", {.crashed_for = 0.3f, .popup_open = true}, EJoinStep::ClearCrash},
        {"a popup open", {.popup_open = true, .menu_open = true}, EJoinStep::ClosePopup},
        {"a popup closed 0.1 s ago", {.popup_closed_since = 0.1f, .menu_open = true}, EJoinStep::None},
        {"a popup closed 0.3 s ago, the menu open", {.popup_closed_since = 0.3f, .menu_open = true},
         EJoinStep::CloseMenu},
        {"the telescope", {.telescope = true, .replay = true}, EJoinStep::CloseTelescope},
        {"a replay", {.replay = true}, EJoinStep::EndReplay},
        {"busy otherwise (a lift ride, a run of its own)", {}, EJoinStep::None},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(ChooseJoinStep(c.s), c.step) << c.what;
}

// Members 1, 2 and 3 of challenge 77, started by 1 at 100 s.
SceneParticipants ThreeRunning() {
    SceneParticipants p;
    p.local_id_ = kLocal;
    for (client_uid_t id : {1u, 2u, 3u})
        p.insert_client(id);
    p.apply_general_info(1, {.kind = K::Starting, .challenge_id = 77, .result = 0.0f, .challenge_index = 0}, 100.0f,
                         100.0f);
    // Members 2 and 3 are added without a report, so their silence counts from the 100 s given
    // here. Member 1 came in through its own start report.
    p.add_member(2, 77, 100.0f);
    p.add_member(3, 77, 100.0f);
    return p;
}

TEST(SharedChallengeDriver, SilentMembersQuitOneAnUpdate) {
    SceneParticipants p = ThreeRunning();
    // Keeps member 1 fresh, so that 2 and 3 alone are silent for too long in the calls below.
    p.apply_general_info(1, {.kind = K::Running, .challenge_id = 77, .result = 3.0f}, 109.0f, 109.0f);
    EndSilentOrLastMember(p, 110.0f);
    EXPECT_EQ(p.active_member(2)->state, member_t::Running) << "silent for 10 s: not yet";
    // Now both 2 and 3 have been silent for 10.5 s, past the limit that exactly 10 s did not pass.
    // One call ends just the first of them; the repeat at the same time takes the next.
    EndSilentOrLastMember(p, 110.5f);
    EXPECT_EQ(p.active_member(2)->state, member_t::Quit);
    EXPECT_EQ(p.active_member(2)->reason, kLeftRoom);
    EXPECT_EQ(p.active_member(3)->state, member_t::Running) << "one an update";
    EndSilentOrLastMember(p, 110.5f);
    EXPECT_EQ(p.active_member(3)->state, member_t::Quit);
}

TEST(SharedChallengeDriver, TheLastRunnerFinishes40SecondsAfterTheLastOtherQuit) {
    SceneParticipants p = ThreeRunning();
    // The wait counts from the later of the two quits: 120 + 40 = 160 s, where counting from the
    // first would give 140. At exactly 160 s the last runner still goes on.
    p.end_membership(2, 77, std::nullopt, member_t::Quit, 1, 100.0f);
    p.end_membership(3, 77, std::nullopt, member_t::Quit, 1, 120.0f);
    // Without this report member 1 would have been silent since 100 s and would quit for that
    // reason instead of finishing.
    p.apply_general_info(1, {.kind = K::Running, .challenge_id = 77, .result = 42.0f}, 155.0f, 155.0f);
    EndSilentOrLastMember(p, 160.0f);
    ASSERT_TRUE(p.active_challenge_) << "40 s after the last quit: not yet";
    p.apply_general_info(1, {.kind = K::Running, .challenge_id = 77, .result = 43.0f}, 160.5f, 160.5f);
    EndSilentOrLastMember(p, 160.5f);
    EXPECT_FALSE(p.active_challenge_);
    // The closed challenge is no longer active, so the member is read from the stored record. The
    // starter is its first entry.
    member_t const& last = p.challenges_.at(77).members[0];
    EXPECT_EQ(last.state, member_t::Finished);
    EXPECT_EQ(last.result, 43.0f) << "its running value";
}

// A room of two on a scene of five challenges; the other client started challenge 77 (index 4).
struct Room : test::SessionFixture {
    Room() {
        immortal().scene_info_ = std::make_unique<ns_scene::SceneInfo>();
        // The shared challenge has index 4, so the scene needs at least five entries for that
        // index to be valid.
        immortal().scene_info_->challenges_.resize(5);
        // Has to come before any use of p(), which reaches the participants through this pointer.
        state().multiplayer_ = std::make_unique<MultiplayerSession>();
        p().local_id_ = kLocal;
        p().insert_client(kLocal);
        p().insert_client(kOther);
        p().apply_general_info(kOther, {.kind = K::Starting, .challenge_id = 77, .result = 0.0f, .challenge_index = 4},
                               1.0f, 1.0f);
    }
    MultiplayerSession& room() { return *state().multiplayer_; }
    SceneParticipants& p() { return room().participants_; }
    std::vector<GameEvent> Drive(float now) {
        // The frame is held in a local because the driver works on its info and mutator for the
        // whole call.
        auto const frame = Frame(now);
        return Raised([&] { DriveSharedChallenge(frame->info, frame->mutator, room(), last_active); });
    }
    // Carries over from one Drive to the next. The driver sets it while a challenge is active and
    // clears it at the end, which is how it can tell that a challenge has just ended.
    std::optional<std::uint64_t> last_active;
};

std::vector<EEvent> Types(std::vector<GameEvent> const& events) {
    std::vector<EEvent> types;
    for (GameEvent const& e : events)
        types.push_back(e.type);
    return types;
}

TEST(SharedChallengeDriver, AFreeRiderJoinsWithTheStartersProposalAndTheCountdown) {
    Room r;
    // An open menu is dealt with before joining, and one update takes one step. The first Drive
    // therefore just closes the menu, and the join waits for the second.
    r.history().PushEmpty(MenuOpened, 1.5f);
    EXPECT_EQ(Types(r.Drive(2.0f)), std::vector<EEvent>{MenuClosed}) << "the menu is closed first";
    EXPECT_FALSE(r.p().is_in_active_challenge(kLocal));

    std::vector<GameEvent> const raised = r.Drive(3.0f);
    ASSERT_EQ(Types(raised), (std::vector<EEvent>{Participant, PopupOpened}));
    auto const* proposal = raised[0].PayloadIf<Participant>();
    EXPECT_EQ(proposal->challenge, 4u);
    EXPECT_EQ(proposal->run_id, 77u);
    EXPECT_EQ(proposal->participant_id, kOther) << "the starter is named";
    EXPECT_EQ(raised[1].PayloadIf<PopupOpened>()->kind, ns_popup::kDuelStart);
    EXPECT_TRUE(r.p().is_in_active_challenge(kLocal));
    EXPECT_EQ(r.last_active, 77u);

    // With the countdown popup open the proposal names the shared challenge: its countdown runs from
    // the starter's start, so both riders leave together.
    auto const frame = r.Frame(3.5f);
    // The starter began at 1 s, so at 3.5 s the countdown stands at 2.5. Counted from the local
    // join at 3 s it would be 0.5.
    EXPECT_FLOAT_EQ(*frame->info.DuelCountdownTime(3.5f), 2.5f);
    EXPECT_TRUE(r.Drive(4.0f).empty()) << "a member is not joined again";
}

TEST(SharedChallengeDriver, TheEndCountsPlacementsAndOpensTheResultsForMembersOnly) {
    for (bool const member : {true, false}) {
        Room r;
        if (member)
            r.p().add_member(kLocal, 77, 1.0f);
        r.history().PushEmpty(MenuOpened, 1.5f);
        // Set as an earlier Drive would have left it. The challenge is closed before Drive runs
        // here, so this value is what tells the driver that there is an end to handle.
        r.last_active = 77;
        if (member)
            r.p().end_membership(kLocal, 77, 31.5f, member_t::Finished, std::nullopt, 2.5f);
        // Ends the last running member, which closes the challenge. In the pass where the local
        // player never joined, this client was the sole member.
        r.p().end_membership(kOther, 77, 40.0f, member_t::Finished, std::nullopt, 2.5f);
        std::vector<GameEvent> const raised = r.Drive(3.0f);
        EXPECT_FALSE(r.last_active);
        if (!member) {
            EXPECT_TRUE(raised.empty());
            EXPECT_TRUE(r.room().placements_.empty()) << "a lone run places nobody";
            continue;
        }
        ASSERT_EQ(Types(raised), (std::vector<EEvent>{MenuClosed, ResetInPlace, PopupOpened}));
        EXPECT_EQ(raised[2].PayloadIf<PopupOpened>()->kind, ns_popup::kDuelInvitation) << "the results popup";
        ASSERT_EQ(r.room().placements_.size(), 2u);
        // The results 31.5 and 40 differ, so exactly one rider is first. The sum leaves open which
        // one, and so holds whether higher or lower values win.
        EXPECT_EQ(r.room().placements_.at(kLocal).first + r.room().placements_.at(kOther).first, 1u);
        EXPECT_TRUE(r.Drive(4.0f).empty()) << "once";
    }
}

TEST(SharedChallengeDriver, ClosingTheResultsWhileCrashedPutsTheRiderBack) {
    Room r;
    r.p().add_member(kLocal, 77, 1.0f);
    GameEvent crash;
    FillEvent<Crash>(crash, 1.2f, {}, ns_events::byte_t<29>{.value = 2});
    r.history().PushEvent(std::move(crash));
    // Has the kind that the driver gives the results popup, and it opens after the crash. At the
    // first Drive the rider is thus crashed with the results still on screen.
    GameEvent popup;
    MakeEventPopup(popup, ns_popup::kModal, ns_popup::kDuelInvitation, {}, 1.5f);
    r.history().PushEvent(std::move(popup));
    r.Drive(2.0f);
    // Closing the popup is what sets off the restart at the next update, since the crash at 1.2 s
    // is still unresolved.
    r.history().PushEmpty(PopupClosed, 2.5f);
    std::vector<GameEvent> const raised = r.Drive(3.0f);
    ASSERT_EQ(Types(raised), std::vector<EEvent>{Restart});
    EXPECT_EQ(raised[0].PayloadIf<Restart>()->value, 1);
}

}  // namespace
