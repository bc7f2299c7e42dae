/*
 * Carries UDP datagrams between callers and Boost.Asio sockets. The two senders open their socket
 * on first use and keep it for later calls, and their sends block without running an io_context.
 * The two listeners each own a thread: one blocks in the system's receive call, the other runs an
 * io_context whose handler delivers a datagram, drains what else waits and queues the next
 * receive. Both hand out views into a buffer they reuse, so a callback must copy what it keeps.
 * Both destructors raise a stop flag, wake the thread, join it and only then close the socket.
 */
#include "network_src/udp_util.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/system/system_error.hpp>

#include "network_src/warning_budget.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace ns_network {

namespace asio = boost::asio;
using udp = asio::ip::udp;
using boost::system::error_code;

namespace {

udp::endpoint to_asio(udp_endpoint_t e) { return {asio::ip::address_v4(e.address), e.port}; }

// Asio's to_uint gives host byte order, as udp_endpoint_t expects. A source that is not IPv4 keeps
// its port but gets address 0.
udp_endpoint_t from_asio(udp::endpoint const& e) {
    return {e.address().is_v4() ? e.address().to_v4().to_uint() : 0u, e.port()};
}

// One datagram from the socket `fd` into `buffer`, straight from the system: a flood of datagrams is
// read at the least cost per datagram. Its length (cut to the buffer) or -1 with errno.
long receive_datagram(int fd, std::span<char> buffer, int flags, udp_endpoint_t& source) {
    // Zeroed so that a failed receive, which fills in no address, leaves a family other than
    // AF_INET and gives an empty source instead of stack garbage.
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    long const n = ::recvfrom(fd, buffer.data(), buffer.size(), flags, reinterpret_cast<sockaddr*>(&from), &from_size);
    source = from.sin_family == AF_INET ? udp_endpoint_t{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}
                                        : udp_endpoint_t{};
    // The callers build a string_view of this length over the buffer, so it must never exceed the
    // buffer's size, whatever `flags` make the system return.
    return n < 0 ? n : std::min<long>(n, static_cast<long>(buffer.size()));
}

// Datagrams read by an asynchronous listener at one wake-up before it waits again.
constexpr int kDrainBatch = 64;

// Names the calling thread (the first 15 bytes of `name`), so that its processor time can be read
// per thread from outside.
void name_this_thread(std::string const& name) {
    // Linux allows 16 bytes including the terminating zero and refuses a longer name outright, so
    // without the cut a long name would leave the thread unnamed.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

// How long a listener waits before trying a failed open or bind again, and after a failed receive.
constexpr std::chrono::seconds kSetupRetry{5};
constexpr std::chrono::milliseconds kReceiveRetry{50};
}  // namespace

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
    error_code ec;
    asio::ip::address_v4 const a = asio::ip::make_address_v4(std::string(text), ec);
    if (ec)
        return std::nullopt;
    return a.to_uint();
}

std::string ipv4_text(std::uint32_t address) { return asio::ip::address_v4(address).to_string(); }

// ---------------------------------------------------------------------------------------------
// simple_sender

struct simple_sender::impl_t {
    asio::io_context io;
    udp::socket socket{io};
};

simple_sender::simple_sender() : impl_(std::make_unique<impl_t>()) {}

simple_sender::~simple_sender() {
    error_code ignored;
    impl_->socket.close(ignored);
}

