#pragma once
// The frame driver: where every frame enters the game. The platform's draw callback calls doDraw
// once per display refresh on the main thread.
//
// One frame, in order (M: main thread, W: the driver's worker thread):
//   M  first frame only: record the GL thread, start the loading sequence, present nothing.
//   M  while loading (steps queued or running, a failure stored, or platform errors): draw the
//      loading screen (a later mountain's load: the last frame's picture, post-processed) or the
//      failure screen, give the loading queue 100 ms, run the GL tasks, tick the clock, present.
//      Nothing below runs.
//   M  wait for the worker's previous jobs; a job's exception is rethrown here. The wait yields the
//      WorkerIdle token that every main-thread access to the session, its event history, the
//      preferences and the saved game requires until the jobs start again; the preferences' "gfx_fps"
//      and "game_controller" are read now (the frame callback uses the controller's copy).
//   M  what the last update did to the world's entities goes to the frame statistics.
//   M  run the render-thread requests the last update queued, then the main-thread tasks.
//   M  tick the frame clock.
//   M  a newer NewScene event: item renderers rebuilt, a new scene generation (the update that
//      took the event in has already started a fresh session state); a newer PlayerMoved event:
//      item renderers refreshed.
//   M  an ExitGame event among the last update's events sets the platform's quit flag.
//   M  ski marks waiting for a full upload (a new scene's grid) go to their texture whole; the
//      upload may replace the grid, which is why it runs here and not in the render pass.
//   M  scene data still waiting for its GPU upload: queue its upload on the loading queue, stop.
//   M  copy the platform's input into the driver's snapshot, which the worker's jobs are handed.
//   W  the game update (game_update.h), then, unless "gfx_fps" is 0 and the frame is even, the
//      render-data job, which fills a pooled FrameInfo and hands it to the frame pool.
//   M  meanwhile take the newest finished frame: render it when it belongs to the current scene
//      generation (an older one is dropped unrendered), present, and with "gfx_fps" 0 pace the
//      frame to at least 28 ms.
// The main thread never reads the live session while the worker runs: only the finished frame it
// took, the driver's own copies (scene generation, preferred controller), the GL state and the
// platform. The worker's jobs see the globals only through the UpdateContext the driver built: the
// session side, none of the render side. The worker's jobs can run inline on the main thread instead
// (SetInlineJobs, or the host option "--inline-worker"), for tests and profiling: the same data flow,
// one frame late, with no second thread.

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "game_src/frame/frame_pool.h"
#include "game_src/game_update.h"
#include "game_src/render_passes/render_passes.h"
#include "game_src/update_context.h"
#include "game_src/worker_idle.h"

namespace kestel {
class env;
enum class edraw_info : std::uint8_t;
struct input_state;
}  // namespace kestel
namespace util {
class worker_thread;
}

namespace game {

class GlobalsImpl;

class DieOrSki {
public:
    // Starts the worker; throws std::system_error when no thread can be started.
    explicit DieOrSki(GlobalsImpl& globals);
    // Waits for the worker's jobs and stops it. A job exception still held is logged, never thrown.
    ~DieOrSki();
    DieOrSki(DieOrSki const&) = delete;
    DieOrSki& operator=(DieOrSki const&) = delete;

    // Main thread, once per display refresh.
    void doDraw(kestel::edraw_info info);

    // Main thread: returns once the worker's jobs have finished; rethrows a job's exception once.
    // The token proves the wait until the next frame starts the jobs again.
    WorkerIdle WaitForWorker();
    // The same on the way out: a job's exception is logged, never thrown.
    WorkerIdle WaitForWorkerLoggingFailure();

    // Main thread, with the worker idle: the session side the worker's jobs use, e.g. to run an
    // update in a test or benchmark.
    UpdateContext& Context(WorkerIdle const&) { return context_; }
    // Main thread, with the worker idle: hands what the last game update did to the world's entities
    // to the frame statistics, once per update (the frames do it after their wait, the quit path
    // after its own).
    void RecordWorldStats(WorkerIdle const& idle);
    // Main thread: the preferred game controller ("game_controller" of the preferences) as of the
    // last wait for the worker; empty when unset.
    std::string const& PreferredController() const { return preferred_controller_; }

    // The worker's two jobs (worker thread, or main thread when inline).
    void UpdateGameFrame();
    void ConstructFrameRenderData();

    // Main thread, between frames.
    void SetInlineJobs(bool inline_jobs) { inline_jobs_ = inline_jobs; }
    bool InlineJobs() const { return inline_jobs_; }
    std::uint64_t FrameCount() const { return frame_counter_; }
    bool Started() const { return started_; }
    FramePool& Frames() { return frame_pool_; }

    // With the reduced frame rate a frame lasts at least this long.
    static constexpr std::chrono::milliseconds kMinPacedFrame{28};
    // How long to sleep after a frame that took `elapsed`: the rest of kMinPacedFrame.
    static std::chrono::nanoseconds PacingSleep(std::chrono::nanoseconds elapsed);

private:
    void RunLoadingFrame(kestel::env& env);
    void RunRenderThreadRequests();
    void ReadPreferences(WorkerIdle const& idle);
    void HandleSceneEvents(WorkerIdle const& idle);
    bool QueueSceneDataUpload(WorkerIdle const& idle);
    void UploadSkiMarks(WorkerIdle const& idle, kestel::env& env);
    void StartJobs(WorkerIdle const& idle, bool build_render_data);
    void Present(kestel::env& env, kestel::edraw_info info, FramePool::frame_ptr newest, bool pace);
    void Pace();
    // Main thread: recycles a finished frame that is not rendered, keeping what it must not lose.
    void DropUnrendered(FramePool::frame_ptr frame);

    GlobalsImpl& globals_;
    UpdateContext context_;  // the session side of globals_, handed to the worker's jobs
    std::optional<float> last_new_scene_time_;      // newest NewScene event handled
    std::optional<float> last_items_changed_time_;  // newest PlayerMoved event handled
    bool started_ = false;
    bool game_frame_presented_ = false;  // the first rendered game frame has been logged
    std::uint64_t frame_counter_ = 0;
    FramePool frame_pool_;
    std::shared_ptr<util::worker_thread> worker_;
    bool inline_jobs_ = false;
    std::exception_ptr inline_exception_;  // a failed inline job, rethrown by the next wait

    // Hand-over to the worker, written by the main thread only while the worker is idle. The input
    // snapshot is the only input the jobs see: the update gets it as its parameter.
    std::unique_ptr<kestel::input_state> input_snapshot_;
    update_scratch_t update_scratch_;
    float snapshot_time_ = 0.0f;
    float snapshot_step_ = 0.0f;
    FramePool::frame_ptr render_slot_;
    std::optional<std::chrono::steady_clock::time_point> last_paced_;
    // The render side's record of the ski marks of the frames it drew or dropped (main thread).
    skimarks_render_record_t skimarks_record_;
    // Main-thread copies taken while the worker is idle, read while it runs.
    std::uint32_t scene_generation_ = 0;  // the session's, after the scene events were handled
    RenderTargetSizes target_sizes_;      // of this frame, copied into the frame being built
    std::string preferred_controller_;
};

}  // namespace game
