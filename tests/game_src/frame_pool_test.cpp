/*
 * Takes one pool through the whole life of a frame: acquired, pushed as ready, taken as the
 * newest, released and acquired again. The steps share the pool, so each expected count depends on
 * the calls before it.
 */
#include "game_src/frame/frame_pool.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePool, OnlyTheNewestReadyFrameIsTakenAndDrawnFramesAreReused) {
    game::FramePool pool;
    EXPECT_EQ(pool.TakeNewestReady(), nullptr);

    for (float t : {1.0f, 2.0f, 3.0f}) {
        auto frame = pool.AcquireFree();
        frame->time_ = t;
        pool.PushReady(std::move(frame));
    }
    auto newest = pool.TakeNewestReady();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->time_, 3.0f);
    EXPECT_EQ(pool.ReadyCount(), 0u);  // the two older frames are gone, never drawn
    EXPECT_EQ(pool.TakeNewestReady(), nullptr);

    // Saved before newest is moved into the pool; the pointer is only compared later, never
    // dereferenced.
    game::FrameInfo const* const address = newest.get();
    pool.ReleaseToFree(std::move(newest));
    EXPECT_EQ(pool.FreeCount(), 1u);
    auto again = pool.AcquireFree();
    EXPECT_EQ(again.get(), address);  // the pooled frame comes back instead of a new one
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again.get()) % 64, 0u);
    EXPECT_EQ(pool.FreeCount(), 0u);

    pool.ReleaseToFree(std::move(again));
    pool.PushReady(pool.AcquireFree());
    pool.Clear();
    EXPECT_EQ(pool.FreeCount() + pool.ReadyCount(), 0u);
}

}  // namespace
