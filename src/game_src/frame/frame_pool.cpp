#include "game_src/frame/frame_pool.h"

#include <utility>

namespace game {

FramePool::frame_ptr FramePool::TakeNewestReady() {
    if (ready_.empty())
        return nullptr;
    frame_ptr newest = std::move(ready_.back());
    ready_.clear();
    return newest;
}

FramePool::frame_ptr FramePool::AcquireFree() {
    if (free_.empty())
        return std::make_unique<FrameInfo>();  // FrameInfo is 64-byte aligned: aligned new
    frame_ptr frame = std::move(free_.back());
    free_.pop_back();
    return frame;
}

void FramePool::ReleaseToFree(frame_ptr frame) {
    if (frame)
        free_.push_back(std::move(frame));
}

void FramePool::PushReady(frame_ptr frame) noexcept {
    if (!frame)
        return;
    try {
        ready_.push_back(std::move(frame));
    } catch (...) {
        // No room: the frame is destroyed with `frame`, the next one takes its place.
    }
}

void FramePool::Clear() {
    ready_.clear();
    free_.clear();
}

}  // namespace game
