#pragma once
// Where each connected client's game datagrams must come from. The room binds every client to one
// endpoint when it joins (its address and the port of the ping that connected it; a game sends its
// pings and its game datagrams from one socket) and drops game datagrams from anywhere else. This
// binds the uid a datagram names to its source: a datagram naming a uid from another client's
// endpoint, or from an endpoint the room has since moved the uid away from, is someone else speaking
// for it. Nothing is learnt from game datagrams themselves, so a forger who speaks first binds nothing.
//
//   if (!game::MayComeFromPeer(source, connected)) drop it unread;
//   if (game::JudgePeerSource(uid, source, connected) != game::EPeerSource::Accepted) drop it;
//
// No state; any thread.

#include <cstdint>

#include "network_src/room_state.h"

namespace game {

enum class EPeerSource : std::uint8_t {
    Accepted,
    NotConnected,  // the uid is not a connected client of the room
    OtherAddress,  // not the address the uid was entered from
    OtherPort,     // the uid's address, but not the port the room bound it to
};

EPeerSource JudgePeerSource(::ns_network::client_uid_t uid, ::ns_network::udp_endpoint_t source,
                            ::ns_network::client_table_t const& connected);
// Whether a datagram from `source` could pass JudgePeerSource for some uid, asked before it is read.
bool MayComeFromPeer(::ns_network::udp_endpoint_t source, ::ns_network::client_table_t const& connected);

}  // namespace game
