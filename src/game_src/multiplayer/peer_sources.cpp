#include "game_src/multiplayer/peer_sources.h"

#include <iterator>

namespace game {

EPeerSource PeerSources::Accept(::ns_network::client_uid_t uid, ::ns_network::udp_endpoint_t source,
                                ::ns_network::client_table_t const& connected) {
    auto const client = connected.find(uid);
    if (client == connected.end())
        return EPeerSource::NotConnected;
    if (client->second.unreliable_endpoint.address != source.address)
        return EPeerSource::OtherAddress;
    if (auto const pinned = pinned_.find(uid); pinned != pinned_.end())
        return pinned->second == source ? EPeerSource::Accepted : EPeerSource::OtherPort;
    // Clients that left without a word (their leave lost) give their places up here.
    for (auto it = pinned_.begin(); it != pinned_.end();)
        it = connected.contains(it->first) ? std::next(it) : pinned_.erase(it);
    pinned_.emplace(uid, source);
    return EPeerSource::Accepted;
}

bool PeerSources::MayCome(::ns_network::udp_endpoint_t source, ::ns_network::client_table_t const& connected) const {
    for (auto const& [uid, client] : connected) {
        if (client.unreliable_endpoint.address != source.address)
            continue;
        auto const pinned = pinned_.find(uid);
        if (pinned == pinned_.end() || pinned->second == source)
            return true;
    }
    return false;
}

}  // namespace game
