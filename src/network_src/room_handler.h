#pragma once
// The local-network room: the players on this network on the same mountain (room id) with the same
// protocol version. It announces this player by broadcast once a second, enters the players it hears,
// pings each once a second, marks those whose pings to it arrive as connected, drops those that leave
// or fall silent, carries the game's datagrams to every connected player, and queues all of that as
// events that the owner collects on its own thread.
//
//   ns_network::room_handler room;
//   room.set_room_id(mountain_index);
//   room.set_self_ip(local_address_text);
//   room.set_self_client_uid(uid);
//   room.set_version(0);
//   room.run();
//   ... each update:
//   room.process_joined_clients([](room_id_t const&, client_uid_t const& uid) { ... });
//   room.process_messages([](room_id_t const&, std::string_view datagram, udp_endpoint_t from) { ... });
//   room.send_to_all(bytes.data(), bytes.size());
//
// There is no stop: destroying the handler ends its threads within a moment and then sends a leave to
// every connected player; to change rooms, make a new one. Set-up after run is an assertion failure.
// Pings, game datagrams and the leave go out through one socket (peers bind a player to it).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "network_src/room_state.h"

namespace ns_network {

// How often the room speaks and listens; tests shorten them.
struct room_timing_t {
    std::chrono::milliseconds announce_interval{1000};
    std::chrono::milliseconds ping_interval{1000};  // to each known client
    std::chrono::milliseconds step{100};             // the announce thread's pause between sends
    std::chrono::milliseconds watchdog_cycle{2000};
    std::chrono::milliseconds leave_check{250};  // how soon a leave takes effect once it is due
};

struct room_ports_t {
    std::uint16_t broadcast = kBroadcastPort;
    std::uint16_t internal_room = kRoomPort;
    std::uint16_t unreliable = kGamePort;
};

class room_handler {
public:
    room_handler();
    ~room_handler();
    room_handler(room_handler const&) = delete;
    room_handler& operator=(room_handler const&) = delete;

    void set_room_id(room_id_t id);
    void set_self_ip(std::string const& ip);  // the text every announce carries; not empty
    void set_self_client_uid(client_uid_t uid);
    void set_version(std::uint16_t version);
    void set_ports(room_ports_t ports);
    void set_limits(room_limits_t limits);
    void set_timing(room_timing_t timing);
    // Starts the threads and listeners. Needs the uid, room id, version and IP first.
    void run();
    bool running() const;

    using uid_fn = std::function<void(room_id_t const&, client_uid_t const&)>;
    using seen_fn = std::function<void(room_id_t const&, client_uid_t const&, ip_t const&)>;
    using message_fn = std::function<void(room_id_t const&, std::string_view, udp_endpoint_t)>;

    // Each calls `fn` once per event that arrived since the last call, in arrival order. A queue a
    // network thread holds right now is left for the next call.
    void process_joined_clients(uid_fn const& fn);
    void process_seen_clients(seen_fn const& fn);
    void process_left_clients(uid_fn const& fn);
    void process_timed_out_clients(uid_fn const& fn);
    // The game port's datagrams from connected clients, whole and unread, with their source; at most
    // a few hundred a call, the rest on the next.
    void process_messages(message_fn const& fn);

    // One datagram to every connected client's game port, in uid order, on the caller's thread.
    void send_to_all(void const* data, std::size_t size);

    std::shared_ptr<msg_statistics_t> get_statistics() const;
    // The connected clients as last published (empty before run); the table never changes once made.
    std::shared_ptr<client_table_t const> connected_clients() const;
    client_table_t get_clients() const;
    client_table_t get_lost_clients() const;

    struct impl_room_handler;

private:
    std::shared_ptr<impl_room_handler> impl_;
};

// 64 bits from the system's random source, for uids and other identifiers. Never 0.
std::uint64_t make_random_uid();

}  // namespace ns_network
