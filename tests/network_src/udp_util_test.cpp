// The UDP helpers on the loopback interface, with free ports: what arrives, from where, and how the
// failures are reported and counted.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "network_src/udp_util.h"
#include "support/test_support.h"

namespace {

using namespace ns_network;
using namespace std::chrono_literals;

constexpr std::uint32_t kLoopback = 0x7F000001;

// A UDP port nothing is bound to right now.
std::uint16_t free_port() {
    int const fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    socklen_t len = sizeof a;
    // sin_port is still 0 from the zeroing, so bind picks an unused port, and getsockname writes
    // it back into the same struct. Closing the socket frees it for the listener.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ::close(fd);
    return ntohs(a.sin_port);
}

// What a listener's callbacks receive, from its own thread.
struct inbox_t {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<std::string, udp_endpoint_t>> messages;
    std::vector<network_error_t> errors;

    // The callback keeps a pointer to this inbox, so the inbox must outlive its listener; the
    // tests declare it first, and locals are destroyed in reverse order.
    on_message_fn on_message() {
        return [this](std::string_view d, udp_endpoint_t from) {
            std::lock_guard lock(mutex);
            messages.emplace_back(std::string(d), from);
            arrived.notify_all();
        };
    }
    on_error_fn on_error() {
        return [this](network_error_t const& e) {
            std::lock_guard lock(mutex);
            errors.push_back(e);
            arrived.notify_all();
        };
    }
    // Waits until `done` holds; the limit only guards against a hang.
    template <class Pred>
    bool wait(Pred done, std::chrono::milliseconds limit = 10s) {
        // `done` is checked before the first sleep, so an earlier arrival is not missed. It runs
        // with the mutex held and must not lock it again.
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, limit, [&] { return done(*this); });
    }
};

TEST(NetworkErrors, AnErrorListCountsEqualErrorsOnce) {
    errorcodes_t list;
    network_error_t const a = ZUV_NETWORK_ERROR(std::make_error_code(std::errc::address_in_use), "errorcode_bind",
                                                "thread::bind");
    // b differs from a in its message alone, yet must get its own entry: a, a, b gives two entries
    // with counts 2 and 1, and a total of 3.
    network_error_t b = a;
    b.msg = "thread::open";
    list.add(a);
    list.add(a);
    list.add(b);
    auto const entries = list.snapshot();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].num, 2u);
    EXPECT_EQ(entries[1].num, 1u);
    EXPECT_EQ(list.total(), 3u);
    EXPECT_EQ(a.code_loc.file, "udp_util_test.cpp");
    // gtest compiles a TEST body as the member function TestBody of a generated class, hence this
    // name.
    EXPECT_EQ(a.code_loc.function, "TestBody");

    network_result const ok;
    EXPECT_FALSE(ok.has_error());
    EXPECT_ANY_THROW((void)ok.get_error());
}

TEST(SimpleListener, ReceivesEachDatagramWithItsSourceCutTo16384Bytes) {
    std::uint16_t const port = free_port();
    inbox_t inbox;
    simple_listener listener("test", port, inbox.on_message(), inbox.on_error());
    simple_sender sender;
    // The listener binds on its own thread: knock until it answers.
    std::string const knock = "knock";
    // A datagram sent before the bind is lost, so each round waits 50 ms and sends again; 400
    // rounds bound this at about 20 s.
    for (int i = 0; i < 400 && !inbox.wait([](inbox_t& in) { return !in.messages.empty(); }, 50ms); ++i)
        ASSERT_FALSE(sender.send({kLoopback, port}, knock.data(), knock.size()).has_error());
    // With a 16384-byte buffer, as in the test's name, these 20000 bytes must arrive as one
    // message of 16384; the other 3616 are dropped with their datagram.
    std::string const big(20000, 'b');
    ASSERT_FALSE(sender.send({kLoopback, port}, "", 0).has_error());
    ASSERT_FALSE(sender.send({kLoopback, port}, big.data(), big.size()).has_error());
    ASSERT_TRUE(inbox.wait([](inbox_t& in) { return in.messages.size() >= 3; }));
    // The listener is still running, so the vectors are read under the lock, which is released
    // before the listener is destroyed.
    std::lock_guard lock(inbox.mutex);
    std::size_t const n = inbox.messages.size();
    EXPECT_EQ(inbox.messages[0].first, knock);
    EXPECT_EQ(inbox.messages[0].second.address, kLoopback);
    EXPECT_NE(inbox.messages[0].second.port, 0);
    EXPECT_EQ(inbox.messages[n - 2].first, "");
    EXPECT_EQ(inbox.messages[n - 1].first.size(), simple_listener::kReceiveBuffer);
    EXPECT_TRUE(inbox.errors.empty());
}

