/*
 * Runs one player's side of a local-network room: announces it by broadcast, pings known clients,
 * feeds received datagrams to a shared room_state and lets the owner's thread collect what came of
 * them. The setters come first, then run() builds the state and starts two threads and three
 * listeners; nothing restarts a handler afterwards. Network threads call into room_state, while
 * the owner drains its queues with the process_ methods and sends with send_to_all. The destructor
 * stops the threads, sends the leave and then closes the listeners, in that order.
 */
#include "network_src/room_handler.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "network_src/msg_packer.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace ns_network {

using clock_t_ = std::chrono::steady_clock;

struct room_handler::impl_room_handler {
    room_ports_t ports;
    room_timing_t timing;
    room_limits_t limits;
    std::string self_ip_;
    // Optional so that run() can tell an unset value from a set one: room id 0 passes its
    // assertion, a missing id does not.
    std::optional<std::uint16_t> version_;
    std::optional<room_id_t> room_id_;
    std::optional<client_uid_t> self_client_uid_;
    bool is_running_ = false;

    // Made by run(); the listeners' callbacks and both threads hold shares of this record.
    std::unique_ptr<room_state> state;
    std::optional<udp_async_listener_t> broadcast_listener_;
    std::optional<simple_listener> room_listener_;
    std::optional<simple_listener> unreliable_listener_;
    std::thread announce_thread_;
    std::thread watchdog_thread_;
    // Pings, game datagrams and the leave all go out through this one socket, so that the peers bind
    // this player to one endpoint when it joins. Used by the announce thread and the owner's thread.
    std::mutex sender_mutex_;
    simple_sender sender_;

    network_result send(udp_endpoint_t destination, void const* data, std::size_t size) {
        std::lock_guard lock(sender_mutex_);
        return sender_.send(destination, data, size);
    }

    // Stopping wakes both threads at once, also in the middle of a pause.
    std::mutex stop_mutex;
    std::condition_variable stop_wake;
    bool keep_running_ = true;

    // Waits `pause` unless the room stops first; false when it stopped.
    bool sleep(std::chrono::milliseconds pause) {
        std::unique_lock lock(stop_mutex);
        // The predicate is also tested before waiting, so a stop raised before the pause began is
        // not missed, and a spurious wake does not shorten the pause.
        stop_wake.wait_for(lock, pause, [this] { return !keep_running_; });
        return keep_running_;
    }

    void run_announce_and_ping();
    void run_watchdog();
};

void room_handler::impl_room_handler::run_announce_and_ping() {
    udp_sender_t broadcast;
    std::map<client_uid_t, clock_t_::time_point> last_send;
    i_am_in_this_room_t const me{.room_id = *room_id_, .client_uid = *self_client_uid_, .ip = self_ip_,
                                 .version = *version_};
    std::string const announce = pack_message(me);
    std::string buffer(kRoomMessageBuffer, '\0');
    msg_statistics_t& stats = *state->statistics();
    std::optional<clock_t_::time_point> last_announce;
    for (;;) {
        clock_t_::time_point const now = clock_t_::now();
        // True on the first pass, so the announce goes out at once. It is tested once a pass, and
        // a pass pauses once plus once per client: with a step of 100 ms and 4 clients, announces
        // are at least 500 ms apart even if announce_interval is shorter.
        if (!last_announce || now - *last_announce >= timing.announce_interval) {
            last_announce = now;
            network_result const r = broadcast.send_to_broadcast(ports.broadcast, announce.data(), announce.size());
            if (r.has_error())
                stats.sent_broadcast_errorcodes_.add(r.get_error());
            else
                ++stats.broadcast_success;
        }
        if (!sleep(timing.step))
            return;
        // A copy, so the table can change on other threads while this pass pauses between clients.
        client_table_t const clients = state->clients();
        // Only the uids still known keep a time.
        std::erase_if(last_send, [&clients](auto const& e) { return !clients.contains(e.first); });
        for (auto const& [uid, client] : clients) {
            clock_t_::time_point const t = clock_t_::now();
            auto const last = last_send.find(uid);
            // A uid without a time is new, or was forgotten and came back: it is pinged without
            // waiting for the interval.
            if (last == last_send.end() || t - last->second >= timing.ping_interval) {
                // Set before sending, so a failed ping is also not repeated until ping_interval
                // has passed.
                last_send[uid] = t;
                i_connect_t const ping{.room_id = *room_id_, .from_uid = *self_client_uid_, .to_uid = uid};
                std::size_t const n = pack_message(ping, buffer.data(), buffer.size());
                network_result const r = send(client.room_endpoint, buffer.data(), n);
                if (r.has_error())
                    stats.sent_internal_room_errorcodes_.add(r.get_error());
                else
                    ++stats.internal_room_success;
            }
            if (!sleep(timing.step))
                return;
        }
    }
}

