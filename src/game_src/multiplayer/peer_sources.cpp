/*
 * Matches a datagram's source against the endpoints in the connected table, for one uid or for any
 * client.
 */
#include "game_src/multiplayer/peer_sources.h"

#include <algorithm>

namespace game {

EPeerSource JudgePeerSource(::ns_network::client_uid_t uid, ::ns_network::udp_endpoint_t source,
                            ::ns_network::client_table_t const& connected) {
    auto const client = connected.find(uid);
    if (client == connected.end())
        return EPeerSource::NotConnected;
    // The address is compared before the whole endpoint, so that a mismatch found after this is
    // reported as the port's.
    if (client->second.source.address != source.address)
        return EPeerSource::OtherAddress;
    return client->second.source == source ? EPeerSource::Accepted : EPeerSource::OtherPort;
}

bool MayComeFromPeer(::ns_network::udp_endpoint_t source, ::ns_network::client_table_t const& connected) {
    return std::any_of(connected.begin(), connected.end(),
                       [&source](auto const& client) { return client.second.source == source; });
}

}  // namespace game
