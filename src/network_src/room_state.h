#pragma once
// What a running room knows and how it reacts to each datagram: the client tables, the traffic
// statistics, the event queues, and the receivers and watchdog step that change them. No thread and no
// socket here: network_src/room_handler.h runs this with its threads and listeners, and tests feed it
// datagrams directly.
//
// Every datagram is hostile until proven otherwise. A peer is known by the datagram's source address,
// never by the text it sends; only private, link-local and loopback sources are heard; the tables and
// the inbox are bounded. A game sends its pings, its leave and its game datagrams from one socket, so
// a client is bound to one endpoint when it joins: its address and the port of the ping that connects
// it. Later pings, its leave and its game datagrams count only from there; the binding moves to
// another port of its address only when the client has said it leaves or has not pinged from the
// bound port for a while and keeps pinging from the other (its game started a new room under the same
// uid). A leave ends a client
// only once the client stays silent after it, so that a forged leave cannot end a client that plays on.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "network_src/messages.h"
#include "network_src/network_result.h"
#include "network_src/udp_util.h"

namespace ns_network {

using steady_time_t = std::chrono::steady_clock::time_point;

enum class client_state_t : std::uint8_t {
    Entered = 0,         // known from its announce, not yet confirmed
    Connected = 1,       // a ping addressed to this player arrived from it
    Left_Timeout = 2,    // dropped by the watchdog after its silence
    Left_Announced = 3,  // dropped after its leave message
};
// "Entered", "Connected", "Left_Timeout", "Left_Announced"; "Unknown" for other values.
std::string_view client_state_name(client_state_t state);

struct client_endpoint_t {
    udp_endpoint_t room_endpoint;        // its address at the room port
    udp_endpoint_t unreliable_endpoint;  // its address at the game port
    ip_t ip;                             // the IP text of its announce, shown, never used to send
    steady_time_t last_heard;            // last announce, or last ping addressed to this player
    // Where its pings, its leave and its game datagrams come from: its address and the port of the
    // ping that connected it (port 0 before).
    udp_endpoint_t source;
    steady_time_t source_heard;                // its last ping from `source`
    std::optional<steady_time_t> leave_heard;  // its leave, when it has not been heard from since
    // Another port of its address pinging while `source` is silent, and how many times in a row.
    udp_endpoint_t rebind_candidate;
    std::uint32_t rebind_pings = 0;
    std::uint64_t num_broadcasts = 0;
    std::uint64_t num_room_msgs = 0;
    client_state_t state = client_state_t::Entered;
};

using client_table_t = boost::container::flat_map<client_uid_t, client_endpoint_t>;

// True for 10/8, 172.16/12, 192.168/16, 169.254/16 and 127/8: the sources a local-network room hears.
bool is_local_network_address(std::uint32_t address);

// The room's traffic, counted by the network threads and read by the network-information page.
struct msg_statistics_t {
    using counter_t = std::atomic<std::uint64_t>;
    struct received_broadcasts_t {
        counter_t different_room_{0};
        counter_t different_version_{0};
        counter_t from_self_{0};
        counter_t known_{0};
        counter_t unknown_{0};
    };
    struct received_internal_room_t {
        counter_t known_leave_{0};
        counter_t known_iconnect_{0};
        counter_t different_room_{0};
        counter_t from_self_{0};
        counter_t unknown_{0};
    };

    received_broadcasts_t received_broadcasts_;
    received_internal_room_t received_internal_room_;
    counter_t all_including_self_{0};
    counter_t broadcast_success{0};
    errorcodes_t sent_broadcast_errorcodes_;
    counter_t internal_room_success{0};
    errorcodes_t sent_internal_room_errorcodes_;
    counter_t unreliable_success{0};
    errorcodes_t sent_client_unreliable_errorcodes_;
    errorcodes_t listen_broadcast_errorcodes_;
    errorcodes_t listen_internal_room_errorcodes_;
    errorcodes_t listen_client_unreliable_errorcodes_;
    counter_t num_unpack_errors_i_am_in_this_room_{0};
    counter_t num_unpack_errors_i_will_leave_{0};
    counter_t num_unpack_errors_i_connect_{0};
    // Datagrams refused for where they came from: a source outside the local network, or a ping,
    // leave or game datagram from an address that is not the uid's (or no connected client's).
    counter_t foreign_source_{0};
    // Announces of new uids refused because the table or the source's share of it was full.
    counter_t table_full_{0};
    // Game datagrams dropped, oldest first, because the inbox was full.
    counter_t inbox_dropped_{0};
    // Leaves whose client was heard from again before the leave took effect.
    counter_t leaves_refuted_{0};
    // Clients whose bound port gave way to the port their pings came from next.
    counter_t rebound_{0};
};

// A queue a network thread pushes and the owner swaps out whole.
template <class T>
class event_queue_t {
public:
    void push(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        count_.fetch_add(1, std::memory_order_release);
    }
    // Swaps the items out when there are any and the lock is free now; else leaves them for later.
    bool try_take(std::vector<T>& out) {
        if (count_.load(std::memory_order_acquire) == 0)
            return false;
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        out.swap(items_);
        items_.clear();
        count_.store(0, std::memory_order_relaxed);
        return true;
    }
    ~event_queue_t() {
        std::lock_guard lock(mutex_);
        count_.store(0);
        items_.clear();
    }

private:
    std::atomic<std::uint64_t> count_{0};
    std::vector<T> items_;
    std::mutex mutex_;
};

struct seen_client_t {
    client_uid_t uid = 0;
    ip_t ip;
};

// One datagram of the game port and the connected client it came from.
struct inbox_item_t {
    std::string bytes;
    udp_endpoint_t source;
};

struct room_limits_t {
    std::size_t max_clients = 32;             // entries of the client table
    std::size_t max_clients_per_source = 2;   // one game and its restart
    std::size_t max_inbox_datagrams = 512;
    std::size_t max_inbox_bytes = 512 * 1024;
    // A backlog is drained over several updates. A room of a few players sends a few datagrams an
    // update; a flood is read at most this many an update, each read of a bad one costing an exception.
    std::size_t max_messages_per_update = 64;
    std::chrono::milliseconds silence_limit{20000};
    // A leave takes effect once its client has stayed silent this long after it. A client that lives
    // on pings at least once a cycle of its announce thread and announces once a second.
    std::chrono::milliseconds leave_confirm{2500};
    // An announce refutes a leave only when it arrives this long after it: announces travel through
    // another socket and may be read after a leave that was sent later.
    std::chrono::milliseconds leave_grace{500};
    // A client's bound port gives way to another port of its address when it has not pinged from the
    // bound one for this long and `rebind_pings` pings in a row came from that other port (a flood can
    // make the bound port's pings be dropped; a forger who sends from ever new ports never gets in).
    std::chrono::milliseconds rebind_after{6000};
    std::uint32_t rebind_pings = 3;
};

class room_state {
public:
    struct settings_t {
        room_id_t room_id = 0;
        client_uid_t self_uid = 0;
        std::uint16_t version = 0;
        std::uint16_t port_internal_room = kRoomPort;
        std::uint16_t port_unreliable = kGamePort;
        room_limits_t limits;
    };

