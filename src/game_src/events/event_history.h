#pragma once
// The one store of game events of a running game, and the queries through which the game derives
// its modes (menu open, popup open, challenge running) instead of keeping flags.
//
//   history.PushEmpty(EEvent::MenuOpened, now);  // waits in the incoming queue
//   history.AdvanceFrame(t);                      // the update moves it into the history ...
//   FrameEvents const frame(history.ThisFrame());
//   frame.FindLast(EEvent::MenuOpened);           // ... where this update sees it
//   history.IsMenuOpen();                         // and every later query finds it
//
// The typed forms answer the payload of the alternative the type carries, or null:
//   frame.FindLast<EEvent::PopupOpened>()->text;  history.NewestPayload<EEvent::MenuPage>();
//
// Producers push into the incoming queue at any time; once per game update `AdvanceFrame` moves
// those events into their per-type queues and exposes them as this update's events. Queries never
// look at the incoming queue.
//
// Event times strictly increase: a push raises its event's time by one float step per event already
// waiting, and each update's store time lies above every recorded event, so "newer" is "greater
// time" everywhere.
//
// No lock: the worker touches the store during the update, the main thread only while the worker
// is idle (the frame driver's hand-over). Other threads post main-thread tasks instead of pushing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include <boost/container/small_vector.hpp>

#include "game_src/events/game_event.h"
#include "game_src/events/trick_record.h"

namespace game {

using event_types_t = std::initializer_list<EEvent>;

// A run of one type's history, oldest first.
class EventRange {
public:
    using iterator = std::deque<GameEvent>::const_iterator;
    EventRange(iterator first, iterator last) : first_(first), last_(last) {}
    iterator begin() const { return first_; }
    iterator end() const { return last_; }
    std::size_t size() const { return static_cast<std::size_t>(last_ - first_); }
    bool empty() const { return first_ == last_; }

private:
    iterator first_;
    iterator last_;
};

// The span after the newest event of one group of types until the first later event of another.
struct event_window_t {
    std::optional<float> start;
    std::optional<float> end;
    float value = 0.0f;
};

// The telescope state (TelescopeOn until one of its ends): its begin and end times.
struct telescope_times_t {
    std::optional<float> begin;
    std::optional<float> end;
    float value = 0.0f;
};

// An active replay selection (ReplayStarted), viewing the newest ReplayStarted event.
struct replay_selection_t {
    std::string_view text;
    std::uint32_t challenge = 0;  // the challenge index whose ghost is replayed
    std::uint8_t ghost_list = 0;  // which ghost store first: 1 the best runs, 2 the last (FindGhostTrack)
    float time = 0.0f;
};

// This update's events, handed to every handler through the session info.
class FrameEvents {
public:
    using type_list_t = boost::container::small_vector<EEvent, 80>;

    FrameEvents() = default;
    explicit FrameEvents(std::span<GameEvent const> events);

    // Type ids of this update's events, in push order.
    type_list_t const& Types() const { return types_; }
    std::span<GameEvent const> Events() const { return {begin_, count_}; }
    bool Contains(EEvent type) const;

    // The most recently pushed event of the type among this update's events, or null.
    GameEvent const* FindLast(EEvent type) const;
    // The payload of that event, or null without one or when it holds another alternative.
    template <EEvent E>
    event_payload_t<E> const* FindLast() const {
        GameEvent const* e = FindLast(E);
        return e ? e->PayloadIf<E>() : nullptr;
    }
    // Every event of the type among this update's events, in push order.
    boost::container::small_vector<GameEvent const*, 4> FindAll(EEvent type) const;

private:
    type_list_t types_;
    GameEvent const* begin_ = nullptr;
    std::size_t count_ = 0;
};

class EventHistory {
public:
    using event_list_t = boost::container::small_vector<GameEvent, 16>;

