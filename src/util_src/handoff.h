#pragma once
// One value made ahead of the code that needs it, handed over once: the maker puts it, the user takes
// it, or finds none and makes its own. Any thread.
//
//   static util::handoff<std::shared_ptr<Work>> early;
//   early.put(StartWork());                            // at process start
//   auto work = early.take_or(StartWork);              // later, once: the early one, else a fresh one
//
// A value nobody takes lives until take() or the handoff's destruction; a user that must not outlive
// it (threads behind the value) takes it before the program ends.

#include <mutex>
#include <optional>
#include <utility>

namespace util {

template <class T>
class handoff {
public:
    // Replaces a value not yet taken (which is destroyed after the lock is released).
    void put(T value) {
        std::optional<T> old;
        {
            std::lock_guard const lock(mutex_);
            old = std::exchange(value_, std::move(value));
        }
    }

    std::optional<T> take() {
        std::lock_guard const lock(mutex_);
        return std::exchange(value_, std::nullopt);
    }

    // The value put, else what `make` returns.
    template <class Make>
    T take_or(Make&& make) {
        std::optional<T> early = take();
        return early ? std::move(*early) : std::forward<Make>(make)();
    }

    // Calls `f` with the value put (or none) under the lock, leaving it in place.
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard const lock(mutex_);
        return std::forward<F>(f)(value_);
    }

private:
    std::mutex mutex_;
    std::optional<T> value_;
};

}  // namespace util
