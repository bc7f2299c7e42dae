/*
 * Tests the parallel loops: how an index range is cut into parts, how often each index is visited
 * and on which thread the body runs. Several cases record thread ids inside the body and compare
 * them with the caller's afterwards, which works because a loop returns only once its parts are
 * done. Work is forced onto the caller in two ways, by a global flag and by a scope object that
 * counts for one thread.
 */
#include "util_src/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ranges = std::vector<util::detail::par_range_t>;

// Copies the cut into a plain vector so that it compares with the literal lists below.
ranges partition(std::size_t n, unsigned hardware_threads) {
    auto const cut = util::detail::par_partition(n, hardware_threads);
    return ranges(cut.begin(), cut.end());
}

TEST(ParallelLoops, ConvertAnImageToFloats) {
    std::vector<unsigned char> const pixels = {0, 51, 102, 153, 204, 255, 0, 255, 51, 102};
    std::vector<float> out(pixels.size());
    util::par_for(0, pixels.size(), [&](unsigned long i) { out[i] = pixels[i] / 255.0f; });
    EXPECT_FLOAT_EQ(out[1], 0.2f);
    EXPECT_FLOAT_EQ(out[5], 1.0f);
    EXPECT_FLOAT_EQ(out[9], 0.4f);
}

// The expected cuts fit a step of n / 4, at least 1, for both nonzero thread counts: 10 gives
// steps of 2 and so five parts, 7 gives steps of 1 and so seven.
TEST(ParallelLoops, PartitionCutsAboutFourContiguousRanges) {
    EXPECT_EQ(partition(0, 8), ranges{});
    EXPECT_EQ(partition(1, 8), (ranges{{0, 1}}));
    EXPECT_EQ(partition(3, 8), (ranges{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(partition(10, 8), (ranges{{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}}));
    EXPECT_EQ(partition(4000, 1), (ranges{{0, 1000}, {1000, 2000}, {2000, 3000}, {3000, 4000}}));
    EXPECT_EQ(partition(7, 1), (ranges{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}));
    // A platform that reports no hardware threads: one part.
    EXPECT_EQ(partition(10, 0), (ranges{{0, 10}}));
    // Seven parts is the most, reached at n = 7. Starting at 1 keeps back() off an empty list.
    for (std::size_t n = 1; n < 200; ++n) {
        auto const cut = partition(n, 4);
        EXPECT_LE(cut.size(), 7u) << n;
        EXPECT_EQ(cut.back().second, n);
    }
}

TEST(ParallelLoops, ParForVisitsEveryIndexOnceOffTheCallingThread) {
    // Atomic, so that an index handed to two parts would show up as 2 instead of being a data
    // race.
    std::vector<std::atomic<int>> visits(1000);
    std::mutex threads_mutex;
    std::set<std::thread::id> threads;
    // The range starts at 100, so the body has to receive real indices, not offsets from the
    // start.
    util::par_for(100, 1100, [&](unsigned long i) {
        ++visits[i - 100];
        std::lock_guard lock(threads_mutex);
        threads.insert(std::this_thread::get_id());
    });
    for (auto const& v : visits)
        EXPECT_EQ(v.load(), 1);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(ParallelLoops, InlineRunsEveryPartOnTheCallingThread) {
    util::par_run_inline = true;
    // Neither lock nor atomics: plain containers are enough only because the parts run one after
    // another on this thread.
    std::vector<int> visits(1000);
    std::set<std::thread::id> threads;
    util::par_for(0, 1000, [&](unsigned long i) {
        ++visits[i];
        threads.insert(std::this_thread::get_id());
    });
    // A deferred task runs in the thread that calls get(), so the id it returns has to be this
    // thread's.
    std::thread::id const deferred = std::async(util::par_launch_policy(), [] { return std::this_thread::get_id(); }).get();
    // The flag is global. It goes back before the checks, since leaving it set would make later
    // tests run inline.
    util::par_run_inline = false;
    EXPECT_EQ(visits, std::vector<int>(1000, 1));
    EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_EQ(deferred, std::this_thread::get_id());
}

// A scope makes its own thread's loops and tasks run inline, only while it lives, and leaves the
// loops of other threads parallel.
TEST(ParallelLoops, AnInlineScopeKeepsTheLoopsOfItsThreadOnIt) {
    // Collects the ids of the threads that ran a loop's body. The lock matters for calls outside a
    // scope, where parts insert at the same time.
    auto loop_threads = [] {
        std::mutex mutex;
        std::set<std::thread::id> threads;
        util::par_for(0, 1000, [&](unsigned long) {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        return threads;
    };
    auto task_thread = [] {
        return std::async(util::par_launch_policy(), [] { return std::this_thread::get_id(); }).get();
    };
    std::thread::id const self = std::this_thread::get_id();
    {
        util::par_inline_scope const outer;
        {
            util::par_inline_scope const inner;
        }
        EXPECT_EQ(loop_threads(), (std::set<std::thread::id>{self}));  // the inner scope's end kept the outer
        EXPECT_EQ(task_thread(), self);
        std::set<std::thread::id> other;
        std::thread([&] { other = loop_threads(); }).join();
        // An empty set would pass the next check without proving anything.
        EXPECT_FALSE(other.empty());
        EXPECT_EQ(other.count(self), 0u);
    }
    EXPECT_EQ(loop_threads().count(self), 0u);
    EXPECT_NE(task_thread(), self);
}

// The count of started threads: one per part of a parallel loop, one per task started beside the
// loops, none for work that runs inline.
TEST(ParallelLoops, ThreadsStartedAreCounted) {
    // Earlier tests in the same process may have started threads, so only differences from this
    // value are compared.
    std::uint64_t const start = util::par_threads_started();
    util::par_for(0, 10, [](unsigned long) {});
    std::uint64_t const parts = std::thread::hardware_concurrency() > 0 ? 5 : 1;
    EXPECT_EQ(util::par_threads_started() - start, parts);
    EXPECT_EQ(util::par_async([] { return 7; }).get(), 7);
    EXPECT_EQ(util::par_threads_started() - start, parts + 1);
    {
        util::par_inline_scope const serial;
        util::par_for(0, 10, [](unsigned long) {});
        EXPECT_EQ(util::par_async([] { return 7; }).get(), 7);
    }
    EXPECT_EQ(util::par_threads_started() - start, parts + 1);
}

TEST(ParallelLoops, AnEmptyRangeStartsNothing) {
    bool called = false;
    util::par_for(5, 5, [&](unsigned long) { called = true; });
    // The end lies before the start. As an unsigned length 5 - 6 would be a huge count, so the
    // range has to be taken as empty.
    util::par_for(6, 5, [&](unsigned long) { called = true; });
    std::vector<int> none;
    util::par_foreach(none.begin(), none.end(), [&](int) { called = true; });
    EXPECT_FALSE(called);
}

TEST(ParallelLoops, ForeachAndTransformWorkOnIteratorRanges) {
    // A list has no random access, so the loop has to step its iterators. 1 to 37 sum to 37 * 38 /
    // 2, and doubling each value gives 37 * 38.
    std::list<int> values(37);
    std::iota(values.begin(), values.end(), 1);
    util::par_foreach(values.begin(), values.end(), [](int& v) { v *= 2; });
    EXPECT_EQ(std::accumulate(values.begin(), values.end(), 0), 37 * 38);

    std::vector<int> const in = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::vector<long> out(in.size());
    util::par_transform(in.begin(), in.end(), out.begin(), [](int v) { return long{v} * v; });
    for (std::size_t k = 0; k < in.size(); ++k)
        EXPECT_EQ(out[k], long{in[k]} * in[k]);
}

TEST(ParallelLoops, TheLowestFailingPartsExceptionReachesTheCaller) {
    std::atomic<int> finished{0};
    // 10 elements: parts [0,2) [2,4) [4,6) [6,8) [8,10) on a machine that reports its threads.
    auto const body = [&](unsigned long i) {
        if (i == 9)
            throw std::runtime_error("element 9");
        // Element 4 lies in an earlier part than element 9 but throws later, so the order of parts
        // and the order of time give different answers.
        if (i == 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the later part fails first
            throw std::runtime_error("element 4");
        }
        ++finished;
    };
    try {
        util::par_for(0, 10, body);
        FAIL() << "nothing was rethrown";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "element 4");
    }
    // Every part has finished by the time the exception arrives: all elements but the two that threw
    // and 5, which came after 4 in its part.
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_EQ(finished.load(), 7);
    }
}

TEST(ParallelLoops, LoopsNestInsideAPart) {
    std::atomic<int> count{0};
    // Each outer part blocks until its inner loop is done, so the total of 4 * 25 is there only if
    // both levels wait for their parts.
    util::par_for(0, 4, [&](unsigned long) { util::par_for(0, 25, [&](unsigned long) { ++count; }); });
    EXPECT_EQ(count.load(), 100);
}

}  // namespace