    // Events a type keeps; the oldest tenth of the limit goes when one more arrives.
    static constexpr std::size_t kHistoryLimit = 250;
    static constexpr std::size_t kPlayerSampleLimit = 1500;  // PlayerSample, a high-rate event
    static std::size_t LimitOf(EEvent type) {
        return type == EEvent::PlayerSample ? kPlayerSampleLimit : kHistoryLimit;
    }

    // Starts with a restart request (Restart, byte 0, time 0) waiting, so the first update places the
    // player at its start.
    EventHistory();
    ~EventHistory();
    EventHistory(EventHistory const&) = delete;
    EventHistory& operator=(EventHistory const&) = delete;

    // --- Producers. An event whose type id is not below kEventTypeCount (a corrupt or foreign
    // event, e.g. one rebuilt from a datagram) is logged and dropped: it never reaches a queue.
    void PushIncoming(GameEvent&& e);
    void PushEvent(GameEvent&& e) { PushIncoming(std::move(e)); }
    void PushEventCopy(GameEvent const& e);
    void PushEmpty(EEvent type, float time);
    void PushEmptyAt(EEvent type, math::Vec3<float> position, float time);

    // Forgets every retained event of the type (a type id out of range is ignored); this update's
    // events and the incoming queue stay.
    void ClearType(EEvent type);

    // --- Once per game update, before the session info is built: stamps the store's time T (the
    // frame time, or one float step above the last waiting event when that is not below it), moves
    // the incoming events into their type queues (trimming them to their limits) and makes them this
    // update's events.
    void AdvanceFrame(float frame_time);

    float Time() const { return time_; }
    event_list_t const& Incoming() const { return incoming_; }
    std::span<GameEvent const> ThisFrame() const { return {this_frame_.data(), this_frame_.size()}; }
    // The retained events of one type, oldest first; empty for a type id out of range.
    std::deque<GameEvent> const& OfType(EEvent type) const;
    bool IncomingHas(EEvent type) const;

    // --- Queries on the per-type history.
    std::optional<float> TimeSinceLast(EEvent type, float now) const;
    std::optional<float> LastTime(EEvent type) const;
    GameEvent const* Newest(EEvent type) const;
    // The payload of the newest event of type E, or null without one or when it holds another
    // alternative.
    template <EEvent E>
    event_payload_t<E> const* NewestPayload() const {
        GameEvent const* e = Newest(E);
        return e ? e->PayloadIf<E>() : nullptr;
    }
    // The newest among the newest events of the listed types; of equal times the earlier type wins.
    GameEvent const* LatestOf(event_types_t types) const;
    // Whether the state that `type` begins and `ends` end is active: `type` has an event newer than
    // every event of the listed types. False without a `type` event, even for an empty list.
    bool IsNewerThanAll(EEvent type, event_types_t ends) const;
    EventRange LowerBoundByTime(EEvent type, float t) const;
    // Events with t0 <= time <= t1.
    EventRange EventsBetween(EEvent type, float t0, float t1) const;
    event_window_t WindowAfterLatest(event_types_t starts, event_types_t ends, float value) const;

    // --- Modes derived from the history.
    ns_events::challenge_started_t const* ActiveChallengePayload() const;
    // The challenge payload while no scene change followed it (ends, give-ups and background do not
    // count).
    ns_events::challenge_started_t const* ChallengeIfNotReset() const;
    std::optional<float> TimeSinceChallengeStart(float now) const;
    ns_events::lift_ride_t const* ActiveLiftRidePayload() const;
    // The replay chosen in the map panel (ReplayStarted) until a ReplayEnded at least as new.
    std::optional<replay_selection_t> ActiveReplay() const;
    // The take-off (TakeOff until Landed) and rail (RailOn until RailOff) windows. Also true while no
    // ending event exists at all.
    bool IsAirborne() const;
    bool IsOnRail() const;
    // The time of the newest Crash while its window is open.
    std::optional<float> CrashTimeIfActive() const;
    // TelescopeOn newer than every one of its ends.
    bool IsTelescopeActive() const;
    bool IsMenuOpen() const { return IsNewerThanAll(EEvent::MenuOpened, {EEvent::MenuClosed}); }

