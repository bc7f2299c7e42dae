// The room handle: its set-up rules, and that a room runs, listens and stops at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "network_src/msg_packer.h"
#include "network_src/room_handler.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using namespace ns_network;
using namespace std::chrono_literals;

std::string assertion_text(auto&& call) {
    try {
        call();
    } catch (util::exception const& e) {
        return e.what();
    }
    return "";
}

TEST(RoomHandler, SetUpNeedsEverythingBeforeRun) {
    room_handler room;
    EXPECT_NE(assertion_text([&] { room.set_self_ip(""); }).find("!ip.empty()"), std::string::npos);
    EXPECT_NE(assertion_text([&] { room.run(); }).find("self_client_uid_.has_value()"), std::string::npos);
    room.set_self_client_uid(7);
    room.set_room_id(5);
    room.set_self_ip("127.0.0.1");
    EXPECT_NE(assertion_text([&] { room.run(); }).find("version_.has_value()"), std::string::npos);
    EXPECT_FALSE(room.running());
}

TEST(RoomHandler, ARoomThatNeverRanSendsAndJoinsNothing) {
    test::LogCapture log;
    {
        room_handler room;
        room.set_self_client_uid(7);
        room.send_to_all("x", 1);
        EXPECT_EQ(room.get_statistics()->unreliable_success, 0u);
        EXPECT_TRUE(room.connected_clients()->empty());
    }
    EXPECT_TRUE(log.lines_with("exception from").empty()) << log.text();
}

TEST(RoomHandler, ARunningRoomAnnouncesItselfAndStopsAtOnce) {
    room_handler room;
    room.set_self_client_uid(static_cast<client_uid_t>(make_random_uid()));
    room.set_room_id(5);
    room.set_version(0);
    room.set_self_ip("127.0.0.1");
    // Ports of its own, so the test never meets a real game on this machine.
    room.set_ports({.broadcast = 38020, .internal_room = 38021, .unreliable = 38022});
    room.set_timing({.announce_interval = 50ms, .ping_interval = 50ms, .step = 10ms, .watchdog_cycle = 50ms});
    room.run();
    EXPECT_TRUE(room.running());
    EXPECT_ANY_THROW(room.set_room_id(6));
    auto const stats = room.get_statistics();
    for (int i = 0; i < 500 && stats->broadcast_success + stats->sent_broadcast_errorcodes_.total() < 2; ++i)
        std::this_thread::sleep_for(10ms);
    // Where the machine has no broadcast route the failure is recorded; either way the room goes on.
    EXPECT_GE(stats->broadcast_success + stats->sent_broadcast_errorcodes_.total(), 2u);
    room.send_to_all("nobody", 6);
    EXPECT_EQ(stats->unreliable_success, 0u);
    EXPECT_TRUE(room.get_clients().empty());
}

// A peer on the loopback address joins and leaves as fast as it can while the owner sends to all:
// every change publishes a new table of connected clients, and a send must keep the one it walks.
TEST(RoomHandler, SendingToAllWhilePeersComeAndGoKeepsItsTable) {
    room_ports_t const ports{.broadcast = 38120, .internal_room = 38121, .unreliable = 38122};
    room_handler room;
    room.set_self_client_uid(7);
    room.set_room_id(5);
    room.set_version(0);
    room.set_self_ip("127.0.0.1");
    room.set_ports(ports);
    room.set_timing({.announce_interval = 50ms, .ping_interval = 50ms, .step = 10ms, .watchdog_cycle = 50ms});
    room.run();
    std::atomic<bool> done{false};
    std::thread peer([&] {
        simple_sender sender;
        std::string const announce = pack_message(i_am_in_this_room_t{.room_id = 5, .client_uid = 9, .ip = "127.0.0.1"});
        std::string const ping = pack_message(i_connect_t{.room_id = 5, .from_uid = 9, .to_uid = 7});
        std::string const leave = pack_message(i_will_leave_t{.room_id = 5, .client_uid = 9});
        auto const start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < 1500ms) {
            sender.send({0x7F000001, ports.broadcast}, announce.data(), announce.size());
            std::this_thread::sleep_for(1ms);
            sender.send({0x7F000001, ports.internal_room}, ping.data(), ping.size());
            std::this_thread::sleep_for(1ms);
            sender.send({0x7F000001, ports.internal_room}, leave.data(), leave.size());
        }
        done = true;
    });
    while (!done)
        room.send_to_all("x", 1);
    peer.join();
    auto const stats = room.get_statistics();
    EXPECT_GT(stats->received_internal_room_.known_leave_, 10u);
    EXPECT_GT(stats->unreliable_success, 0u);
}

TEST(RoomHandler, RandomUidsDiffer) {
    std::uint64_t const a = make_random_uid();
    std::uint64_t const b = make_random_uid();
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
}

}  // namespace
