/*
 * Brings the local player into the room's shared challenge, ends memberships that went stale and
 * closes the challenge for the local player, by pushing events and editing the participants'
 * records. The join step is chosen from a small snapshot of the event history, so each obstacle is
 * cleared by its own event before the next is looked at. Stale memberships are ended before the
 * active id is compared with the one kept from the previous update, so a challenge that closes
 * through them gets its results in the same update.
 */
#include "game_src/multiplayer/shared_challenge_driver.h"

#include <algorithm>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/multiplayer/scene_participants.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "util_src/log.h"

namespace game {

namespace {

using enum EEvent;

constexpr float kCrashSettles = 0.25f;   // seconds a crash shows before a join clears it
constexpr float kPopupSettles = 0.25f;   // seconds after a popup closed before the next step
constexpr float kSilentMember = 10.0f;   // seconds a running member may be silent before it quits
constexpr float kLastOneAfter = 40.0f;   // seconds the last runner may be alone before it is finished
constexpr std::uint32_t kJoinedMode = 2;  // a joined shared challenge runs as a race

join_situation_t GatherJoinSituation(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    std::optional<float> crashed_for;
    if (std::optional<float> const crash = h.CrashTimeIfActive())
        crashed_for = info.time_ - *crash;
    return {.crashed_for = crashed_for,
            .popup_open = h.IsPopupOpen(),
            .popup_closed_since = h.TimeSinceLast(PopupClosed, info.time_),
            .menu_open = SessionInfo::IsMenuOpen(h),
            .telescope = h.IsTelescopeActive(),
            .replay = h.ActiveReplay().has_value(),
            .free_roaming = h.IsFreeRoaming()};
}

// Dereferences the active id and its record unchecked, so the caller must have tested
// active_record() first.
void Join(SessionInfo const& info, SessionMutator& mutator, SceneParticipants& p) {
    std::uint64_t const id = *p.active_challenge_;
    challenge_record_t const& record = *p.active_record();
    float const now = info.time_;
    EventHistory& h = mutator.event_history_;
    GameEvent proposal;
    // The proposal carries the starter's uid and the existing challenge id, so it refers to the
    // run already shared rather than to a new one.
    MakeEventParticipant(proposal, record.challenge_index, kJoinedMode, record.starter_uid, id, now,
                         GetPlayerCenterPosition(info.players_[0]));
    h.PushEvent(std::move(proposal));
    GameEvent popup;
    MakeEventPopup(popup, ns_popup::kModal, ns_popup::kDuelStart, {}, now);
    h.PushEvent(std::move(popup));
    // Membership is what stops JoinActiveChallenge at its first test from now on, so the proposal
    // and the popup are raised once.
    p.add_member(p.local_id_, id, now);
    LOG_I << "Joining shared challenge" << static_cast<unsigned long>(record.challenge_index) << "of"
          << static_cast<unsigned long>(record.starter_uid);
}

void JoinActiveChallenge(SessionInfo const& info, SessionMutator& mutator, SceneParticipants& p) {
    if (!p.active_record() || p.is_in_active_challenge(p.local_id_))
        return;
    float const now = info.time_;
    EventHistory& h = mutator.event_history_;
    switch (ChooseJoinStep(GatherJoinSituation(info))) {
    case EJoinStep::None:
        return;
    case EJoinStep::ClearCrash:
        h.PushEmpty(CrashCleared, now);
        return;
    case EJoinStep::ClosePopup:
        h.PushEmpty(PopupClosed, now);
        return;
    case EJoinStep::CloseMenu: {
        GameEvent closed;
        MakeEventMenuClosed(closed, info.event_history_, now);
        h.PushEvent(std::move(closed));
        return;
    }
    case EJoinStep::CloseTelescope:
        h.PushEmpty(TelescopeOff, now);
        return;
    case EJoinStep::EndReplay:
        h.PushEmpty(ReplayEnded, now);
        return;
    case EJoinStep::Join:
        Join(info, mutator, p);
        return;
    }
}

// The active challenge closed in this update: a run still ridden here ends, the placements are
// counted, and a member sees the results.
void CloseChallenge(SessionInfo const& info, SessionMutator& mutator, MultiplayerSession& room,
                    challenge_record_t const& record) {
    float const now = info.time_;
    EventHistory& h = mutator.event_history_;
    math::Vec3<float> const centre = GetPlayerCenterPosition(info.players_[0]);
    // A run is finished only while the history still holds an active challenge, and no event is
    // raised when no result data can be made from it.
    if (info.event_history_.ActiveChallengePayload() != nullptr) {
        if (std::optional<ChallengeFinishedData> const data = make_challenge_finished_event_data(info)) {
            GameEvent finished;
            FillEvent<ChallengeResult>(finished, now, centre, ToResultPayload(*data));
            h.PushEvent(std::move(finished));
        }
    }
    // Without scene info there are no challenge definitions to rank by, and the earlier placements
    // stay.
    if (info.scene_info_)
        room.placements_ = CountPlacements(room.participants_, info.scene_info_->challenges_);
    // The member's state is not looked at, so one that quit earlier gets the results too; an
    // onlooker only has its placements updated.
    bool const member = std::any_of(record.members.begin(), record.members.end(),
                                    [&](member_t const& m) { return m.uid == room.participants_.local_id_; });
    if (!member)
        return;
    if (SessionInfo::IsMenuOpen(info.event_history_)) {
        GameEvent closed;
        MakeEventMenuClosed(closed, info.event_history_, now);
        h.PushEvent(std::move(closed));
    }
    h.PushEmpty(ResetInPlace, now);
    GameEvent popup;
    // DriveSharedChallenge looks for this same popup kind when it decides whether to put a crashed
    // rider back.
    MakeEventPopup(popup, ns_popup::kModal, ns_popup::kDuelInvitation, {}, now);
    h.PushEvent(std::move(popup));
    LOG_I << "Shared challenge ended:" << static_cast<unsigned long>(record.members.size()) << "members";
}

}  // namespace

// The order of the tests is the order of the steps. A crash answers first whatever else is open:
// after 0.2 s the result is None, after 0.3 s ClearCrash.
EJoinStep ChooseJoinStep(join_situation_t const& s) {
    if (s.crashed_for)
        return *s.crashed_for > kCrashSettles ? EJoinStep::ClearCrash : EJoinStep::None;
    if (s.popup_open)
        return EJoinStep::ClosePopup;
    // Tested after popup_open, because the age belongs to the last popup closed and says nothing
    // of one open now. A popup closed 0.1 s ago holds back every step below, the join included.
    if (s.popup_closed_since && *s.popup_closed_since < kPopupSettles)
        return EJoinStep::None;
    if (s.menu_open)
        return EJoinStep::CloseMenu;
    if (s.telescope)
        return EJoinStep::CloseTelescope;
    if (s.replay)
        return EJoinStep::EndReplay;
    return s.free_roaming ? EJoinStep::Join : EJoinStep::None;
}

void EndSilentOrLastMember(SceneParticipants& p, float now) {
    challenge_record_t const* record = p.active_record();
    if (record == nullptr)
        return;
    std::uint64_t const id = *p.active_challenge_;
    // The local member is not exempt. The function returns right after ending one, since the loop
    // walks the same members that end_membership works on; further silent members wait for later
    // updates.
    for (member_t const& m : record->members) {
        if (m.state == member_t::Running && now - m.last_update > kSilentMember) {
            p.end_membership(m.uid, id, std::nullopt, member_t::Quit, kLeftRoom, now);
            return;
        }
    }
    std::size_t running = 0;
    std::size_t quit = 0;
    // Only quits move this time, and a quit without an end time counts as 0.
    float latest_end = 0.0f;
    member_t const* runner = nullptr;
    for (member_t const& m : record->members) {
        if (m.state == member_t::Running) {
            ++running;
            runner = &m;
        } else if (m.state == member_t::Quit) {
            ++quit;
            latest_end = std::max(latest_end, m.end_time.value_or(0.0f));
        }
    }
    // With three members, two of which quit at 100 and 120, the third is finished once now passes
    // 160. Had one of the two finished instead, quit + 1 would be 2 rather than 3 and the runner
    // would ride on. A member alone from the start is left running by the size test.
    if (record->members.size() >= 2 && !record->finish_time && running == 1 && quit + 1 == record->members.size() &&
        now - latest_end > kLastOneAfter)
        p.end_membership(runner->uid, id, runner->running_result, member_t::Finished, std::nullopt, now);
}

void DriveSharedChallenge(SessionInfo const& info, SessionMutator& mutator, MultiplayerSession& room,
                          std::optional<std::uint64_t>& last_active) {
    SceneParticipants& p = room.participants_;
    float const now = info.time_;
    JoinActiveChallenge(info, mutator, p);
    EndSilentOrLastMember(p, now);

    // Saved before the overwrite, because once the challenge has closed this copy is the only
    // thing here that still tells which record to fetch.
    std::optional<std::uint64_t> const before = last_active;
    last_active = p.active_challenge_;
    if (before && !p.active_challenge_)
        if (challenge_record_t const* record = SceneParticipants::find_challenge(p.challenges_, *before))
            CloseChallenge(info, mutator, room, *record);

    EventHistory const& h = info.event_history_;
    // Asks this frame's events for the closing, so a results popup closed earlier does not restart
    // a rider who crashes later.
    if (info.frame_events_.Contains(PopupClosed) && h.CrashTimeIfActive() &&
        h.PopupKind() == ns_popup::kDuelInvitation) {
        GameEvent restart;
        FillEvent<Restart>(restart, now, kNoEventPosition, ns_events::byte_t<31>{.value = 1});
        mutator.event_history_.PushEvent(std::move(restart));
    }
}

}  // namespace game
