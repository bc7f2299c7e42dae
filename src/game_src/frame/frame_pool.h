#pragma once
// The frame infos that are neither being filled nor drawn: ready frames, filled by the worker and
// waiting to be drawn, and free frames, drawn and waiting to be filled again.
//
//   auto frame = pool.AcquireFree();       // main thread, before queueing the render-data job
//   ... the job fills it, then pool.PushReady(std::move(frame));   // worker
//   auto shown = pool.TakeNewestReady();   // main thread, after the next wait for the worker
//   pool.ReleaseToFree(std::move(shown));
//
// Frame infos move: free list -> the frame driver's slot -> the job -> ready list -> drawn -> free
// list. One leaves the cycle only by being destroyed: an older ready frame replaced by a newer one,
// a frame of an old scene generation, or Clear. No lock: the frame driver's wait for the worker
// orders every access (the worker only pushes ready frames while the main thread leaves the pool
// alone).

#include <cstddef>
#include <memory>

#include <boost/container/small_vector.hpp>

#include "game_src/frame/frame_info.h"

namespace game {

class FramePool {
public:
    using frame_ptr = std::unique_ptr<FrameInfo>;

    // The newest ready frame, or null; every older ready frame is destroyed.
    frame_ptr TakeNewestReady();
    // The last free frame as it was left (the render-data job resets it), or a new one.
    frame_ptr AcquireFree();
    void ReleaseToFree(frame_ptr frame);
    // Worker: a finished frame. When the list cannot grow the frame is destroyed.
    void PushReady(frame_ptr frame) noexcept;
    // Destroys every frame of both lists.
    void Clear();

    std::size_t ReadyCount() const { return ready_.size(); }
    std::size_t FreeCount() const { return free_.size(); }

private:
    boost::container::small_vector<frame_ptr, 4> ready_;
    boost::container::small_vector<frame_ptr, 4> free_;
};

}  // namespace game
