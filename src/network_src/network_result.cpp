/*
 * Keeps network failures as comparable values and counts repeats: equal errors share one entry, so
 * a failure that recurs raises a number and does not lengthen the list.
 */
#include "network_src/network_result.h"

#include <algorithm>
#include <mutex>

#include "util_src/exception.h"

namespace ns_network {

std::string_view source_file_name(std::string_view path) {
    std::string_view const tail = util::file_name_from_path(path);
    // A leading separator is cut off: a tail of "/a.cpp" gives "a.cpp".
    return tail.empty() || (tail.front() != '/' && tail.front() != '\\') ? tail : tail.substr(1);
}

network_error_t const& network_result::get_error() const {
    KESTEL_ASSERT(error_.has_value());
    return *error_;
}

void errorcodes_t::add(network_error_t const& error) {
    {
        std::unique_lock lock(mutex_);
        auto const same = [&error](entry_t const& e) { return e.error == error; };
        if (auto it = std::find_if(entries_.begin(), entries_.end(), same); it != entries_.end())
            ++it->num;
        else
            entries_.push_back({error, 1});
    }
    // Raised after the lock is released, so a reader may briefly see the entry before the total.
    total_.fetch_add(1, std::memory_order_relaxed);
}

std::vector<errorcodes_t::entry_t> errorcodes_t::snapshot() const {
    std::shared_lock lock(mutex_);
    return entries_;
}

}  // namespace ns_network