void room_handler::impl_room_handler::run_watchdog() {
    // Leaves take effect within a short step; silent players are dropped one a cycle.
    clock_t_::time_point next_drop = clock_t_::now() + timing.watchdog_cycle;
    for (;;) {
        // Negative when the drop is overdue, which the clamp turns into no wait. With leave_check
        // at 100 ms, 350 ms to go waits 100 and 40 ms to go waits 40. leave_check must not be
        // negative, as std::clamp needs ordered bounds.
        auto const until_drop = std::chrono::duration_cast<std::chrono::milliseconds>(next_drop - clock_t_::now());
        if (!sleep(std::clamp(until_drop, std::chrono::milliseconds(0), timing.leave_check)))
            return;
        clock_t_::time_point const now = clock_t_::now();
        state->confirm_leaves(now);
        if (now >= next_drop) {
            state->drop_silent_clients(now);
            // Counted from now and not from the missed time, so a late wake is not followed by
            // several drops in a row.
            next_drop = now + timing.watchdog_cycle;
        }
    }
}

room_handler::room_handler() : impl_(std::make_shared<impl_room_handler>()) {}

// The threads read the settings without a lock, so each setter asserts that run() has not been
// called yet.
void room_handler::set_room_id(room_id_t id) {
    KESTEL_ASSERT(!impl_->is_running_);
    impl_->room_id_ = id;
}

void room_handler::set_self_ip(std::string const& ip) {
    KESTEL_ASSERT(!ip.empty());
    KESTEL_ASSERT(!impl_->is_running_);
    impl_->self_ip_ = ip;
}

void room_handler::set_self_client_uid(client_uid_t uid) {
    KESTEL_ASSERT(!impl_->is_running_);
    impl_->self_client_uid_ = uid;
}

void room_handler::set_version(std::uint16_t version) {
    KESTEL_ASSERT(!impl_->is_running_);
    impl_->version_ = version;
}

void room_handler::set_ports(room_ports_t ports) {
    KESTEL_ASSERT(!impl_->is_running_);
    impl_->ports = ports;
}

void room_handler::set_limits(room_limits_t limits) {
    KESTEL_ASSERT(!impl_->is_running_);
    impl_->limits = limits;
}

void room_handler::set_timing(room_timing_t timing) {
    KESTEL_ASSERT(!impl_->is_running_);
    impl_->timing = timing;
}

bool room_handler::running() const { return impl_->is_running_; }

