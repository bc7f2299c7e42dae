#pragma once
// Coarse parallel loops for heavy loading and mesh work: the range is cut into about four contiguous
// parts, each runs on a new thread of its own (std::async), and the caller blocks until all are done,
// so the loop body may refer to the caller's locals. The caller runs no part itself.
//
//   util::par_for(0, pixels.size(), [&](unsigned long i) { out[i] = in[i] / 255.0f; });
//
// The body runs concurrently on different elements: it must guard any shared state it writes. The
// exception of the lowest failing part reaches the caller, after every part has finished. No thread
// pool, no work stealing: fine for a few large loops, wasteful for many small ones. Any thread may
// call these, also a part of another parallel loop.
//
// `par_run_inline` makes every part run in order on the calling thread instead (the fuzz targets set
// it: they run thousands of small meshes a second, and under AddressSanitizer starting four threads
// per loop costs far more than the loop). A `par_inline_scope` does the same for the loops of one
// thread while it lives: for work that is itself one of several parallel tasks, or too small for
// new threads to pay (a thread start costs up to a millisecond on a virtual machine).
// `par_threads_started` counts the threads the loops and `par_async` have started in this process,
// for tests and benchmarks that check a piece of work starts none.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <iterator>
#include <thread>
#include <utility>

#include <boost/container/static_vector.hpp>

namespace util {

// Set once, before any loop runs, by programs that want no threads started here; then a failing
// part's exception reaches the caller at once and the later parts do not run. The game leaves it off.
inline std::atomic<bool> par_run_inline{false};

namespace detail {
inline thread_local bool par_inline_here = false;  // a par_inline_scope of this thread lives
inline std::atomic<std::uint64_t> par_threads{0};   // threads started by par_run and par_async, ever
}  // namespace detail

// How many threads the loops of this process have started so far (only ever grows). Any thread.
inline std::uint64_t par_threads_started() { return detail::par_threads.load(std::memory_order_relaxed); }

// While one lives, the loops this thread starts (and the tasks it starts with par_launch_policy)
// run on it, as under par_run_inline; other threads are not affected. Scopes nest.
class par_inline_scope {
public:
    par_inline_scope() : outer_(detail::par_inline_here) { detail::par_inline_here = true; }
    ~par_inline_scope() { detail::par_inline_here = outer_; }
    par_inline_scope(par_inline_scope const&) = delete;
    par_inline_scope& operator=(par_inline_scope const&) = delete;

private:
    bool outer_;
};

// Whether a loop started on this thread now runs on it.
inline bool par_runs_inline() {
    return par_run_inline.load(std::memory_order_relaxed) || detail::par_inline_here;
}

// std::launch::async, or std::launch::deferred (run by get(), on the caller) when loops run inline,
// for code that starts its own tasks with std::async.
inline std::launch par_launch_policy() { return par_runs_inline() ? std::launch::deferred : std::launch::async; }

// std::async(par_launch_policy(), f), counted in par_threads_started when it starts a thread: for
// code that starts its own tasks beside the loops. Throws std::system_error when no thread starts.
template <typename F>
auto par_async(F&& f) {
    std::launch const policy = par_launch_policy();
    auto task = std::async(policy, std::forward<F>(f));
    if (policy == std::launch::async)
        detail::par_threads.fetch_add(1, std::memory_order_relaxed);
    return task;
}

namespace detail {

// Both lists live on the caller's stack; the partition below makes at most 2 * 4 - 1 ranges.
inline constexpr std::size_t par_max_ranges = 128;
using par_range_t = std::pair<std::size_t, std::size_t>;  // [first, last) of element positions
using par_ranges_t = boost::container::static_vector<par_range_t, par_max_ranges>;

// Cuts [0, n) into contiguous ranges for `hardware_threads` (as std::thread::hardware_concurrency
// reports it; 0 when unknown): min(4 * h, 4) parts, 1 when h is 0; chunk n / parts, or 1 when there are
// more parts than elements; the last range ends at n. n = 10 gives [0,2) [2,4) [4,6) [6,8) [8,10).
inline par_ranges_t par_partition(std::size_t n, unsigned hardware_threads) {
    std::size_t const four_h = 4 * static_cast<std::size_t>(hardware_threads);
    std::size_t const parts = four_h == 0 ? 1 : (four_h < 4 ? four_h : 4);
    std::size_t const chunk = parts > n ? 1 : n / parts;
    par_ranges_t ranges;
    for (std::size_t first = 0; first < n; first += chunk)
        ranges.emplace_back(first, n - first > chunk ? first + chunk : n);
    return ranges;
}

// std::thread::hardware_concurrency, asked once per process: glibc reads
// /sys/devices/system/cpu/online on every call, and loading a world runs thousands of small loops
// (most of them inline), which cost about 8,000 file reads at start-up when each asked again.
inline unsigned par_hardware_threads() {
    static unsigned const threads = std::thread::hardware_concurrency();
    return threads;
}

// Runs run_part(first, last) for each range of [0, n) on a thread of its own and joins them in range
// order; the first range's exception is rethrown after the later parts have finished (the futures'
// destructors wait). A thread that cannot be created throws std::system_error from here, after the
// parts already started have finished.
template <typename RunPart>
void par_run(std::size_t n, RunPart const& run_part) {
    par_ranges_t const ranges = par_partition(n, par_hardware_threads());
    if (par_runs_inline()) {
        for (par_range_t const& range : ranges)
            run_part(range.first, range.second);
        return;
    }
    boost::container::static_vector<std::future<void>, par_max_ranges> parts;
    for (par_range_t const& range : ranges) {
        parts.push_back(
            std::async(std::launch::async, [&run_part, range] { run_part(range.first, range.second); }));
        detail::par_threads.fetch_add(1, std::memory_order_relaxed);
    }
    for (auto& part : parts)
        part.get();
}

}  // namespace detail

// f(i) for every i in [first, last).
template <typename F>
void par_for(unsigned long first, unsigned long last, F&& f) {
    if (last <= first)
        return;
    detail::par_run(last - first, [&f, first](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            f(static_cast<unsigned long>(first + i));
    });
}

// f(element) for every element of [first, last).
template <typename It, typename F>
void par_foreach(It first, It last, F&& f) {
    auto const n = std::distance(first, last);
    if (n <= 0)
        return;
    detail::par_run(static_cast<std::size_t>(n), [&f, first](std::size_t begin, std::size_t end) {
        It it = std::next(first, static_cast<std::ptrdiff_t>(begin));
        for (std::size_t i = begin; i < end; ++i, ++it)
            f(*it);
    });
}

// *(out + k) = f(*(first + k)) for every k; `out` must have room for the whole input range.
template <typename InIt, typename OutIt, typename F>
void par_transform(InIt first, InIt last, OutIt out, F&& f) {
    auto const n = std::distance(first, last);
    if (n <= 0)
        return;
    detail::par_run(static_cast<std::size_t>(n), [&f, first, out](std::size_t begin, std::size_t end) {
        InIt in = std::next(first, static_cast<std::ptrdiff_t>(begin));
        OutIt o = std::next(out, static_cast<std::ptrdiff_t>(begin));
        for (std::size_t i = begin; i < end; ++i, ++in, ++o)
            *o = f(*in);
    });
}

}  // namespace util