    explicit room_state(settings_t settings);
    settings_t const& settings() const { return settings_; }

    // The receivers, each called on its listener's thread.
    void on_broadcast(std::string_view datagram, udp_endpoint_t source, steady_time_t now);
    void on_internal_room(std::string_view datagram, udp_endpoint_t source, steady_time_t now);
    void on_unreliable(std::string_view datagram, udp_endpoint_t source);

    // One watchdog cycle: drops the connected client of the lowest uid silent for longer than the
    // limit, if any, and every silent client that never connected.
    void drop_silent_clients(steady_time_t now);
    // Ends every client whose leave has stood unrefuted for `limits.leave_confirm`.
    void confirm_leaves(steady_time_t now);

    // Copies, each under its table's shared lock.
    client_table_t clients() const;
    client_table_t lost_clients() const;
    // The connected clients as last published; never changed once made.
    std::shared_ptr<client_table_t const> connected() const;

    std::shared_ptr<msg_statistics_t> const& statistics() const { return statistics_; }

    event_queue_t<seen_client_t> seen_queue_;
    event_queue_t<client_uid_t> joined_queue_;
    event_queue_t<client_uid_t> left_queue_;
    event_queue_t<client_uid_t> timed_out_queue_;

    // Hands at most `limits.max_messages_per_update` waiting game datagrams to `fn`, oldest first.
    template <class Fn>
    void take_messages(Fn&& fn) {
        if (inbox_count_.load(std::memory_order_acquire) == 0)
            return;
        drain_.clear();
        {
            std::lock_guard lock(inbox_mutex_);
            std::size_t const n = std::min(inbox_.size(), settings_.limits.max_messages_per_update);
            for (std::size_t i = 0; i < n; ++i) {
                inbox_bytes_ -= inbox_.front().bytes.size();
                drain_.push_back(std::move(inbox_.front()));
                inbox_.pop_front();
            }
            inbox_count_.store(inbox_.size(), std::memory_order_release);
        }
        for (inbox_item_t const& item : drain_)
            fn(std::string_view(item.bytes), item.source);
        recycle_drained();
    }

private:
    // Under the exclusive lock of clients_: moves the entry to the lost table in `state`.
    void lose_locked(client_table_t::iterator it, client_state_t state);
    void publish_connected_locked();
    // Keeps the storage of read or dropped datagrams for the next ones (a few, of modest size), so
    // that taking a datagram in allocates nothing. Under inbox_mutex_ for the _locked one.
    void recycle_drained();
    void keep_spare_locked(std::string&& bytes);

    settings_t const settings_;
    std::shared_ptr<msg_statistics_t> const statistics_ = std::make_shared<msg_statistics_t>();

    mutable std::shared_mutex clients_mutex_;
    client_table_t clients_;
    // Replaced under both locks, read under either: the game datagrams' receiver reads it under its
    // own lock, never waiting for a writer of the client table.
    mutable std::mutex connected_mutex_;
    std::shared_ptr<client_table_t const> connected_ = std::make_shared<client_table_t const>();
    std::atomic<std::uint64_t> connected_generation_{0};  // grows with every publication
    // The game datagrams' receiver's own copy of the snapshot, taken again only when a newer one is
    // published: its listener thread only.
    std::shared_ptr<client_table_t const> unreliable_view_ = connected_;
    std::uint64_t unreliable_view_generation_ = 0;
    mutable std::shared_mutex lost_mutex_;
    client_table_t lost_clients_;

    std::mutex inbox_mutex_;
    std::deque<inbox_item_t> inbox_;
    std::size_t inbox_bytes_ = 0;
    std::atomic<std::size_t> inbox_count_{0};
    std::vector<inbox_item_t> drain_;  // the owner's, reused
    std::vector<std::string> spare_;   // storage for the next datagrams, under inbox_mutex_
};

}  // namespace ns_network