// Room id, own uid, version and own IP must be set before this call, and it can be made once:
// is_running_ is not cleared again.
void room_handler::run() {
    KESTEL_ASSERT(impl_->self_client_uid_.has_value());
    KESTEL_ASSERT(impl_->room_id_.has_value());
    KESTEL_ASSERT(impl_->version_.has_value());
    KESTEL_ASSERT(!impl_->self_ip_.empty());
    KESTEL_ASSERT(!impl_->is_running_);
    impl_->is_running_ = true;
    // Made before any thread or listener starts, since they use it without a null check.
    impl_->state = std::make_unique<room_state>(room_state::settings_t{
        .room_id = *impl_->room_id_,
        .self_uid = *impl_->self_client_uid_,
        .version = *impl_->version_,
        .port_internal_room = impl_->ports.internal_room,
        .port_unreliable = impl_->ports.unreliable,
        .limits = impl_->limits,
    });
    std::shared_ptr<impl_room_handler> const self = impl_;
    std::shared_ptr<msg_statistics_t> const stats = impl_->state->statistics();
    impl_->watchdog_thread_ = std::thread([self] {
        pthread_setname_np(pthread_self(), "room_watchdog");
        self->run_watchdog();
    });
    impl_->announce_thread_ = std::thread([self] {
        pthread_setname_np(pthread_self(), "room_announce");
        self->run_announce_and_ping();
    });

    impl_->broadcast_listener_.emplace();
    network_result const started = impl_->broadcast_listener_->start(
        impl_->ports.broadcast, "",
        [self](std::string_view d, udp_endpoint_t from) { self->state->on_broadcast(d, from, clock_t_::now()); },
        [stats](network_error_t const& e) { stats->listen_broadcast_errorcodes_.add(e); });
    // A broadcast port that does not open costs only this listener: the rest of the room still
    // starts, but hears no announces.
    if (started.has_error())
        impl_->broadcast_listener_.reset();
    impl_->room_listener_.emplace(
        "internal_room", impl_->ports.internal_room,
        [self](std::string_view d, udp_endpoint_t from) { self->state->on_internal_room(d, from, clock_t_::now()); },
        [stats](network_error_t const& e) { stats->listen_internal_room_errorcodes_.add(e); });
    impl_->unreliable_listener_.emplace(
        "clients_unreliable", impl_->ports.unreliable,
        [self](std::string_view d, udp_endpoint_t from) { self->state->on_unreliable(d, from); },
        [stats](network_error_t const& e) { stats->listen_client_unreliable_errorcodes_.add(e); });
}

namespace {

// Runs one teardown step and logs a std::exception it throws, so the steps after it still run and
// the exception does not escape the destructor, which would end the program.
template <class Step>
void guarded_step(char const* name, Step&& step) {
    try {
        step();
    } catch (std::exception const& e) {
        LOG_W << "exception from" << name << "what(): " << e.what();
    }
}

}  // namespace

room_handler::~room_handler() {
    if (impl_ && impl_->is_running_) {
        impl_room_handler& r = *impl_;
        {
            // Changing the flag under the mutex closes the gap between a waiter's test of it and
            // its sleep; without the lock the notify could fall into that gap and the thread would
            // sleep out its whole pause.
            std::lock_guard lock(r.stop_mutex);
            r.keep_running_ = false;
        }
        r.stop_wake.notify_all();
        guarded_step("roomhandler destruction 2", [&r] { r.announce_thread_.join(); });
        guarded_step("roomhandler destruction 3", [&r] { r.watchdog_thread_.join(); });
        // The leave is the last word: sent after the room's threads have stopped, so no ping of this
        // room follows it, and through the socket the peers bound this player to.
        guarded_step("roomhandler destruction 0", [&r] {
            KESTEL_ASSERT(r.room_id_.has_value());
            std::string buffer(kRoomMessageBuffer, '\0');
            std::size_t const n = pack_message(i_will_leave_t{.room_id = *r.room_id_, .client_uid = *r.self_client_uid_},
                                               buffer.data(), buffer.size());
            msg_statistics_t& stats = *r.state->statistics();
            // The snapshot is held here: a range over `*connected()` would let it go at once.
            std::shared_ptr<client_table_t const> const peers = r.state->connected();
            for (auto const& [uid, client] : *peers) {
                network_result const result = r.send(client.room_endpoint, buffer.data(), n);
                if (result.has_error())
                    stats.sent_internal_room_errorcodes_.add(result.get_error());
                else
                    ++stats.internal_room_success;
            }
        });
        // The listeners were given callbacks with shares of the record that contains them, so
        // without these resets the record could keep itself alive after impl_.reset().
        r.broadcast_listener_.reset();
        r.room_listener_.reset();
        r.unreliable_listener_.reset();
    }
    impl_.reset();
}

