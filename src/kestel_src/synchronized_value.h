#pragma once
// A value guarded by a mutex: readers take a copy under the lock, writers change the value in place
// under the exclusive lock. `synchronized_shared_value` lets readers share the lock.

#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace kestel {

template <typename T, typename Mutex>
class basic_synchronized_value {
public:
    basic_synchronized_value() = default;
    explicit basic_synchronized_value(T value) : value_(std::move(value)) {}

    T copy() const {
        if constexpr (std::is_same_v<Mutex, std::shared_mutex>) {
            std::shared_lock lock(mutex_);
            return value_;
        } else {
            std::lock_guard lock(mutex_);
            return value_;
        }
    }

    // Runs fn(T&) under the exclusive lock and returns its result.
    template <typename Fn>
    decltype(auto) write(Fn&& fn) {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(value_);
    }

    // Runs fn(T const&) under the shared (or plain) lock and returns its result.
    template <typename Fn>
    decltype(auto) read(Fn&& fn) const {
        if constexpr (std::is_same_v<Mutex, std::shared_mutex>) {
            std::shared_lock lock(mutex_);
            return std::forward<Fn>(fn)(value_);
        } else {
            std::lock_guard lock(mutex_);
            return std::forward<Fn>(fn)(value_);
        }
    }

private:
    mutable Mutex mutex_;
    T value_{};
};

template <typename T>
using synchronized_shared_value = basic_synchronized_value<T, std::shared_mutex>;
template <typename T>
using synchronized_value = basic_synchronized_value<T, std::mutex>;

}  // namespace kestel
