// The room's three receivers fed hostile datagrams: the input is a run of records, each a header of
// four bytes (which receiver, the low byte of a 10.0.0.x source, a 16-bit length) and that many bytes
// of datagram. Nothing may throw out of a receiver, and the tables and the inbox stay within their
// bounds whatever arrives.

#include <chrono>
#include <cstdlib>

#include "fuzz_support.h"
#include "network_src/room_state.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    ns_network::room_limits_t const limits{.max_clients = 6, .max_clients_per_source = 2, .max_inbox_datagrams = 8,
                                           .max_inbox_bytes = 4096, .max_messages_per_update = 3};
    ns_network::room_state room({.room_id = 5, .self_uid = 9, .version = 0, .limits = limits});
    auto now = std::chrono::steady_clock::time_point{};
    std::size_t at = 0;
    while (at + 4 <= size) {
        std::uint8_t const receiver = data[at] % 4;
        std::uint32_t const source = 0x0A000000u | data[at + 1];
        std::size_t const length = std::min<std::size_t>(data[at + 2] | (data[at + 3] << 8), size - at - 4);
        std::string_view const datagram(reinterpret_cast<char const*>(data + at + 4), length);
        at += 4 + length;
        now += std::chrono::milliseconds(700);
        switch (receiver) {
        case 0: room.on_broadcast(datagram, {source, 1}, now); break;
        case 1: room.on_internal_room(datagram, {source, 1}, now); break;
        case 2: room.on_unreliable(datagram, {source, 1}); break;
        default:
            room.drop_silent_clients(now);
            room.confirm_leaves(now);
            break;
        }
        if (room.clients().size() > limits.max_clients || room.lost_clients().size() > limits.max_clients)
            std::abort();
        std::size_t taken = 0;
        room.take_messages([&taken](std::string_view, ns_network::udp_endpoint_t) { ++taken; });
        if (taken > limits.max_messages_per_update)
            std::abort();
    }
    return 0;
}
