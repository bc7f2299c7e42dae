/*
 * Works out the challenge report in two steps. GatherGeneralInfoSituation reads this frame's
 * events, the event history and the countdown into a plain record, and ChooseClientGeneralInfo
 * walks a fixed order of cases over that record and the room's participants, returning at the
 * first match. Several parts of the record may therefore be filled at once, and the order of the
 * tests decides which is sent. The session is only read.
 */
#include "game_src/multiplayer/client_general_info.h"

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/multiplayer/scene_participants.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "util_src/log.h"

namespace game {

namespace {

constexpr float kReportEndedFor = 5.0f;  // seconds a closed shared challenge's outcome is still sent

// How this client's membership of `id` ended, or none while it still runs (`warn` says so).
ClientGeneralInfo EndedMembership(member_t const& m, std::uint64_t id, bool warn) {
    // Finished carries a result and Quit a reason; the other optional fields stay empty.
    switch (m.state) {
    case member_t::Finished:
        return {.kind = ClientGeneralInfo::Finished, .challenge_id = id, .result = m.result};
    case member_t::Quit:
        return {.kind = ClientGeneralInfo::Failed, .challenge_id = id, .fail_reason = m.reason};
    default:
        // The caller that asks for the warning has already ruled out a local run and a countdown,
        // so a member still listed as riding means that the room's record and the local state
        // disagree.
        if (warn)
            LOG_W << "Ongoing in not active challenge??";
        return {};
    }
}

// Null when the uid never joined. The pointer refers into the record's own list, so it must not
// outlive a change to that list.
member_t const* MemberOf(challenge_record_t const& record, client_uid_t uid) {
    for (member_t const& m : record.members)
        if (m.uid == uid)
            return &m;
    return nullptr;
}

}  // namespace

ClientGeneralInfo ChooseClientGeneralInfo(general_info_situation_t const& s, SceneParticipants const& p) {
    // A run's end is tested before everything else, so it is still reported when a running
    // challenge or a new countdown is present in the same update.
    if (s.failed)
        return {.kind = ClientGeneralInfo::Failed, .challenge_id = s.failed->run_id, .fail_reason = s.failed->reason};
    if (s.finished)
        return {.kind = ClientGeneralInfo::Finished, .challenge_id = s.finished->run_id, .result = s.finished->result};
    if (s.running) {
        // A run id without a record counts as not started here and goes out with mode 0.
        challenge_record_t const* record = SceneParticipants::find_challenge(p.challenges_, s.running->run_id);
        bool const starter = record != nullptr && record->starter_uid == s.local_uid;
        return {.kind = ClientGeneralInfo::Running,
                .challenge_id = s.running->run_id,
                .result = s.running->value,
                .mode = starter ? s.mode : std::uint8_t{0}};
    }
    if (s.countdown) {
        // A client that merely joined reports Running during the countdown, with no result yet.
        if (s.countdown->starter != s.local_uid)
            return {.kind = ClientGeneralInfo::Running, .challenge_id = s.countdown->run_id};
        // For this kind the result field holds the seconds since the proposal, not a challenge
        // result, so readers must look at the kind first.
        return {.kind = ClientGeneralInfo::Starting,
                .challenge_id = s.countdown->run_id,
                .result = s.countdown->since,
                .challenge_index = s.countdown->challenge_index,
                .mode = s.mode};
    }
    // An active record settles the answer either way: a client that is not a member sends an empty
    // report, and closed challenges are not looked at. Reading active_challenge_ below relies on
    // active_record() being non-null only when it is set.
    if (challenge_record_t const* active = p.active_record()) {
        if (member_t const* m = MemberOf(*active, s.local_uid))
            return EndedMembership(*m, *p.active_challenge_, true);
        return {};
    }
    if (p.finished_challenges_.empty())
        return {};
    // The newest closed challenge is expected at the back of the list.
    std::uint64_t const last = p.finished_challenges_.back();
    challenge_record_t const* record = SceneParticipants::find_challenge(p.challenges_, last);
    // With a finish time of 100 the outcome is sent at 104.9 and no longer at 105.
    if (record == nullptr || !record->finish_time || s.now - *record->finish_time >= kReportEndedFor)
        return {};
    member_t const* m = MemberOf(*record, s.local_uid);
    return m != nullptr ? EndedMembership(*m, last, false) : ClientGeneralInfo{};
}

general_info_situation_t GatherGeneralInfoSituation(SessionInfo const& info) {
    using enum EEvent;
    EventHistory const& h = info.event_history_;
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    general_info_situation_t s{.local_uid = info.game_data_.local_id_,
                               .mode = room != nullptr ? room->duel_mode_ : std::uint8_t{0},
                               .now = info.time_};
    if (auto const* result = info.frame_events_.FindLast<ChallengeResult>()) {
        ChallengeFinishedData const data = FromResultPayload(*result);
        s.finished = general_info_situation_t::finished_t{.run_id = data.run_id, .result = data.result};
    }
    if (auto const* ended = info.frame_events_.FindLast<ChallengeEnded>())
        s.failed = general_info_situation_t::failed_t{.run_id = ended->run_id, .reason = ended->reason};
    // The run id is reported even when no value can be computed.
    if (ns_events::challenge_started_t const* run = h.ActiveChallengePayload()) {
        s.running = general_info_situation_t::running_t{.run_id = run->run_id};
        GameEvent const* start = h.Newest(ChallengeStarted);
        // The value stays empty without a scene, with a challenge index outside the scene's list
        // or without a start event. The index must be tested before it is used below.
        if (info.scene_info_ && run->challenge < info.scene_info_->challenges_.size() && start != nullptr)
            s.running->value = EvaluateChallengeResult(info.scene_info_->challenges_[run->challenge], h,
                                                       {.start_time = start->time,
                                                        .start = {start->position.x, start->position.y},
                                                        .rider = GetPlayerCenterPosition(info.players_[0]),
                                                        .sport = info.GetPlayerSport(),
                                                        .now = info.time_});
    }
    // The countdown stays empty unless the newest Participant event exists and carries the
    // matching payload. A proposal at 60 s seen at 63.5 s gives a since of 3.5.
    if (info.DuelCountdownTime(info.time_)) {
        GameEvent const* proposal = h.Newest(Participant);
        if (auto const* named = proposal ? proposal->PayloadIf<Participant>() : nullptr)
            s.countdown = general_info_situation_t::countdown_t{
                .challenge_index = named->challenge,
                .run_id = named->run_id,
                .starter = static_cast<client_uid_t>(named->participant_id),
                .since = info.time_ - proposal->time};
    }
    return s;
}

// The null test has to come first, as the participants are read through the room.
ClientGeneralInfo MakeClientGeneralInfo(SessionInfo const& info) {
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    if (room == nullptr)
        return {};
    return ChooseClientGeneralInfo(GatherGeneralInfoSituation(info), room->participants_);
}

}  // namespace game
