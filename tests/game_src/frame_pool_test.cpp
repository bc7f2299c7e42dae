#include "game_src/frame_queue.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameQueue, OnlyTheNewestFinishedFrameIsTakenAndFramesAreRecycled) {
    game::FrameQueue queue;
    EXPECT_EQ(queue.TakeNewestReady(), nullptr);

    for (float t : {1.0f, 2.0f, 3.0f}) {
        auto frame = queue.AcquireFree();
        frame->time_ = t;
        frame->markers_.push_back({});
        queue.PushReady(std::move(frame));
    }
    auto newest = queue.TakeNewestReady();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->time_, 3.0f);
    EXPECT_EQ(queue.ReadyCount(), 0u);  // the two older frames are gone
    EXPECT_EQ(queue.TakeNewestReady(), nullptr);

    game::FrameInfo const* const address = newest.get();
    queue.Recycle(std::move(newest));
    EXPECT_EQ(queue.FreeCount(), 1u);
    auto again = queue.AcquireFree();
    EXPECT_EQ(again.get(), address);       // the pooled frame comes back ...
    EXPECT_TRUE(again->markers_.empty());  // ... cleared
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again.get()) % 64, 0u);
}

}  // namespace