// A second listener on a taken port keeps failing to bind; destroying it must not wait out its 5 s
// retry pause, so a room's teardown never stalls the frame.
TEST(SimpleListener, ABindThatKeepsFailingIsReportedAndStopsAtOnce) {
    std::uint16_t const port = free_port();
    inbox_t first;
    inbox_t second;
    simple_listener owner("owner", port, first.on_message(), first.on_error());
    simple_sender sender;
    // An answered knock proves that owner holds the port; otherwise `late` might bind it first and
    // never fail.
    for (int i = 0; i < 400 && !first.wait([](inbox_t& in) { return !in.messages.empty(); }, 50ms); ++i)
        ASSERT_FALSE(sender.send({kLoopback, port}, "x", 1).has_error());
    // Started once owner is running, and owner outlives it, so the line counts below are those of
    // `late`.
    test::LogCapture log;
    auto late = std::make_unique<simple_listener>("late", port, second.on_message(), second.on_error());
    ASSERT_TRUE(second.wait([](inbox_t& in) { return !in.errors.empty(); }));
    auto const start = std::chrono::steady_clock::now();
    late.reset();
    // 4 s is below the 5 s retry pause, so a destructor that slept the pause out would fail here,
    // while a busy machine still has slack.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    std::lock_guard lock(second.mutex);
    EXPECT_EQ(second.errors[0].variable_name, "errorcode_bind");
    EXPECT_EQ(second.errors[0].msg, "thread::bind");
    EXPECT_TRUE(second.errors[0].error_code == std::errc::address_in_use) << second.errors[0].error_code.message();
    EXPECT_EQ(log.lines_with("errorcode_bind").size(), 1u);
    EXPECT_EQ(log.lines_with("Simple listener loop stopped").size(), 1u);
    EXPECT_TRUE(log.lines_with("exception from").empty()) << log.text();
}

TEST(AsyncListener, ReceivesOnItsAddressAndReportsATakenPort) {
    std::uint16_t const port = free_port();
    inbox_t inbox;
    udp_async_listener_t listener;
    // start() returns the outcome of the bind, so no knocking is needed: a bound socket queues
    // datagrams until they are read.
    ASSERT_FALSE(listener.start(port, "127.0.0.1", inbox.on_message(), inbox.on_error()).has_error());
    EXPECT_TRUE(listener.listening());
    simple_sender sender;
    std::string const big(3000, 'a');
    ASSERT_FALSE(sender.send({kLoopback, port}, "ping", 4).has_error());
    ASSERT_FALSE(sender.send({kLoopback, port}, big.data(), big.size()).has_error());
    ASSERT_TRUE(inbox.wait([](inbox_t& in) { return in.messages.size() >= 2; }));
    {
        std::lock_guard lock(inbox.mutex);
        EXPECT_EQ(inbox.messages[0].first, "ping");
        EXPECT_EQ(inbox.messages[0].second.address, kLoopback);
        EXPECT_EQ(inbox.messages[1].first.size(), udp_async_listener_t::kReceiveBuffer);
    }

    inbox_t refused;
    udp_async_listener_t second;
    network_result const r = second.start(port, "127.0.0.1", refused.on_message(), refused.on_error());
    ASSERT_TRUE(r.has_error());
    EXPECT_EQ(r.get_error().variable_name, "error_bind");
    EXPECT_FALSE(second.listening());
    // The failure must reach the callback as well as the result, and before start() returns: the
    // list is read without a wait.
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.errors[0], r.get_error());
}

TEST(Ipv4Text, ParsesDottedAddressesOnly) {
    // One byte per part, the first highest: C0, A8, 01, 14 are 192, 168, 1, 20.
    EXPECT_EQ(parse_ipv4("192.168.1.20"), 0xC0A80114u);
    EXPECT_EQ(ipv4_text(0xC0A80114u), "192.168.1.20");
    // Too few parts, a part above 255, a host name, an IPv6 address and a trailing space all fail:
    // nothing is looked up or trimmed.
    for (char const* bad : {"", "192.168.1", "192.168.1.256", "example.org", "::1", "1.2.3.4 "})
        EXPECT_FALSE(parse_ipv4(bad)) << bad;
}

}  // namespace
