#pragma once
// Network failures as values: one record per failure, the outcome of an operation that may fail, and
// the deduplicating error lists the room keeps per kind of traffic. Senders return a network_result;
// listeners hand a network_error_t to their error callback. Nothing here throws for a network failure.

#include <atomic>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ns_network {

// Where a failure was recorded.
struct code_loc_t {
    std::string_view file;  // the file name without its folders
    std::string_view function;
    std::int32_t line = 0;
    friend bool operator==(code_loc_t const&, code_loc_t const&) = default;
};

struct network_error_t {
    std::error_code error_code;
    std::string variable_name;  // the failed step, such as "errorcode_open"
    code_loc_t code_loc;
    std::string msg;  // the operation, such as "simple_sender::send::open"
    friend bool operator==(network_error_t const&, network_error_t const&) = default;
};

// Builds a network_error_t recorded at the calling line (`__func__` names a lambda "operator()").
#define ZUV_NETWORK_ERROR(code, variable_name, msg)                                                  \
    ::ns_network::network_error_t {                                                                   \
        (code), (variable_name), ::ns_network::code_loc_t{::ns_network::source_file_name(__FILE__),   \
                                                          __func__, __LINE__},                        \
            (msg)                                                                                     \
    }

std::string_view source_file_name(std::string_view path);

class network_result {
public:
    network_result() = default;
    network_result(network_error_t error) : error_(std::move(error)) {}  // NOLINT: a failure converts

    bool has_error() const { return error_.has_value(); }
    // Asserts that an error is held.
    network_error_t const& get_error() const;

private:
    std::optional<network_error_t> error_;
};

// The failures of one kind of traffic, each with how often it happened, in order of first occurrence.
// Written by listener and sender threads, read by the menu.
class errorcodes_t {
public:
    struct entry_t {
        network_error_t error;
        std::uint64_t num = 0;
    };

    void add(network_error_t const& error);
    std::vector<entry_t> snapshot() const;
    // Zero when the list is empty; no lock taken.
    std::uint64_t total() const { return total_.load(std::memory_order_relaxed); }

private:
    mutable std::shared_mutex mutex_;
    std::vector<entry_t> entries_;
    std::atomic<std::uint64_t> total_{0};
};

}  // namespace ns_network
