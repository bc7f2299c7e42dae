#pragma once
// A budget of log lines for warnings that hostile traffic can cause at any rate: at most `per_second`
// lines a second pass, the rest are counted and reported with the next line that passes. Any thread.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ns_network {

class warning_budget {
public:
    explicit constexpr warning_budget(std::uint32_t per_second) : per_second_(per_second) {}

    // True when a line may be logged now; then `suppressed` is how many were dropped since the last.
    bool allow(std::uint64_t& suppressed) {
        std::int64_t const second = std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
        std::int64_t seen = second_.load(std::memory_order_relaxed);
        if (seen != second && second_.compare_exchange_strong(seen, second, std::memory_order_relaxed))
            used_.store(0, std::memory_order_relaxed);
        if (used_.fetch_add(1, std::memory_order_relaxed) >= per_second_) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        suppressed = dropped_.exchange(0, std::memory_order_relaxed);
        return true;
    }

private:
    std::uint32_t const per_second_;
    std::atomic<std::int64_t> second_{-1};
    std::atomic<std::uint32_t> used_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace ns_network
