// Game datagrams count only from the endpoint the room bound the uid they name to.

#include "game_src/multiplayer/peer_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::EPeerSource;
using ns_network::udp_endpoint_t;

ns_network::client_table_t Connected(std::vector<std::pair<ns_network::client_uid_t, udp_endpoint_t>> clients) {
    ns_network::client_table_t table;
    for (auto [uid, source] : clients) {
        ns_network::client_endpoint_t entry;
        entry.unreliable_endpoint = {source.address, ns_network::kGamePort};
        entry.source = source;
        entry.state = ns_network::client_state_t::Connected;
        table.emplace(uid, entry);
    }
    return table;
}

constexpr std::uint32_t kA = 0x0A4D0001;  // 10.77.0.1
constexpr std::uint32_t kB = 0x0A4D0002;

TEST(PeerSources, AUidSpeaksOnlyFromTheEndpointItJoinedFrom) {
    auto const table = Connected({{7, {kA, 40001}}, {8, {kB, 50000}}, {9, {kB, 50001}}});
    struct step_t {
        std::string what;
        ns_network::client_uid_t uid;
        udp_endpoint_t from;
        EPeerSource expected;
    };
    // In this order: a forger at 7's address speaking first binds nothing.
    std::vector<step_t> const steps = {
        {"a forged first datagram of 7 from another port of its address", 7, {kA, 40002}, EPeerSource::OtherPort},
        {"7 from the endpoint it joined from", 7, {kA, 40001}, EPeerSource::Accepted},
        {"the forger again", 7, {kA, 40002}, EPeerSource::OtherPort},
        {"7 from 8's address", 7, {kB, 40001}, EPeerSource::OtherAddress},
        {"a uid that is not connected", 10, {kA, 40001}, EPeerSource::NotConnected},
        {"8 and 9, two games on one address", 8, {kB, 50000}, EPeerSource::Accepted},
        {"9 from its own socket there", 9, {kB, 50001}, EPeerSource::Accepted},
        {"8 cannot speak for 9", 9, {kB, 50000}, EPeerSource::OtherPort},
    };
    for (step_t const& s : steps)
        EXPECT_EQ(game::JudgePeerSource(s.uid, s.from, table), s.expected) << s.what;
    // What is dropped unread: every endpoint no connected client is bound to.
    EXPECT_TRUE(game::MayComeFromPeer({kA, 40001}, table));
    EXPECT_FALSE(game::MayComeFromPeer({kA, 40002}, table));
    EXPECT_TRUE(game::MayComeFromPeer({kB, 50001}, table));
    EXPECT_FALSE(game::MayComeFromPeer({kB, 50002}, table));
    EXPECT_FALSE(game::MayComeFromPeer({0x0A4D0003, 40001}, table));
    // When the room binds 7 anew (its game started a new room), its new socket counts and the old not.
    auto const rebound = Connected({{7, {kA, 40002}}});
    EXPECT_EQ(game::JudgePeerSource(7, {kA, 40002}, rebound), EPeerSource::Accepted);
    EXPECT_EQ(game::JudgePeerSource(7, {kA, 40001}, rebound), EPeerSource::OtherPort);
}

}  // namespace
