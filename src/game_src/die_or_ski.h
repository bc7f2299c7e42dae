#pragma once
// The frame driver. Main thread, once per display refresh:
//   1. record the GL thread (first frame) and run the queued GL tasks;
//   2. wait for the worker's previous batch, rethrowing a job's exception;
//   3. run the tasks other threads posted for the main thread;
//   4. copy the live input into the snapshot every update reads;
//   5. hand the worker this frame's jobs and start them;
//   6. meanwhile render the newest finished frame data and present.
// The worker and the main thread never touch the session at the same time: the worker runs between
// `start_batch` and the next `wait`, the main thread reads only finished frame data.

#include <cstdint>
#include <memory>

namespace kestel {
class env;
enum class edraw_info : std::uint8_t;
}  // namespace kestel
namespace util {
class worker_thread;
}

namespace game {

class GlobalsImpl;

class DieOrSki {
public:
    explicit DieOrSki(GlobalsImpl& globals);
    ~DieOrSki();
    DieOrSki(DieOrSki const&) = delete;
    DieOrSki& operator=(DieOrSki const&) = delete;

    void doDraw(kestel::edraw_info info);

    // Waits for the worker's running batch; rethrows a job's exception.
    void WaitForWorker();
    std::uint64_t FrameCount() const { return frame_count_; }

    // One frame's render data: built by the worker, read by the main thread.
    struct FrameData;

private:

    void RenderFrame(kestel::env& env, FrameData const& frame);

    GlobalsImpl& globals_;
    std::unique_ptr<util::worker_thread> worker_;
    std::unique_ptr<FrameData> building_;  // filled by the worker
    std::unique_ptr<FrameData> ready_;     // read by the main thread
    std::uint64_t frame_count_ = 0;
};

}  // namespace game