network_result simple_sender::send(udp_endpoint_t destination, void const* data, std::size_t size) {
    error_code ec;
    // A failed open leaves the socket closed, so the next call comes through here again. A failed
    // send leaves it open, and the next call reuses it.
    if (!impl_->socket.is_open()) {
        impl_->socket.open(udp::v4(), ec);
        if (ec)
            return ZUV_NETWORK_ERROR(ec, "errorcode_open", "simple_sender::send::open");
    }
    impl_->socket.send_to(asio::buffer(data, size), to_asio(destination), 0, ec);
    if (ec) {
        LOG_W << ec.message();
        return ZUV_NETWORK_ERROR(ec, "error_code_send_to", "simple_sender::send::send_to");
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// udp_sender_t

struct udp_sender_t::impl_t {
    asio::io_context io;
    std::optional<udp::socket> socket;
    bool ready = false;  // opened with both options set
};

udp_sender_t::udp_sender_t() : impl_(std::make_unique<impl_t>()) {}

udp_sender_t::~udp_sender_t() {
    if (impl_->socket) {
        error_code ignored;
        impl_->socket->close(ignored);
    }
}

network_result udp_sender_t::send_to_broadcast(std::uint16_t port, void const* data, std::size_t size) {
    error_code ec;
    // `ready` is set only after the open and both options succeeded. Each failure before that
    // drops the socket, so the next call starts from a fresh one rather than from one that is half
    // set up.
    if (!impl_->ready) {
        impl_->socket.emplace(impl_->io);
        impl_->socket->open(udp::v4(), ec);
        if (ec) {
            LOG_W << "Error sending data" << ec.message();
            impl_->socket.reset();
            return ZUV_NETWORK_ERROR(ec, "error_open_broadcast", "udp_sender_t::send_to_broadcast");
        }
        impl_->socket->set_option(asio::socket_base::reuse_address(true), ec);
        if (ec) {
            impl_->socket.reset();
            return ZUV_NETWORK_ERROR(ec, "error_set_option_reuse_address", "udp_sender_t::send_to_broadcast");
        }
        // Without this option the system refuses to send to 255.255.255.255.
        impl_->socket->set_option(asio::socket_base::broadcast(true), ec);
        if (ec) {
            impl_->socket.reset();
            return ZUV_NETWORK_ERROR(ec, "error_set_option_broadcast", "udp_sender_t::send_to_broadcast");
        }
        impl_->ready = true;
    }
    impl_->socket->send_to(asio::buffer(data, size), udp::endpoint(asio::ip::address_v4::broadcast(), port), 0, ec);
    if (ec) {
        LOG_W << "Send to broadcast error:" << ec.message();
        return ZUV_NETWORK_ERROR(ec, "errorcode_send_to_broadcast", "udp_sender_t::send_to_broadcast");
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// simple_listener

// Shared by the handle and its thread, so nothing the thread uses goes before the thread ends.
struct simple_listener::shared_t {
    std::string name;
    asio::io_context io;
    udp::socket socket{io};
    // Changes of `running` happen under it, ordered against the socket's open and shutdown and
    // the pauses; the receive loop reads the flag without it, once or twice a datagram.
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> running{true};

    // Waits `pause` or until stopped; false when stopped.
    bool pause_while_running(std::chrono::nanoseconds pause) {
        std::unique_lock lock(mutex);
        // The wait releases the mutex while it sleeps. As `running` changes under that mutex, a
        // stop cannot slip in between the check and the sleep, and one made before the call ends
        // the pause at once.
        wake.wait_for(lock, pause, [this] { return !running; });
        return running;
    }
    bool is_running() const { return running.load(std::memory_order_acquire); }
};

namespace {

// Goes through three stages: open, bind, receive. A stop during an earlier stage makes the
// conditions of the later loops false, so the function runs through to its end. Both callbacks are
// called on this thread, and the destructor's join waits for one in progress.
void run_simple_listener(std::shared_ptr<simple_listener::shared_t> const s, std::uint16_t port,
                         on_message_fn const on_message, on_error_fn const on_error) {
    name_this_thread(s->name);
    error_code ec;
    // Opening and binding, retried until they succeed or the listener stops.
    for (bool open = false; !open;) {
        {
            // The check and the open share one lock with the destructor's stop and shutdown.
            // Either the stop comes first and nothing is opened, or the destructor finds an open
            // socket to shut down.
            std::lock_guard lock(s->mutex);
            if (!s->running)
                break;
            s->socket.open(udp::v4(), ec);
            open = !ec;
        }
        if (!open) {
            LOG_W << "errorcode_open" << ec.message() << "name:" << s->name;
            on_error(ZUV_NETWORK_ERROR(ec, "errorcode_open", "thread::open"));
            s->pause_while_running(kSetupRetry);
        }
    }
    for (bool bound = false; !bound && s->is_running();) {
        s->socket.bind(udp::endpoint(asio::ip::address_v4::any(), port), ec);
        bound = !ec;
        if (!bound) {
            LOG_W << "errorcode_bind" << ec.message() << "name:" << s->name;
            on_error(ZUV_NETWORK_ERROR(ec, "errorcode_bind", "thread::bind"));
            s->pause_while_running(kSetupRetry);
        }
    }
    std::vector<char> buffer(simple_listener::kReceiveBuffer);
    warning_budget warning{1};
    udp_endpoint_t source;
    // The descriptor can be kept for the whole loop because the destructor closes the socket only
    // after joining this thread.
    int const fd = s->socket.native_handle();
    while (s->is_running()) {
        long const n = receive_datagram(fd, buffer, 0, source);
        // Saved at once, since any later library call may overwrite errno.
        int const error = n < 0 ? errno : 0;
        // Must come before the result is looked at: a shutdown can end the blocked receive with
        // length 0, which would otherwise be delivered as an empty datagram.
        if (!s->is_running())
            break;
        // Length 0 is a valid datagram for UDP, not an end of stream, and is delivered as an empty
        // view.
        if (n >= 0) {
            on_message(std::string_view(buffer.data(), static_cast<std::size_t>(n)), source);
            continue;
        }
        // A signal interrupted the call; nothing failed, so it is tried again without a report or
        // a pause.
        if (error == EINTR)
            continue;
        ec = error_code(error, boost::system::system_category());
        on_error(ZUV_NETWORK_ERROR(ec, "error_code_recieve", "thread::receive_from"));
        // Only the log line is limited, not on_error. With the 50 ms pause a lasting failure
        // reaches on_error up to about 20 times a second but logs at most one line in that second.
        if (std::uint64_t suppressed = 0; warning.allow(suppressed))
            LOG_W << "error_code_recieve" << ec.message() << "name:" << s->name << "suppressed:" << suppressed;
        s->pause_while_running(kReceiveRetry);
    }
    LOG_I << "Simple listener loop stopped";
}

// Runs one step of a teardown, logging what it throws.
template <class Step>
void guarded(char const* name, Step&& step) {
    // Keeps a failing step from leaving the destructor, so that the steps after it still run.
    try {
        step();
    } catch (std::exception const& e) {
        LOG_W << "exception from" << name << "what():" << e.what();
    }
}

}  // namespace

simple_listener::simple_listener(std::string name, std::uint16_t port, on_message_fn on_message,
                                 on_error_fn on_error) {
    KESTEL_ASSERT(on_message);
    KESTEL_ASSERT(on_error);
    shared_ = std::make_shared<shared_t>();
    shared_->name = std::move(name);
    // The thread gets its own reference to the shared state. The name is set before the start, so
    // the thread can read it without the lock.
    thread_ = std::thread(run_simple_listener, shared_, port, std::move(on_message), std::move(on_error));
}

// The order matters: the flag goes down before the shutdown, so the woken receive sees it; the
// notify then ends a retry pause; the close waits for the join, as the loop still uses the
// descriptor until then.
simple_listener::~simple_listener() {
    std::shared_ptr<shared_t> const s = shared_;
    {
        std::lock_guard lock(s->mutex);
        s->running = false;
        // Shutting the socket down wakes a receive blocked on it. An unconnected UDP socket reports
        // "not connected" while doing so; one never opened fails here.
        guarded("socket shutdown", [&s] {
            error_code ec;
            s->socket.shutdown(asio::socket_base::shutdown_both, ec);
            if (ec && ec != asio::error::not_connected)
                throw boost::system::system_error(ec, "shutdown");
        });
    }
    s->wake.notify_all();
    guarded("thread join", [this] { thread_.join(); });
    guarded("socket close", [&s] { s->socket.close(); });
    guarded("io_service stop", [&s] { s->io.stop(); });
}

// ---------------------------------------------------------------------------------------------
// udp_async_listener_t

// Handlers and the thread use `this`: the handle stops the context and joins the thread before the
// state goes.
struct udp_async_listener_t::impl_t {
    asio::io_context io;
    std::optional<udp::socket> socket;
    // Shared by the asynchronous receive and drain_waiting. They never overlap, because the next
    // receive is queued only after the drain has ended.
    std::array<char, kReceiveBuffer> buffer{};
    udp::endpoint source;
    on_message_fn on_message;
    on_error_fn on_error;
    std::atomic<bool> stopping{false};
    // Written before the thread starts and not changed afterwards, so it needs no atomic.
    bool listening = false;
    std::thread thread;

    // Keeps one receive pending at a time. That pending receive is also what keeps io.run() from
    // returning.
    void receive_next() {
        socket->async_receive_from(asio::buffer(buffer), source,
                                   [this](error_code ec, std::size_t n) { impl_on_recieve(ec, n); });
    }

    void impl_on_recieve(error_code ec, std::size_t n) {
        if (stopping)
            return;
        if (ec) {
            if (std::uint64_t suppressed = 0; warning.allow(suppressed))
                LOG_W << "Receive failed: " << ec.message() << "suppressed:" << suppressed;
            on_error(ZUV_NETWORK_ERROR(ec, "error_on_recieve", "impl_on_recieve"));
            // An aborted receive is reported but not followed by another, so the context runs out
            // of work and the thread ends.
            if (ec == asio::error::operation_aborted)
                return;
        } else {
            on_message(std::string_view(buffer.data(), std::min(n, buffer.size())), from_asio(source));
            // Overwrites `buffer`, so it must follow the delivery of the first datagram.
            drain_waiting();
        }
        receive_next();
    }

    // Reads what else is waiting without going back through the context; errors are left to the
    // next asynchronous receive, which reports them.
    void drain_waiting() {
        udp_endpoint_t from;
        // The limit returns control to the context even under steady traffic. With the datagram
        // that woke the handler, one wake-up delivers at most 1 + 64 = 65.
        for (int i = 0; i < kDrainBatch && !stopping; ++i) {
            // MSG_DONTWAIT makes an empty queue return -1 instead of blocking, which is the usual
            // end of the drain.
            long const n = receive_datagram(socket->native_handle(), buffer, MSG_DONTWAIT, from);
            if (n < 0)
                return;
            on_message(std::string_view(buffer.data(), static_cast<std::size_t>(n)), from);
        }
    }

    network_result impl_start_listening(std::uint16_t port, std::string_view listen_address) {
        error_code ec;
        asio::ip::address address = asio::ip::address_v4::any();
        if (!listen_address.empty()) {
            address = asio::ip::make_address(std::string(listen_address), ec);
            if (ec)
                return ZUV_NETWORK_ERROR(ec, "error_address", "impl_start_listening::make_address");
        }
        udp::endpoint const endpoint(address, port);
        socket.emplace(io);
        socket->open(endpoint.protocol(), ec);
        if (ec)
            return ZUV_NETWORK_ERROR(ec, "error_open", "impl_start_listening::open");
        if (listen_address.empty()) {
            socket->set_option(asio::socket_base::broadcast(true), ec);
            if (ec)
                return ZUV_NETWORK_ERROR(ec, "error_set_broadcast", "impl_start_listening::set_option");
        }
        socket->bind(endpoint, ec);
        if (ec)
            return ZUV_NETWORK_ERROR(ec, "error_bind", "impl_start_listening::bind");
        listening = true;
        // Queued before the thread starts, because io.run() returns at once when the context has
        // no work.
        receive_next();
        thread = std::thread([this] {
            name_this_thread("udp_async");
            io.run();
        });
        return {};
    }

    warning_budget warning{1};
};

udp_async_listener_t::udp_async_listener_t() = default;

udp_async_listener_t::~udp_async_listener_t() {
    if (!impl_)
        return;
    // Set before the context is stopped, so a handler already draining quits after its current
    // datagram. The join then waits only for that callback.
    impl_->stopping = true;
    if (impl_->listening) {
        impl_->io.stop();
        impl_->thread.join();
    }
    if (impl_->socket) {
        error_code ignored;
        impl_->socket->close(ignored);
    }
}

// The callbacks are stored before the set-up because on_message can run on the new thread before
// this returns. After a failure impl_ stays null, so start may be called again; after a success it
// may not.
network_result udp_async_listener_t::start(std::uint16_t port, std::string_view listen_address,
                                           on_message_fn on_message, on_error_fn on_error) {
    KESTEL_ASSERT(!impl_);
    auto impl = std::make_shared<impl_t>();
    impl->on_message = std::move(on_message);
    impl->on_error = std::move(on_error);
    network_result result = impl->impl_start_listening(port, listen_address);
    if (result.has_error()) {
        impl->on_error(result.get_error());
        return result;
    }
    impl_ = std::move(impl);
    return result;
}

bool udp_async_listener_t::listening() const { return impl_ && impl_->listening; }

}  // namespace ns_network
