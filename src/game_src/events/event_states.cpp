// The session's modes, derived on demand from the event history: a state is begun by one event type
// and ended by a newer event of any type of its end list. Every function here is a pure query.
// A payload that is not the alternative its type carries reads as absent here, never as a throw.

#include <algorithm>
#include <limits>

#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"

namespace game {
namespace {

using enum EEvent;

// Leaving the app ends a challenge as surely as a result does. ChallengeIfNotReset uses the
// shorter scene list below, so it still finds a challenge that ended in one of the other ways.
constexpr event_types_t kChallengeEnds = {ChallengeResult, ChallengeEnded, WentToBackground, LoadScene,
                                          NewScene};
constexpr event_types_t kSceneChanges = {LoadScene, NewScene};
constexpr event_types_t kLiftRideEnds = {LiftRideEnded, Restart, LiftRideCancelled, LoadScene, NewScene};
// This list and kRailEnds differ only in their first entry. Landed does not close a rail window
// and RailOff does not close an airborne one, so both queries can be true at once. An event that
// should stop both has to go into both lists.
constexpr event_types_t kTakeOffEnds = {Landed,          LiftRideStarted, LiftRideEnded,   Restart,
                                        PopupOpened,     LoadScene,       NewScene,        Warp,
                                        ChallengeResult, ChallengeEnded,  ChallengeStarted};
constexpr event_types_t kRailEnds = {RailOff,         LiftRideStarted, LiftRideEnded,   Restart,
                                     PopupOpened,     LoadScene,       NewScene,        Warp,
                                     ChallengeResult, ChallengeEnded,  ChallengeStarted};
constexpr event_types_t kCrashEnds = {Restart, LiftRideStarted, CrashCleared, LoadScene, NewScene};
// NewScene ends the telescope view but LoadScene does not, so the view outlasts a load request
// until the new scene arrives.
constexpr event_types_t kTelescopeEnds = {TelescopeOff, NewScene,    LiftRideStarted, LiftRideEnded,
                                          Restart,      PlayerMoved, WentToBackground};

// A window begun by `type`: true when its newest event is newer than every end, or when no end
// event exists at all (even without a begin event).
bool WindowActive(EventHistory const& h, EEvent type, event_types_t ends) {
    GameEvent const* end = h.LatestOf(ends);
    if (!end)
        return true;
    GameEvent const* begin = h.Newest(type);
    // The comparison is strict, so an end stamped at the same time as the begin wins. A TakeOff at
    // 10.0 with a Landed at 10.0 reads as closed; a TakeOff at 10.5 reopens the window.
    return begin && begin->time > end->time;
}

bool ContainsId(std::span<std::uint32_t const> ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The part of [s, e] inside [t0, t1], seconds.
float Overlap(float s, float e, float t0, float t1) {
    // Disjoint ranges give a negative difference, which the clamp turns into 0. For [2, 5] inside
    // [3, 10] the result is min(5, 10) - max(2, 3) = 2.
    return std::max(0.0f, std::min(e, t1) - std::max(s, t0));
}

}  // namespace

ns_events::challenge_started_t const* EventHistory::ActiveChallengePayload() const {
    if (!IsNewerThanAll(ChallengeStarted, kChallengeEnds))
        return nullptr;
    // Null can thus mean two things: no running challenge, or a start event whose payload is
    // another alternative.
    return NewestPayload<ChallengeStarted>();
}

ns_events::challenge_started_t const* EventHistory::ChallengeIfNotReset() const {
    if (!IsNewerThanAll(ChallengeStarted, kSceneChanges))
        return nullptr;
    return NewestPayload<ChallengeStarted>();
}

std::optional<float> EventHistory::TimeSinceChallengeStart(float now) const {
    // Asking for the payload, not just the window, keeps this in step with ActiveChallengePayload.
    // It also guarantees that a ChallengeStarted event exists, which the unchecked dereference
    // below needs.
    if (!ActiveChallengePayload())
        return std::nullopt;
    return now - Newest(ChallengeStarted)->time;
}

ns_events::lift_ride_t const* EventHistory::ActiveLiftRidePayload() const {
    if (!IsNewerThanAll(LiftRideStarted, kLiftRideEnds))
        return nullptr;
    return NewestPayload<LiftRideStarted>();
}

std::optional<replay_selection_t> EventHistory::ActiveReplay() const {
    GameEvent const* selection = Newest(ReplayStarted);
    if (!selection)
        return std::nullopt;
    // An end stamped at the same time as the selection closes the replay, so choosing one again
    // only takes effect with a later time.
    if (GameEvent const* ended = Newest(ReplayEnded); ended && ended->time >= selection->time)
        return std::nullopt;
    auto const* payload = selection->PayloadIf<ReplayStarted>();
    if (!payload)
        return std::nullopt;
    return replay_selection_t{.text = payload->text,
                              .challenge = payload->challenge,
                              .ghost_list = payload->ghost_list,
                              .time = selection->time};
}

// With no end event in the history this is true even before any TakeOff, because WindowActive
// treats a missing end as an open window.
bool EventHistory::IsAirborne() const {
    return WindowActive(*this, TakeOff, kTakeOffEnds);
}

bool EventHistory::IsOnRail() const {
    return WindowActive(*this, RailOn, kRailEnds);
}

std::optional<float> EventHistory::CrashTimeIfActive() const {
    if (!IsNewerThanAll(Crash, kCrashEnds))
        return std::nullopt;
    return Newest(Crash)->time;
}

bool EventHistory::IsTelescopeActive() const {
    return IsNewerThanAll(TelescopeOn, kTelescopeEnds);
}

bool EventHistory::IsPopupOpen() const {
    // Only the newest of the two types decides and nothing is counted: after two openings, a
    // single close reads as closed.
    GameEvent const* newest = LatestOf({PopupOpened, PopupClosed});
    return newest && newest->type == PopupOpened;
}

std::optional<std::uint8_t> EventHistory::PopupKind() const {
    // This is the kind of the last popup opened, even if it has closed since. OpenPopupKind adds
    // the check that it is still open.
    auto const* payload = NewestPayload<PopupOpened>();
    if (!payload)
        return std::nullopt;
    return payload->kind;
}

std::optional<std::uint8_t> EventHistory::OpenPopupKind() const {
    return IsPopupOpen() ? PopupKind() : std::nullopt;
}

bool EventHistory::IsOpenPopupModal() const {
    if (!IsPopupOpen())
        return false;
    auto const* payload = NewestPayload<PopupOpened>();
    return payload && (payload->flags & ns_popup::kModal) != 0;
}

std::size_t EventHistory::PopupStepsSinceOpened() const {
    if (!IsPopupOpen())
        return 0;
    // An open popup implies a PopupOpened event, so the dereference holds. Its time is the lower
    // bound, which leaves out the steps of earlier popups.
    return LowerBoundByTime(PopupStep, Newest(PopupOpened)->time).size();
}

bool EventHistory::IsFreeRoaming() const {
    // Being airborne, on a rail or crashed does not count against free roaming; only modes that
    // take over the session do.
    return !ActiveReplay() && !ActiveChallengePayload() && !ActiveLiftRidePayload() && !IsPopupOpen() &&
           !IsTelescopeActive() && !IsMenuOpen();
}

bool EventHistory::IsPoleSwingRecent(float now) const {
    GameEvent const* slap = Newest(PoleSwing);
    // The limit is inclusive, and a swing stamped later than `now` also passes, since the
    // difference is then negative.
    return slap && now - slap->time <= 0.2f;
}

telescope_times_t EventHistory::TelescopeTimes(float value) const {
    // The end is reported even when it is older than the begin, so a reader must compare the two
    // to tell a running view from a finished one. `value` is passed through untouched.
    GameEvent const* end = LatestOf(kTelescopeEnds);
    return {.begin = LastTime(TelescopeOn),
            .end = end ? std::optional<float>(end->time) : std::nullopt,
            .value = value};
}

std::size_t EventHistory::CountNpcPushesSince(float t, std::span<std::uint32_t const> ids) const {
    std::size_t count = 0;
    for (GameEvent const& e : LowerBoundByTime(NpcPushed, t)) {
        auto const* payload = e.PayloadIf<NpcPushed>();
        if (payload && ContainsId(ids, payload->id))
            ++count;
    }
    return count;
}

std::optional<float> EventHistory::LastNpcPushTimeForIds(std::span<std::uint32_t const> ids) const {
    // Only the single newest push is examined. If its id is not in the list the answer is empty,
    // even when an earlier push would match.
    GameEvent const* newest = Newest(NpcPushed);
    if (!newest)
        return std::nullopt;
    auto const* payload = newest->PayloadIf<NpcPushed>();
    if (!payload || !ContainsId(ids, payload->id))
        return std::nullopt;
    return newest->time;
}

boost::container::small_vector<float, 100> EventHistory::CollectTimesOfTypes(event_types_t types, float t0,
                                                                             float t1) const {
    boost::container::small_vector<float, 100> times;
    for (EEvent type : types)
        for (GameEvent const& e : EventsBetween(type, t0, t1))
            times.push_back(e.time);
    // The loop appends one type after another, so the times are ordered only within a type.
    // PlayTimeBetween walks the result in time order and depends on this sort.
    std::sort(times.begin(), times.end());
    return times;
}

float EventHistory::PlayTimeBetween(float t0, float t1) const {
    auto const opens = CollectTimesOfTypes({MenuOpened, PopupOpened}, t0, t1);
    auto const closes = CollectTimesOfTypes({MenuClosed, PopupClosed}, t0, t1);
    float const total = t1 - t0;
    if (opens.empty() && closes.empty())
        return total;
    // Without a close, the time from the first open to the end of the range is covered: with range
    // 0 to 10 and an open at 4, 4 seconds of play remain.
    if (closes.empty())
        return std::max(0.0f, total - Overlap(opens.front(), t1, t0, t1));
    // Without an open, the range began covered and stays so until the first close: with range 0 to
    // 10 and a close at 3, 7 seconds remain.
    if (opens.empty())
        return std::max(0.0f, total - Overlap(t0, closes.front(), t0, t1));

    // Time before the first close counts as covered when the range began inside a menu or popup.
    float covered = closes.front() < opens.front() ? closes.front() - t0 : 0.0f;
    auto close = closes.begin();
    // Each open is paired with the first close not before it, or with t1 if none is left. Both
    // lists are sorted, so `close` only moves forward. For range 0 to 20, opens 5 and 15 and
    // closes 2 and 8, the covered time is 2 + 3 + 5 = 10, leaving 10 seconds of play.
    for (float const open : opens) {
        while (close != closes.end() && *close < open)
            ++close;
        covered += close != closes.end() ? *close - open : t1 - open;
    }
    return std::max(0.0f, total - covered);
}

namespace {

// Null means there is no multiplayer session. The pointer is borrowed from the session, so it must
// not be kept beyond it.
SceneParticipants const* ParticipantTable(SessionInfo const& info) {
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    return room ? &room->participants_ : nullptr;
}

}  // namespace

// Empty means the telescope is not in use, which differs from 0, the answer while it is in use
// outside a room. In a room the result is 1 when bit 0 of the table's flags is set or a duel
// invitation is open, and 2 otherwise.
std::optional<std::uint8_t> SessionInfo::TelescopeState() const {
    EventHistory const& h = event_history_;
    if (!h.IsTelescopeActive())
        return std::nullopt;
    SceneParticipants const* table = ParticipantTable(*this);
    if (!table)
        return 0;
    if ((table->flags_ & 1u) != 0)
        return 1;
    if (!h.IsPopupOpen())
        return 2;
    return h.PopupKind() == ns_popup::kDuelInvitation ? 1 : 2;
}

std::optional<float> SessionInfo::DuelCountdownTime(float now) const {
    SceneParticipants const* table = ParticipantTable(*this);
    if (!table)
        return std::nullopt;
    EventHistory const& h = event_history_;
    GameEvent const* popup = h.LatestOf({PopupOpened, PopupClosed});
    // PayloadIf checks the type, so a newest event of PopupClosed gives null here and the one test
    // below also covers a closed popup.
    auto const* opened = popup ? popup->PayloadIf<PopupOpened>() : nullptr;
    auto const* named = h.NewestPayload<Participant>();
    if (!opened || opened->kind != 0 || !named)
        return std::nullopt;
    float participant_time = 0.0f;
    // The participant's run id selects the shared record. With now 100, start_time 97 and
    // start_elapsed 1 this gives 4 seconds; a popup opened at 98 gives 2, and the larger, 4, is
    // returned. Without a record the popup's age decides.
    if (challenge_record_t const* r = SceneParticipants::find_challenge(table->challenges_, named->run_id))
        participant_time = now - r->start_time + r->start_elapsed;
    return std::max(now - popup->time, participant_time);
}

}  // namespace game
