/*
 * Moves owned frames between a ready list and a free list, both used from the back.
 */
#include "game_src/frame_queue.h"

#include <utility>

namespace game {

FrameQueue::frame_ptr FrameQueue::TakeNewestReady() {
    if (ready_.empty())
        return nullptr;
    frame_ptr newest = std::move(ready_.back());
    ready_.clear();
    return newest;
}

FrameQueue::frame_ptr FrameQueue::AcquireFree() {
    if (free_.empty())
        return std::make_unique<FrameInfo>();
    frame_ptr frame = std::move(free_.back());
    free_.pop_back();
    // Clearing happens on reuse, so frames waiting in the pool still hold their last contents.
    frame->Clear();
    return frame;
}

void FrameQueue::Recycle(frame_ptr frame) {
    // Null is dropped, so an empty TakeNewestReady result can be passed straight in.
    if (frame)
        free_.push_back(std::move(frame));
}

void FrameQueue::PushReady(frame_ptr frame) {
    if (frame)
        ready_.push_back(std::move(frame));
}

}  // namespace game
