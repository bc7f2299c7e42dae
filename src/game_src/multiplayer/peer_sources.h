#pragma once
// Where each connected client's game datagrams must come from. The room already drops game datagrams
// from addresses that belong to no connected client; this binds the uid a datagram names to its
// source: the address the room entered that uid from, and the port its first accepted datagram came
// from (a game sends all its game datagrams from one socket). A datagram naming a uid from another
// address or port is someone else speaking for it.
//
//   game::PeerSources sources;
//   if (!sources.MayCome(source, connected)) drop it unread;
//   if (sources.Accept(uid, source, connected) != game::EPeerSource::Accepted) drop it;
//   sources.Forget(uid);  // when the uid leaves or times out
//
// Worker thread only. Holds at most one entry per connected client.

#include <cstdint>

#include <boost/container/flat_map.hpp>

#include "network_src/room_state.h"

namespace game {

enum class EPeerSource : std::uint8_t {
    Accepted,
    NotConnected,  // the uid is not a connected client of the room
    OtherAddress,  // not the address the uid was entered from
    OtherPort,     // the uid's address, but not the port its game datagrams come from
};

class PeerSources {
public:
    EPeerSource Accept(::ns_network::client_uid_t uid, ::ns_network::udp_endpoint_t source,
                       ::ns_network::client_table_t const& connected);
    // Whether a datagram from `source` could pass Accept for some uid, asked before it is read: the
    // address of a connected client, and that client's port or a client there not heard from yet.
    // Datagrams forged from a peer's address on other ports are dropped without being read.
    bool MayCome(::ns_network::udp_endpoint_t source, ::ns_network::client_table_t const& connected) const;
    void Forget(::ns_network::client_uid_t uid) { pinned_.erase(uid); }
    std::size_t size() const { return pinned_.size(); }

private:
    boost::container::flat_map<::ns_network::client_uid_t, ::ns_network::udp_endpoint_t> pinned_;
};

}  // namespace game
