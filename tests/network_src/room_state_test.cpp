// The room's protocol fed datagrams directly: who is entered, connected, dropped and reported, and what
// hostile traffic cannot do.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "network_src/msg_packer.h"
#include "network_src/room_state.h"

namespace {

using namespace ns_network;
using namespace std::chrono_literals;

constexpr std::uint32_t kAddressA = 0xC0A80114;  // 192.168.1.20
constexpr std::uint32_t kAddressB = 0xC0A80115;  // 192.168.1.21
constexpr room_id_t kRoom = 5;

room_state make_room(client_uid_t uid, room_limits_t limits = {}) {
    return room_state({.room_id = kRoom, .self_uid = uid, .version = 0, .limits = limits});
}

std::string announce(client_uid_t uid, room_id_t room = kRoom, std::uint16_t version = 0,
                     std::string ip = "192.168.1.20") {
    return pack_message(i_am_in_this_room_t{.room_id = room, .client_uid = uid, .ip = ip, .version = version});
}
std::string ping(client_uid_t from, client_uid_t to, room_id_t room = kRoom) {
    return pack_message(i_connect_t{.room_id = room, .from_uid = from, .to_uid = to});
}
std::string leave(client_uid_t uid, room_id_t room = kRoom) {
    return pack_message(i_will_leave_t{.room_id = room, .client_uid = uid});
}

template <class T>
std::vector<T> take(event_queue_t<T>& q) {
    std::vector<T> items;
    q.try_take(items);
    return items;
}

steady_time_t const t0{};

TEST(RoomState, TwoPlayersEnterAndConnectAfterOneAnnounceAndOnePingEachWay) {
    room_state a = make_room(7);
    room_state b = make_room(9);
    a.on_broadcast(announce(9, kRoom, 0, "192.168.1.21"), {kAddressB, 40000}, t0);
    b.on_broadcast(announce(7), {kAddressA, 40001}, t0);
    ASSERT_EQ(take(a.seen_queue_).size(), 1u);
    std::vector<seen_client_t> const seen_by_b = take(b.seen_queue_);
    ASSERT_EQ(seen_by_b.size(), 1u);
    EXPECT_EQ(seen_by_b[0].uid, 7u);
    EXPECT_EQ(seen_by_b[0].ip, "192.168.1.20");
    EXPECT_EQ(b.clients().at(7).state, client_state_t::Entered);
    EXPECT_TRUE(b.connected()->empty());

    a.on_internal_room(ping(9, 7), {kAddressB, 40002}, t0 + 1s);
    b.on_internal_room(ping(7, 9), {kAddressA, 40003}, t0 + 1s);
    EXPECT_EQ(take(a.joined_queue_), std::vector<client_uid_t>{9});
    EXPECT_EQ(take(b.joined_queue_), std::vector<client_uid_t>{7});
    client_endpoint_t const seven = b.clients().at(7);
    EXPECT_EQ(seven.state, client_state_t::Connected);
    EXPECT_EQ(seven.room_endpoint, (udp_endpoint_t{kAddressA, kRoomPort}));
    EXPECT_EQ(seven.unreliable_endpoint, (udp_endpoint_t{kAddressA, kGamePort}));
    EXPECT_EQ(seven.num_room_msgs, 1u);
    EXPECT_EQ(b.connected()->size(), 1u);

    // A second ping or announce changes counts, not states, and raises no event.
    b.on_internal_room(ping(7, 9), {kAddressA, 40003}, t0 + 2s);
    b.on_broadcast(announce(7), {kAddressA, 40001}, t0 + 2s);
    EXPECT_TRUE(take(b.joined_queue_).empty());
    EXPECT_TRUE(take(b.seen_queue_).empty());
    EXPECT_EQ(b.clients().at(7).num_broadcasts, 2u);
    EXPECT_EQ(b.statistics()->received_broadcasts_.known_, 2u);
}

// Datagrams that must change nothing, each against a room (uid 9) that knows uid 7 from 192.168.1.20.
TEST(RoomState, DatagramsThatChangeNothing) {
    struct case_t {
        char const* what;
        bool broadcast;
        std::string datagram;
        std::uint32_t source;
    };
    case_t const cases[] = {
        {"an announce of another room", true, announce(3, kRoom + 1), kAddressB},
        {"an announce of another version", true, announce(3, kRoom, 1), kAddressB},
        {"the own announce coming back", true, announce(9), kAddressB},
        {"an announce whose text is no address", true, announce(3, kRoom, 0, "not an address"), kAddressB},
        {"an announce from outside the local network", true, announce(3), 0x08080808},
        {"a known uid announced from another address", true, announce(7), kAddressB},
        {"a ping to another uid", false, ping(7, 11), kAddressA},
        {"a ping from an unknown uid", false, ping(3, 9), kAddressB},
        {"a ping of a known uid from another address", false, ping(7, 9), kAddressB},
        {"a leave of an unknown uid", false, leave(3), kAddressB},
        {"a leave of a known uid from another address", false, leave(7), kAddressB},
        {"a leave of another room", false, leave(7, kRoom + 1), kAddressA},
        {"a ping cut short", false, ping(7, 9).substr(0, 17), kAddressA},
        {"an announce on the room port", false, announce(3), kAddressB},
    };
    for (case_t const& c : cases) {
        room_state room = make_room(9);
        room.on_broadcast(announce(7), {kAddressA, 1}, t0);
        take(room.seen_queue_);
        client_table_t const before = room.clients();
        if (c.broadcast)
            room.on_broadcast(c.datagram, {c.source, 1}, t0 + 1s);
        else
            room.on_internal_room(c.datagram, {c.source, 1}, t0 + 1s);
        client_table_t const after = room.clients();
        ASSERT_EQ(after.size(), 1u) << c.what;
        EXPECT_EQ(after.at(7).state, client_state_t::Entered) << c.what;
        EXPECT_EQ(after.at(7).last_heard, before.at(7).last_heard) << c.what;
        EXPECT_TRUE(take(room.seen_queue_).empty()) << c.what;
        EXPECT_TRUE(take(room.joined_queue_).empty()) << c.what;
        EXPECT_TRUE(take(room.left_queue_).empty()) << c.what;
        EXPECT_TRUE(room.lost_clients().empty()) << c.what;
    }
}

TEST(RoomState, ALeaveMovesTheClientToTheLostTable) {
    room_state room = make_room(9);
    room.on_broadcast(announce(7), {kAddressA, 1}, t0);
    room.on_internal_room(ping(7, 9), {kAddressA, 2}, t0);
    room.on_internal_room(leave(7), {kAddressA, 2}, t0 + 1s);
    room.confirm_leaves(t0 + 3500ms);
    EXPECT_EQ(take(room.left_queue_), std::vector<client_uid_t>{7});
    EXPECT_TRUE(room.clients().empty());
    EXPECT_TRUE(room.connected()->empty());
    EXPECT_EQ(room.lost_clients().at(7).state, client_state_t::Left_Announced);
    // It comes back through a new announce as a new entry.
    room.on_broadcast(announce(7), {kAddressA, 1}, t0 + 2s);
    EXPECT_EQ(room.clients().at(7).state, client_state_t::Entered);
    EXPECT_EQ(room.lost_clients().size(), 1u);
}

TEST(RoomState, SilentPlayersTimeOutOnePerCycleLowestUidFirst) {
    room_state room = make_room(9);
    for (client_uid_t uid : {30u, 10u, 20u}) {
        room.on_broadcast(announce(uid), {kAddressA + uid, 1}, t0);
        room.on_internal_room(ping(uid, 9), {kAddressA + uid, 2}, t0);
    }
    room.on_broadcast(announce(40), {kAddressA + 40, 1}, t0 + 5s);
    room.on_internal_room(ping(40, 9), {kAddressA + 40, 2}, t0 + 5s);
    EXPECT_EQ(room.connected()->size(), 4u);
    room.drop_silent_clients(t0 + 20s);  // exactly the limit: not yet
    EXPECT_EQ(room.clients().size(), 4u);
    std::vector<client_uid_t> dropped;
    // Cycles at 21, 23, 25 and again 25 s: uid 40, heard at 5 s, is silent for exactly 20 s at the last.
    for (auto const now : {t0 + 21s, t0 + 23s, t0 + 25s, t0 + 25s}) {
        room.drop_silent_clients(now);
        for (client_uid_t uid : take(room.timed_out_queue_))
            dropped.push_back(uid);
    }
    EXPECT_EQ(dropped, (std::vector<client_uid_t>{10, 20, 30}));
    EXPECT_TRUE(take(room.left_queue_).empty());
    EXPECT_EQ(room.clients().size(), 1u);
    EXPECT_EQ(room.connected()->size(), 1u);
    EXPECT_EQ(room.lost_clients().at(20).state, client_state_t::Left_Timeout);
}

TEST(RoomState, AnnouncesThatNeverConnectedDoNotHoldBackAPlayersTimeOut) {
    // A flood of forged announces from many sources fills the table; the flood stops, and so does the
    // one real player, whose uid is above all of theirs.
    room_state room = make_room(9);
    for (std::uint32_t host = 1; host <= 20; ++host)
        room.on_broadcast(announce(100 + host), {0x0A000000 + host, 1}, t0);
    room.on_broadcast(announce(500), {kAddressA, 1}, t0);
    room.on_internal_room(ping(500, 9), {kAddressA, 2}, t0);
    // A real announce after the flood: entered, not yet connected, not silent.
    room.on_broadcast(announce(600), {kAddressB, 1}, t0 + 15s);
    room.drop_silent_clients(t0 + 21s);
    std::vector<client_uid_t> const dropped = take(room.timed_out_queue_);
    EXPECT_EQ(dropped.size(), 21u);
    EXPECT_EQ(dropped.back(), 500u);
    EXPECT_EQ(room.clients().size(), 1u);
    EXPECT_TRUE(room.clients().contains(600));
    EXPECT_TRUE(room.connected()->empty());
    EXPECT_EQ(room.lost_clients().at(500).state, client_state_t::Left_Timeout);
}

TEST(RoomState, AFloodOfNewUidsCannotCrowdOutOtherPeers) {
    room_state room = make_room(9, {.max_clients = 8, .max_clients_per_source = 2});
    for (client_uid_t uid = 100; uid < 1100; ++uid)
        room.on_broadcast(announce(uid), {kAddressB, 1}, t0);
    EXPECT_EQ(room.clients().size(), 2u);
    EXPECT_EQ(room.statistics()->table_full_, 998u);
    // A real peer on another address is still entered and connects.
    room.on_broadcast(announce(7), {kAddressA, 1}, t0);
    room.on_internal_room(ping(7, 9), {kAddressA, 2}, t0);
    EXPECT_EQ(room.clients().at(7).state, client_state_t::Connected);
    // Many sources fill the table up to its bound and no further.
    for (std::uint32_t host = 1; host < 20; ++host)
        room.on_broadcast(announce(2000 + host), {0x0A000000 + host, 1}, t0);
    EXPECT_EQ(room.clients().size(), 8u);
}

TEST(RoomState, GameDatagramsComeOnlyFromConnectedPeersAndTheInboxIsBounded) {
    room_state room = make_room(9, {.max_inbox_datagrams = 4, .max_messages_per_update = 3});
    room.on_broadcast(announce(7), {kAddressA, 1}, t0);
    room.on_unreliable("before connecting", {kAddressA, 2});
    room.on_internal_room(ping(7, 9), {kAddressA, 2}, t0);
    room.on_unreliable("from a stranger", {kAddressB, 2});
    room.on_unreliable("from another socket of the peer's address", {kAddressA, 5});
    for (int i = 0; i < 6; ++i)
        room.on_unreliable("frame " + std::to_string(i), {kAddressA, 2});
    EXPECT_EQ(room.statistics()->inbox_dropped_, 2u);
    EXPECT_EQ(room.statistics()->foreign_source_, 3u);
    EXPECT_EQ(room.statistics()->all_including_self_, 9u);
    std::vector<std::string> got;
    auto const collect = [&got](std::string_view d, udp_endpoint_t from) {
        EXPECT_EQ(from.address, kAddressA);
        got.emplace_back(d);
    };
    room.take_messages(collect);
    EXPECT_EQ(got, (std::vector<std::string>{"frame 2", "frame 3", "frame 4"}));
    room.take_messages(collect);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(got.back(), "frame 5");
}

// Uid 7 joins room 9 from 192.168.1.20, its pings coming from port 2; then each scenario's datagrams
// (leaves, pings and announces from the ports given, at the times given) and the watchdog's checks of
// the leaves, each with whether 7 must be gone by then. A leave takes effect 2.5 s after it when 7
// stays silent; an announce refutes it from 0.5 s after it on.
TEST(RoomState, ALeaveTakesEffectOnlyWhenTheClientStaysSilent) {
    enum kind_t { Leave, Ping, Announce, Check };
    struct step_t {
        kind_t kind;
        std::uint16_t port;
        std::chrono::milliseconds at;
        bool gone = false;  // for a check
    };
    struct scenario_t {
        char const* what;
        std::vector<step_t> steps;
        std::uint16_t bound_port = 2;  // where 7's datagrams count from at the end, when it stays
    };
    std::vector<scenario_t> const scenarios = {
        {"a clean leave", {{Leave, 2, 1000ms}, {Check, 0, 3400ms, false}, {Check, 0, 3500ms, true}}},
        {"a second leave does not put it off", {{Leave, 2, 1000ms}, {Leave, 2, 3000ms}, {Check, 0, 3500ms, true}}},
        {"a leave forged from another port of its address", {{Leave, 5, 1000ms}, {Check, 0, 4000ms, false}}},
        {"a leave refuted by the next ping", {{Leave, 2, 1000ms}, {Ping, 2, 1800ms}, {Check, 0, 4000ms, false}}},
        {"a leave refuted by an announce", {{Leave, 2, 1000ms}, {Announce, 1, 1600ms}, {Check, 0, 4000ms, false}}},
        // Sent before the leave, through the broadcast socket, read after it.
        {"an announce read just after the leave",
         {{Leave, 2, 1000ms}, {Announce, 1, 1200ms}, {Check, 0, 3500ms, true}}},
        // A forger's leave that hit the bound port, then its ping from another: the ping binds
        // nothing, and the peer's next ping refutes the leave.
        {"a leave from the bound port, then a ping from another",
         {{Leave, 2, 1000ms}, {Ping, 5, 1100ms}, {Ping, 2, 1800ms}, {Check, 0, 4000ms, false}}},
        // Its game left the room and made a new one under the same uid, with a new socket: the old
        // entry goes with the leave, and the new socket joins through the next announce.
        {"the same uid back from a new socket",
         {{Leave, 2, 1000ms}, {Ping, 7, 1300ms}, {Check, 0, 3500ms, true}}},
    };
    for (scenario_t const& sc : scenarios) {
        room_state room = make_room(9);
        room.on_broadcast(announce(7), {kAddressA, 1}, t0);
        room.on_internal_room(ping(7, 9), {kAddressA, 2}, t0);
        take(room.joined_queue_);
        for (step_t const& st : sc.steps) {
            udp_endpoint_t const from{kAddressA, st.port};
            switch (st.kind) {
            case Leave: room.on_internal_room(leave(7), from, t0 + st.at); break;
            case Ping: room.on_internal_room(ping(7, 9), from, t0 + st.at); break;
            case Announce: room.on_broadcast(announce(7), from, t0 + st.at); break;
            case Check:
                room.confirm_leaves(t0 + st.at);
                EXPECT_EQ(!room.clients().contains(7), st.gone) << sc.what << " at " << st.at.count() << " ms";
                EXPECT_EQ(take(room.left_queue_).size(), st.gone ? 1u : 0u) << sc.what;
                break;
            }
        }
        if (!room.clients().contains(7))
            continue;
        EXPECT_EQ(room.clients().at(7).source, (udp_endpoint_t{kAddressA, sc.bound_port})) << sc.what;
        EXPECT_EQ(room.connected()->at(7).source.port, sc.bound_port) << sc.what;
        EXPECT_TRUE(room.lost_clients().empty()) << sc.what;
    }
}

// A forger who pings first, from the peer's address, binds the peer to the forger's port; the peer's
// own pings win the binding back once the forger's port has been silent for 6 s, three in a row.
// Forged pings from ever new ports never win it.
TEST(RoomState, AClientIsBoundToThePortOfThePingThatConnectedIt) {
    room_state room = make_room(9);
    auto const stats = room.statistics();
    udp_endpoint_t const forger{kAddressA, 666};
    udp_endpoint_t const peer{kAddressA, 2};
    room.on_broadcast(announce(7), {kAddressA, 1}, t0);
    room.on_internal_room(ping(7, 9), forger, t0 + 100ms);
    EXPECT_EQ(take(room.joined_queue_), std::vector<client_uid_t>{7});
    for (auto const at : {1s, 2s, 3s, 4s, 5s, 6s}) {
        room.on_internal_room(ping(7, 9), peer, t0 + at);
        EXPECT_EQ(room.clients().at(7).source, forger) << at.count();
    }
    EXPECT_EQ(room.clients().at(7).num_room_msgs, 1u) << "the peer's pings did not count while refused";
    room.on_unreliable("peer", peer);
    room.on_unreliable("forger", forger);
    std::vector<std::string> got;
    room.take_messages([&got](std::string_view d, udp_endpoint_t) { got.emplace_back(d); });
    EXPECT_EQ(got, std::vector<std::string>{"forger"});

    for (auto const at : {6200ms, 7200ms}) {
        room.on_internal_room(ping(7, 9), peer, t0 + at);
        EXPECT_EQ(room.clients().at(7).source, forger) << at.count();
    }
    room.on_internal_room(ping(7, 9), peer, t0 + 8200ms);
    EXPECT_EQ(room.clients().at(7).source, peer);
    EXPECT_EQ(room.connected()->at(7).source, peer);
    EXPECT_EQ(stats->rebound_, 1u);
    // The forger, back, is refused while the peer pings on; when the peer's pings stop getting
    // through, pings from ever new ports still bind nothing.
    room.on_internal_room(ping(7, 9), forger, t0 + 8300ms);
    room.on_internal_room(leave(7), forger, t0 + 8400ms);
    EXPECT_EQ(room.clients().at(7).source, peer);
    for (std::uint16_t port = 1000; port < 1100; ++port)
        room.on_internal_room(ping(7, 9), {kAddressA, port}, t0 + 15s + std::chrono::milliseconds(port));
    EXPECT_EQ(room.clients().at(7).source, peer);
    room.on_unreliable("peer", peer);
    room.on_unreliable("forger", forger);
    got.clear();
    room.take_messages([&got](std::string_view d, udp_endpoint_t) { got.emplace_back(d); });
    EXPECT_EQ(got, std::vector<std::string>{"peer"});
    room.confirm_leaves(t0 + 20s);
    EXPECT_TRUE(room.clients().contains(7));
    EXPECT_TRUE(take(room.joined_queue_).empty());
}

TEST(RoomState, LocalNetworkAddresses) {
    struct case_t {
        char const* address;
        bool local;
    };
    case_t const cases[] = {{"10.1.2.3", true},       {"172.16.0.1", true},  {"172.31.255.255", true},
                            {"172.32.0.1", false},    {"192.168.0.1", true}, {"192.169.0.1", false},
                            {"169.254.10.10", true},  {"127.0.0.2", true},   {"8.8.8.8", false},
                            {"255.255.255.255", false}, {"0.0.0.0", false}};
    for (case_t const& c : cases)
        EXPECT_EQ(is_local_network_address(*parse_ipv4(c.address)), c.local) << c.address;
}

}  // namespace
