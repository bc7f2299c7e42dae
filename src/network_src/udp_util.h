#pragma once
// The few UDP helpers the room talks through: a sender to one endpoint, a broadcast sender, a
// listener with a thread of its own and blocking reads, and a listener driven by asynchronous reads.
// All IPv4. Failures come back as network_result values or through the error callback; none throws.
// The socket library stays inside udp_util.cpp.
//
//   ns_network::simple_listener pings("pings", ns_network::kRoomPort,
//       [&](std::string_view datagram, ns_network::udp_endpoint_t from) { ... },   // listener thread
//       [&](ns_network::network_error_t const& e) { stats.add(e); });
//   ns_network::simple_sender sender;
//   sender.send({address, ns_network::kRoomPort}, bytes.data(), bytes.size());

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "network_src/network_result.h"

namespace ns_network {

// An IPv4 endpoint; the address in host byte order (127.0.0.1 is 0x7F000001).
struct udp_endpoint_t {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    friend bool operator==(udp_endpoint_t const&, udp_endpoint_t const&) = default;
};

// "a.b.c.d" to an address; empty for anything else.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);
std::string ipv4_text(std::uint32_t address);

// A datagram and where it came from: the source is the peer's address, whatever its text claims.
using on_message_fn = std::function<void(std::string_view datagram, udp_endpoint_t source)>;
using on_error_fn = std::function<void(network_error_t const&)>;

// Sends single datagrams; the socket opens on the first send (and again after a failed open). One
// thread at a time.
class simple_sender {
public:
    simple_sender();
    ~simple_sender();
    simple_sender(simple_sender const&) = delete;
    simple_sender& operator=(simple_sender const&) = delete;

    // An empty payload goes out as a datagram of length zero.
    network_result send(udp_endpoint_t destination, void const* data, std::size_t size);

private:
    struct impl_t;
    std::unique_ptr<impl_t> impl_;
};

// Broadcasts to 255.255.255.255. The socket is made, given address reuse and the broadcast option on
// the first call; a set-up that failed is tried again on the next call. One thread at a time.
class udp_sender_t {
public:
    udp_sender_t();
    ~udp_sender_t();
    udp_sender_t(udp_sender_t const&) = delete;
    udp_sender_t& operator=(udp_sender_t const&) = delete;

    network_result send_to_broadcast(std::uint16_t port, void const* data, std::size_t size);

private:
    struct impl_t;
    std::unique_ptr<impl_t> impl_;
};

// Receives on 0.0.0.0:port on a thread of its own, handing each datagram (at most 16384 bytes) to
// `on_message` on that thread. Opening and binding are retried every 5 s until they succeed; a failed
// receive is reported and the next one tried after a short pause. Destruction wakes the thread at
// once, also from a retry pause, and joins it.
class simple_listener {
public:
    static constexpr std::size_t kReceiveBuffer = 16384;

    simple_listener(std::string name, std::uint16_t port, on_message_fn on_message, on_error_fn on_error);
    ~simple_listener();
    simple_listener(simple_listener const&) = delete;
    simple_listener& operator=(simple_listener const&) = delete;

    struct shared_t;

private:
    std::shared_ptr<shared_t> shared_;
    std::thread thread_;
};

// Receives on port (on `listen_address` when given, else on any address with broadcasts allowed)
// through asynchronous reads run on a thread of its own; datagrams of at most 1024 bytes (longer ones
// arrive cut). `start` returns the set-up's failure, which it also hands to `on_error`; then nothing
// listens.
class udp_async_listener_t {
public:
    static constexpr std::size_t kReceiveBuffer = 1024;

    udp_async_listener_t();
    ~udp_async_listener_t();
    udp_async_listener_t(udp_async_listener_t const&) = delete;
    udp_async_listener_t& operator=(udp_async_listener_t const&) = delete;

    network_result start(std::uint16_t port, std::string_view listen_address, on_message_fn on_message,
                         on_error_fn on_error);
    bool listening() const;

    struct impl_t;

private:
    std::shared_ptr<impl_t> impl_;
};

}  // namespace ns_network