    bool IsPopupOpen() const;
    // The kind byte of the newest popup (PopupOpened), whether or not it is still open.
    std::optional<std::uint8_t> PopupKind() const;
    std::optional<std::uint8_t> OpenPopupKind() const;
    bool IsOpenPopupModal() const;
    // While a popup is open: the popup steps (PopupStep) at or after it opened.
    std::size_t PopupStepsSinceOpened() const;

    // No replay selection, challenge, lift ride, popup, telescope or open menu.
    bool IsFreeRoaming() const;
    // A pole swing (PoleSwing) at most 0.2 s old.
    bool IsPoleSwingRecent(float now) const;
    telescope_times_t TelescopeTimes(float value) const;
    // The non-player characters pushed (NpcPushed) whose id is in `ids`: how many since `t`, and the
    // time of the newest push when it names one of them.
    std::size_t CountNpcPushesSince(float t, std::span<std::uint32_t const> ids) const;
    std::optional<float> LastNpcPushTimeForIds(std::span<std::uint32_t const> ids) const;

    // Seconds of [t0, t1] spent outside the menu (MenuOpened, MenuClosed) and popups (PopupOpened,
    // PopupClosed).
    float PlayTimeBetween(float t0, float t1) const;
    // The times of every event of the listed types within [t0, t1], ascending.
    boost::container::small_vector<float, 100> CollectTimesOfTypes(event_types_t types, float t0,
                                                                   float t1) const;

    static bool IsValidType(EEvent type) { return EventIndex(type) < kEventTypeCount; }

    // --- Trick sequences (trick_sequences.cpp). The collectors gather the records of one component
    // event: its end is the first ending event at or after it (whose time and position then replace
    // the fallbacks `x` and `p`); a start record of kind 6 when the player crashed (Crash) between
    // the event and x, else 7 when the end was found.
    // A rail (RailOn, ended by RailOff): start, kind 3 for a first component, kind 23 valued with the
    // distance slid.
    trick_records_t RailComponents(GameEvent const& rail_on, math::Vec3<float> p, float x) const;
    // A jump (TakeOff, ended by Landed): start, kind 3 for a first component, one record per
    // rotation, grab, spin press and tree hit in between (kinds 9 to 22 and 24; a rotation record is
    // one 45-degree step), kind 8 at the end.
    trick_records_t TakeOffComponents(GameEvent const& take_off, math::Vec3<float> p, float x) const;
    // A press (PressOn, ended by PressOff): start, kind 3 for a first component, kind 25 or, for the
    // other variant, 26, valued with the distance pressed.
    trick_records_t PressComponents(GameEvent const& press_on, math::Vec3<float> p, float x) const;
    // Empties `out`, then appends one sequence for every trick sequence (TrickSequenceOpened) at or
    // after `since` that was closed and not dropped, or, with `include_open`, is still open (ending
    // now at `p`). `sport` 3 or 4 is a snowboard. A sequence's repetitions count the earlier ones with
    // the same non-empty rotation signature (trick_score.h).
    static void TimedScoreWindows(trick_sequences_t& out, EventHistory const& history, std::uint8_t sport,
                                  bool include_open, float since, math::Vec3<float> p, float now);
    // Appends the sequence running from `start_time` at `start` to now at `p`; an empty one while
    // `busy` or when it has not started before now.
    static void TimedScoreSummary(trick_sequences_t& out, EventHistory const& history, std::uint8_t sport,
                                  math::Vec3<float> start, math::Vec3<float> p, bool busy, float start_time,
                                  float now);

private:
    void Trim(std::deque<GameEvent>& queue, EEvent type);

    // Destroyed in reverse: the type queues from the last id down to the first, then this update's
    // events, then the incoming ones.
    float time_ = 0.0f;
    event_list_t incoming_;
    event_list_t this_frame_;
    std::array<std::deque<GameEvent>, kEventTypeCount> per_type_;
};

}  // namespace game
