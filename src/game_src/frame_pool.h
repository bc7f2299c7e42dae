#pragma once
// The hand-over of finished frames from the worker to the main thread, with the pool that recycles
// them. The worker pushes a finished frame; the main thread, while the worker is idle, takes only
// the newest one (older ones are dropped, so the render side never falls behind the update) and
// gives it back after drawing it.
//
//   auto frame = queue.AcquireFree();    // main thread, before starting the worker
//   ... worker fills it, then queue.PushReady(std::move(frame));
//   auto shown = queue.TakeNewestReady();  // main thread, after the next wait
//   queue.Recycle(std::move(shown));
//
// No lock: the frame driver's wait for the worker orders every access.

#include <cstddef>
#include <memory>

#include <boost/container/small_vector.hpp>

#include "game_src/frame_info.h"

namespace game {

class FrameQueue {
public:
    using frame_ptr = std::unique_ptr<FrameInfo>;

    // The newest finished frame, or null; every older finished frame is destroyed.
    frame_ptr TakeNewestReady();
    // A recycled frame (cleared), or a new one.
    frame_ptr AcquireFree();
    void Recycle(frame_ptr frame);
    void PushReady(frame_ptr frame);

    std::size_t ReadyCount() const { return ready_.size(); }
    std::size_t FreeCount() const { return free_.size(); }

private:
    boost::container::small_vector<frame_ptr, 4> ready_;
    boost::container::small_vector<frame_ptr, 4> free_;
};

}  // namespace game
