/*
 * Takes pushed game events through a two-stage store and answers time-based queries on the result.
 * Pushes collect in an incoming buffer, and `AdvanceFrame` copies them into per-type queues, then
 * swaps the buffer in as this update's events. `FrameEvents` views that buffer without owning it,
 * while the history queries read the per-type queues, so a new event is invisible to both until
 * the next advance. The range queries scan backwards from the newest event and rely on each queue
 * being in ascending time order.
 */
#include "game_src/events/event_history.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "util_src/log.h"

namespace game {
namespace {

// A starting capacity, not a cap: the buffers still grow when one update brings more events.
constexpr std::size_t kQueueReserve = 256;

float NextFloatUp(float x) {
    return std::nextafter(x, std::numeric_limits<float>::max());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FrameEvents

FrameEvents::FrameEvents(std::span<GameEvent const> events) : begin_(events.data()), count_(events.size()) {
    // The types are copied but the events are only pointed to, so the span's storage must outlive
    // this object. The next `AdvanceFrame` clears the buffer behind `ThisFrame`.
    for (GameEvent const& e : events)
        types_.push_back(e.type);
}

bool FrameEvents::Contains(EEvent type) const {
    return std::find(types_.begin(), types_.end(), type) != types_.end();
}

GameEvent const* FrameEvents::FindLast(EEvent type) const {
    if (!Contains(type))
        return nullptr;
    // The test reads `i` before decrementing it, so a count of 3 visits 2, 1, 0 and the unsigned
    // index never wraps inside the body.
    for (std::size_t i = count_; i-- > 0;)
        if (begin_[i].type == type)
            return &begin_[i];
    return nullptr;
}

boost::container::small_vector<GameEvent const*, 4> FrameEvents::FindAll(EEvent type) const {
    boost::container::small_vector<GameEvent const*, 4> found;
    if (!Contains(type))
        return found;
    for (std::size_t i = 0; i < count_; ++i)
        if (begin_[i].type == type)
            found.push_back(&begin_[i]);
    return found;
}

// ---------------------------------------------------------------------------------------------
// Store

EventHistory::EventHistory() {
    incoming_.reserve(kQueueReserve);
    this_frame_.reserve(kQueueReserve);
    GameEvent restart;
    FillEvent<EEvent::Restart>(restart, 0.0f, kNoEventPosition, event_payload_t<EEvent::Restart>{.value = 0});
    PushIncoming(std::move(restart));
}

EventHistory::~EventHistory() = default;

void EventHistory::PushIncoming(GameEvent&& e) {
    if (!IsValidType(e.type)) {
        LOG_W << "Event of unknown type" << EventIndex(e.type) << "dropped";
        return;
    }
    // Separates events pushed with equal times: three pushed at time t are stored at t, one float
    // step above and two steps above.
    for (std::size_t k = incoming_.size(); k > 0; --k)
        e.time = NextFloatUp(e.time);
    incoming_.push_back(std::move(e));
}

void EventHistory::PushEventCopy(GameEvent const& e) {
    GameEvent copy = e;
    PushIncoming(std::move(copy));
}

void EventHistory::PushEmpty(EEvent type, float time) {
    PushEmptyAt(type, kNoEventPosition, time);
}

void EventHistory::PushEmptyAt(EEvent type, math::Vec3<float> position, float time) {
    GameEvent e;
    e.type = type;
    e.time = time;
    e.position = position;
    PushIncoming(std::move(e));
}

void EventHistory::Trim(std::deque<GameEvent>& queue, EEvent type) {
    std::size_t const limit = LimitOf(type);
    // Runs after every single append, so a queue exceeds its limit by at most one and one cut is
    // enough. With a limit of 250, the 251st event removes the 25 oldest and leaves 226; cutting
    // in batches spares an erase on every later push.
    if (queue.size() <= limit)
        return;
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(limit / 10));
}

void EventHistory::AdvanceFrame(float frame_time) {
    // With nothing waiting, the previous store time stands in, so the time still rises by one step
    // when `frame_time` repeats or goes back.
    float const last_waiting = incoming_.empty() ? time_ : incoming_.back().time;
    float const stamped = frame_time > last_waiting ? frame_time : NextFloatUp(last_waiting);
    // Every waiting event has a valid type: PushIncoming, the only way in, drops the others.
    for (GameEvent const& e : incoming_) {
        auto& queue = per_type_[EventIndex(e.type)];
        // Copied rather than moved, because the same event must also stay readable in
        // `this_frame_` after the swap.
        queue.push_back(e);
        Trim(queue, e.type);
    }
    // Swapping keeps both reserved buffers alive across updates.
    this_frame_.clear();
    std::swap(this_frame_, incoming_);
    time_ = stamped;
}

bool EventHistory::IncomingHas(EEvent type) const {
    return std::any_of(incoming_.begin(), incoming_.end(),
                       [type](GameEvent const& e) { return e.type == type; });
}

// ---------------------------------------------------------------------------------------------
// Per-type queries

void EventHistory::ClearType(EEvent type) {
    if (IsValidType(type))
        per_type_[EventIndex(type)].clear();
}

std::deque<GameEvent> const& EventHistory::OfType(EEvent type) const {
    // Gives an out-of-range id a lasting empty queue to refer to, so callers need no check of
    // their own.
    static std::deque<GameEvent> const none;
    return IsValidType(type) ? per_type_[EventIndex(type)] : none;
}

GameEvent const* EventHistory::Newest(EEvent type) const {
    auto const& queue = OfType(type);
    return queue.empty() ? nullptr : &queue.back();
}

std::optional<float> EventHistory::LastTime(EEvent type) const {
    GameEvent const* e = Newest(type);
    return e ? std::optional<float>(e->time) : std::nullopt;
}

std::optional<float> EventHistory::TimeSinceLast(EEvent type, float now) const {
    GameEvent const* e = Newest(type);
    // Not clamped: the result is negative when `now` lies before the event.
    return e ? std::optional<float>(now - e->time) : std::nullopt;
}

GameEvent const* EventHistory::LatestOf(event_types_t types) const {
    GameEvent const* best = nullptr;
    for (EEvent type : types) {
        GameEvent const* e = Newest(type);
        if (e && (!best || e->time > best->time))
            best = e;
    }
    return best;
}

bool EventHistory::IsNewerThanAll(EEvent type, event_types_t ends) const {
    GameEvent const* begin = Newest(type);
    if (!begin)
        return false;
    GameEvent const* end = LatestOf(ends);
    // Comparing with the newest end covers them all. An end at exactly the same time counts as
    // ending the state.
    return !end || begin->time > end->time;
}

EventRange EventHistory::LowerBoundByTime(EEvent type, float t) const {
    auto const& queue = OfType(type);
    auto first = queue.end();
    // Stops at the first older event, so the cost depends on how many events match, not on the
    // queue's length. Times 1, 2, 3, 4 with `t` 3 give 3 and 4.
    while (first != queue.begin() && std::prev(first)->time >= t)
        --first;
    return {first, queue.end()};
}

EventRange EventHistory::EventsBetween(EEvent type, float t0, float t1) const {
    auto const& queue = OfType(type);
    auto last = queue.end();
    while (last != queue.begin() && std::prev(last)->time > t1)
        --last;
    // Starting from `last` keeps the range well formed: if `t0` is above `t1`, this loop stops at
    // once and the range is empty.
    auto first = last;
    while (first != queue.begin() && std::prev(first)->time >= t0)
        --first;
    return {first, last};
}

event_window_t EventHistory::WindowAfterLatest(event_types_t starts, event_types_t ends, float value) const {
    GameEvent const* latest = LatestOf(starts);
    if (!latest)
        return {};
    // Without a start the window returned above is wholly default, so its value is 0 and not the
    // caller's `value`.
    event_window_t window{.start = latest->time, .end = std::nullopt, .value = value};
    for (EEvent type : ends) {
        // Includes an end at the start's own time, so a type listed in both groups can close the
        // window where it opens.
        EventRange const after = LowerBoundByTime(type, latest->time);
        if (after.empty())
            continue;
        float const first = after.begin()->time;
        // Keeps the earliest end across the types: a start at 10 with ends at 12 and 11 gives a
        // window from 10 to 11.
        if (!window.end || first < *window.end)
            window.end = first;
    }
    return window;
}

}  // namespace game
