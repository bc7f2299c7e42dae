// The room handle: its set-up rules, and that a room runs, listens and stops at once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

TEST(RoomHandler, RandomUidsDiffer) {
    std::uint64_t const a = make_random_uid();
    std::uint64_t const b = make_random_uid();
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
}

}  // namespace
