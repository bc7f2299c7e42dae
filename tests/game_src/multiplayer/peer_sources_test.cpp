// Game datagrams count only from the endpoint of the uid they name.

#include "game_src/multiplayer/peer_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::EPeerSource;
using ns_network::udp_endpoint_t;

ns_network::client_table_t Connected(std::vector<std::pair<ns_network::client_uid_t, std::uint32_t>> clients) {
    ns_network::client_table_t table;
    for (auto [uid, address] : clients) {
        ns_network::client_endpoint_t entry;
        entry.unreliable_endpoint = {address, ns_network::kGamePort};
        entry.state = ns_network::client_state_t::Connected;
        table.emplace(uid, entry);
    }
    return table;
}

constexpr std::uint32_t kA = 0x0A4D0001;  // 10.77.0.1
constexpr std::uint32_t kB = 0x0A4D0002;

TEST(PeerSources, AUidSpeaksOnlyFromItsAddressAndItsFirstPort) {
    game::PeerSources sources;
    auto const table = Connected({{7, kA}, {8, kB}, {9, kB}});
    struct step_t {
        std::string what;
        ns_network::client_uid_t uid;
        udp_endpoint_t from;
        EPeerSource expected;
    };
    std::vector<step_t> const steps = {
        {"the first datagram of 7", 7, {kA, 40001}, EPeerSource::Accepted},
        {"7 again from the same socket", 7, {kA, 40001}, EPeerSource::Accepted},
        {"7 from another socket of its address", 7, {kA, 40002}, EPeerSource::OtherPort},
        {"7 from 8's address", 7, {kB, 40001}, EPeerSource::OtherAddress},
        {"a uid that is not connected", 10, {kA, 40001}, EPeerSource::NotConnected},
        {"8 and 9, two games on one address", 8, {kB, 50000}, EPeerSource::Accepted},
        {"9 has its own socket there", 9, {kB, 50001}, EPeerSource::Accepted},
        {"8 cannot speak for 9", 9, {kB, 50000}, EPeerSource::OtherPort},
    };
    for (step_t const& s : steps)
        EXPECT_EQ(sources.Accept(s.uid, s.from, table), s.expected) << s.what;
    // What is dropped unread: other ports of a peer's address once all its uids have spoken, and
    // addresses of no connected client.
    EXPECT_TRUE(sources.MayCome({kA, 40001}, table));
    EXPECT_FALSE(sources.MayCome({kA, 40003}, table));
    EXPECT_TRUE(sources.MayCome({kB, 50001}, table));
    EXPECT_FALSE(sources.MayCome({kB, 50002}, table));
    EXPECT_FALSE(sources.MayCome({0x0A4D0003, 40001}, table));
    // A client at an address not heard from yet may come from any port there.
    EXPECT_TRUE(sources.MayCome({kA, 40003}, Connected({{7, kA}, {12, kA}})));

    // A uid that left and came back (a new entry in the room) may speak from a new socket.
    sources.Forget(7);
    EXPECT_EQ(sources.Accept(7, {kA, 40002}, table), EPeerSource::Accepted);
    // Clients the room no longer holds give their places up.
    EXPECT_EQ(sources.Accept(7, {kA, 40002}, Connected({{7, kA}})), EPeerSource::Accepted);
    EXPECT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources.Accept(11, {kA, 1}, Connected({{11, kA}})), EPeerSource::Accepted);
    EXPECT_EQ(sources.size(), 1u);
}

}  // namespace