// Hands the queued uids to fn on the caller's thread, from a local list filled beforehand. Before
// run(), or when the take yields nothing, fn is not called.
void room_handler::process_joined_clients(uid_fn const& fn) {
    if (!impl_->state)
        return;
    std::vector<client_uid_t> items;
    if (impl_->state->joined_queue_.try_take(items))
        for (client_uid_t const uid : items)
            fn(*impl_->room_id_, uid);
}

void room_handler::process_seen_clients(seen_fn const& fn) {
    if (!impl_->state)
        return;
    std::vector<seen_client_t> items;
    if (impl_->state->seen_queue_.try_take(items))
        for (seen_client_t const& s : items)
            fn(*impl_->room_id_, s.uid, s.ip);
}

void room_handler::process_left_clients(uid_fn const& fn) {
    if (!impl_->state)
        return;
    std::vector<client_uid_t> items;
    if (impl_->state->left_queue_.try_take(items))
        for (client_uid_t const uid : items)
            fn(*impl_->room_id_, uid);
}

void room_handler::process_timed_out_clients(uid_fn const& fn) {
    if (!impl_->state)
        return;
    std::vector<client_uid_t> items;
    if (impl_->state->timed_out_queue_.try_take(items))
        for (client_uid_t const uid : items)
            fn(*impl_->room_id_, uid);
}

void room_handler::process_messages(message_fn const& fn) {
    if (!impl_->state)
        return;
    room_id_t const room = *impl_->room_id_;
    impl_->state->take_messages([&fn, room](std::string_view d, udp_endpoint_t from) { fn(room, d, from); });
}

// Locks the sender anew for each peer, so pings of the announce thread can slip in between. One
// peer's failure is counted and does not keep the datagram from the others.
void room_handler::send_to_all(void const* data, std::size_t size) {
    if (!impl_->state)
        return;
    msg_statistics_t& stats = *impl_->state->statistics();
    // Held while sending: the network threads may publish a new snapshot meanwhile.
    std::shared_ptr<client_table_t const> const peers = impl_->state->connected();
    for (auto const& [uid, client] : *peers) {
        network_result const r = impl_->send(client.unreliable_endpoint, data, size);
        if (r.has_error())
            stats.sent_client_unreliable_errorcodes_.add(r.get_error());
        else
            ++stats.unreliable_success;
    }
}

// Before run() each call makes a fresh, separate object that nothing here updates, so fetch the
// statistics again once the room runs.
std::shared_ptr<msg_statistics_t> room_handler::get_statistics() const {
    return impl_->state ? impl_->state->statistics() : std::make_shared<msg_statistics_t>();
}

std::shared_ptr<client_table_t const> room_handler::connected_clients() const {
    return impl_->state ? impl_->state->connected() : std::make_shared<client_table_t const>();
}

client_table_t room_handler::get_clients() const { return impl_->state ? impl_->state->clients() : client_table_t{}; }

client_table_t room_handler::get_lost_clients() const {
    return impl_->state ? impl_->state->lost_clients() : client_table_t{};
}

// Does not return 0, but that holds for the full 64 bits only: a caller that keeps just the low 32
// can still get 0.
std::uint64_t make_random_uid() {
    static std::mutex mutex;
    // Shared by all callers; concurrent calls on one std::random_device are not guaranteed to be
    // free of races, so the mutex covers the draws.
    static std::random_device device;
    std::lock_guard lock(mutex);
    for (;;) {
        // The two 32-bit draws fill separate halves: a high draw of 1 and a low draw of 2 give
        // 0x0000000100000002.
        std::uint64_t const v = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        if (v != 0)
            return v;
    }
}

}  // namespace ns_network
