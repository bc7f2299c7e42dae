/*
 * Drives each display refresh from the main thread and overlaps it with game work on one worker
 * thread. doDraw either starts the loading, runs a loading frame, or waits for the worker, does
 * what needs the session at rest, starts the next jobs and presents a frame finished earlier. The
 * two threads meet in the driver's snapshot members, written while the worker is idle, and in the
 * frame pool, which carries finished frames back. A scene generation number ties a pooled frame to
 * the scene it was built for.
 */
#include "game_src/die_or_ski.h"

#include <thread>
#include <utility>

#include "game_src/globals.h"
#include "game_src/loading/load_game.h"
#include "game_src/loading/loading_screen.h"
#include "game_src/loading/start_scene_steps.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/frame/render_frame.h"
#include "game_src/render_passes/frame_stats.h"
#include "game_src/render_passes/render_passes.h"
#include "game_src/frame/render_target_sizes.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_data.h"
#include "game_src/skimarks/skimarks_upload.h"
#include "gfx_src/render_loop_data.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_task_list.h"
#include "kestel_src/env.h"
#include "kestel_src/host_options.h"
#include "kestel_src/input_state.h"
#include "aawait_src/asyncawait.h"
#include "util_src/frame_thread.h"
#include "util_src/log.h"
#include "util_src/object_id.h"
#include "util_src/worker_thread.h"

namespace game {
namespace {

constexpr std::chrono::milliseconds kLoadingBudget{100};

// A stored failure counts as loading even with no step left in the queue; otherwise doDraw would
// go on to a game frame over data that was not fully loaded.
bool IsLoading(aawait::asyncawait const& loading, kestel::env const& env) {
    return loading.has_error() || loading.task_count() != 0 || loading.busy() ||
           !env.get_error_msgs().empty();
}

// The newest event of `type` is later than the one last handled (or none was handled).
bool TakeNewer(EventHistory const& history, EEvent type, std::optional<float>& handled) {
    // An event stays in the history after it was handled, so its time must be strictly later to
    // count. With 12.5 handled, a newest time of 12.5 gives false, while 13.0 gives true and
    // becomes the handled time. Several events since the last call are taken as one.
    auto const newest = history.LastTime(type);
    if (!newest || (handled && *newest <= *handled))
        return false;
    handled = newest;
    return true;
}

// Occlusion images the loader left for the GPU.
bool WaitsForUpload(SceneData const& data) {
    return data.occlusion_soft_compressed_.has_value() || data.occlusion_hard_compressed_.has_value() ||
           data.occlusion_soft_.size().product() != 0 || data.occlusion_hard_.size().product() != 0;
}

void ClearToBlack() {
    gl::GLGlobalState::instance().set_clear_colour({0.0f, 0.0f, 0.0f, 1.0f});
    gl::BindScreenAndClear();
}

void PresentIfActive(kestel::env& env) {
    if (env.active() && env.present_cb())
        env.present_cb()(env);
}

}  // namespace

// The context and globals_ refer to objects the globals own, so the globals must outlive the
// driver. The preferences, saved game holder and minimap database are dereferenced here and must
// already exist.
DieOrSki::DieOrSki(GlobalsImpl& globals)
    : globals_(globals),
      context_{.immortal_ = globals.misc_immortal_data_,
               .preferences_ = *globals.preferences_local_,
               .saved_game_ = *globals.saved_game_holder_,
               .minimap_database_ = *globals.minimap_database_,
               .general_handlers_ = globals.general_handlers_,
               .game_data_ = globals.game_data_,
               .mesh_table_ = globals.mesh_table_,
               .render_thread_requests_ = globals.render_thread_requests_,
               .saving_status_ = globals.savedgameholder_loadinginfo_.get(),
               .saving_ = globals.savedgameholder_loadinginfo_,
               .csp_ = globals.csp_proxy_ptr_,
               .csp_data_ = globals.csp_data_holder_.get(),
               .loading_ = globals.asyncawait_loading_,
               .wave_pool_ = &globals.wave_pool_},
      worker_(std::make_shared<util::worker_thread>()),
      inline_jobs_(kestel::host_options().inline_worker),
      input_snapshot_(std::make_unique<kestel::input_state>()) {
    // No job has run yet: the worker is idle.
    ReadPreferences(WorkerIdle{});
    RenderSwitches& switches = globals.misc_immortal_data_.Data().render_switches_;
    switches.touch_markers = kestel::host_options().touch_markers ? 1 : 0;
}

DieOrSki::~DieOrSki() {
    // A job exception still held must not escape a destructor: it is logged and dropped.
    (void)WaitForWorkerLoggingFailure();
    // Stopped here and not left to member destruction: members die in reverse order of
    // declaration, so the input snapshot, scratch data and render slot, which the jobs use through
    // `this`, would go before the worker.
    worker_.reset();
}

// A frame of 10 ms gives a sleep of 18 ms; one of 28 ms or more gives zero, so the result is not
// negative for long frames.
std::chrono::nanoseconds DieOrSki::PacingSleep(std::chrono::nanoseconds elapsed) {
    return elapsed < kMinPacedFrame ? std::chrono::nanoseconds(kMinPacedFrame) - elapsed
                                    : std::chrono::nanoseconds(0);
}

WorkerIdle DieOrSki::WaitForWorker() {
    worker_->wait();
    // Set by StartJobs when the jobs run inline. The exchange empties the pointer before the
    // throw, so the same failure is not thrown again by the next wait, the destructor's included.
    if (inline_exception_) {
        LOG_E << "Rethrowing worker_thread exception";
        std::rethrow_exception(std::exchange(inline_exception_, nullptr));
    }
    return WorkerIdle{};
}

WorkerIdle DieOrSki::WaitForWorkerLoggingFailure() {
    try {
        return WaitForWorker();
    } catch (std::exception const& e) {
        LOG_E << "Exception" << e.what();
    } catch (...) {
        LOG_E << "Exception unknown";
    }
    // A failed batch has ended: the worker is idle all the same.
    return WorkerIdle{};
}

void DieOrSki::UpdateGameFrame() {
    RunGameUpdate(context_, update_scratch_, snapshot_time_, snapshot_step_, *input_snapshot_);
}

void DieOrSki::ConstructFrameRenderData() {
    // Moving the frame out leaves the slot empty. From here this job owns the frame until
    // PushReady makes it available to the main thread.
    FramePool::frame_ptr frame = std::move(render_slot_);
    if (!frame)
        return;
    CreateFrameRenderData(context_, *frame, snapshot_time_, snapshot_step_, *input_snapshot_);
    frame_pool_.PushReady(std::move(frame));
}

void DieOrSki::doDraw(kestel::edraw_info info) {
    kestel::env& env = kestel::env::the();
    if (!started_) {
        util::record_frame_thread_once();
        // The flag below is set after LoadData has returned, so if it throws, the next call tries
        // the start again.
        LoadData(globals_, WaitForWorker());
        started_ = true;
        ++frame_counter_;
        return;
    }
    if (IsLoading(*globals_.asyncawait_loading_, env)) {
        RunLoadingFrame(env);
        ++frame_counter_;
        return;
    }

    // The token is a plain value that stays in scope to the end of the function, but what it
    // proves ends at StartJobs. Whatever needs the session or the preferences must be read before
    // that call, as full_rate is.
    WorkerIdle const idle = WaitForWorker();
    ReadPreferences(idle);
    RecordWorldStats(idle);
    bool const full_rate = globals_.Preferences(idle).GetUInt("gfx_fps", 1) != 0;
    RunRenderThreadRequests();
    if (globals_.main_thread_tasks_.pending.load() != 0)
        globals_.RunMainThreadTasks(Globals::Instance(), env);
    globals_.frame_clock_.Tick();
    HandleSceneEvents(idle);
    if (FrameEvents(globals_.Events(idle).ThisFrame()).Contains(EEvent::ExitGame)) {
        LOG_I << "Picked up General_ExitGame";
        env.quit_requested() = true;
    }
    UploadSkiMarks(idle, env);
    // On true the worker is not started and nothing is presented. The step just queued makes
    // IsLoading true, so the next call runs a loading frame instead.
    if (QueueSceneDataUpload(idle)) {
        ++frame_counter_;
        return;
    }

    *input_snapshot_ = env.input();
    UpdateRenderTargetSizes(globals_.game_data_.target_sizes_, env, globals_.Preferences(idle));
    target_sizes_ = globals_.game_data_.target_sizes_;
    globals_.game_data_.drawable_size_ = target_sizes_.drawable_f;
    globals_.game_data_.screen_size_ = target_sizes_.screen;
    // Both jobs get this one time and step, taken after the tick, so the update and the render
    // data built from it agree even if the clock moves on meanwhile.
    snapshot_time_ = globals_.frame_clock_.game_time_f_;
    snapshot_step_ = globals_.frame_clock_.step_f_;
    // Taken before the jobs start, so it is at the latest a frame built by the previous call's
    // jobs. Inline jobs finish inside StartJobs; taking the frame after that would show the new
    // one at once and lose the one-frame delay the threaded mode has.
    FramePool::frame_ptr newest = frame_pool_.TakeNewestReady();
    // At the reduced rate, call 7 updates and builds a frame, call 8 presents it and starts an
    // update alone, and call 9 finds no new frame to present but builds the next. The game update
    // itself runs in each of these calls.
    StartJobs(idle, full_rate || (frame_counter_ % 2) == 1);
    Present(env, info, std::move(newest), !full_rate);
    ++frame_counter_;
}

void DieOrSki::RunLoadingFrame(kestel::env& env) {
    WorkerIdle const idle = WaitForWorker();
    ReadPreferences(idle);
    RecordWorldStats(idle);
    // A frame finished just before loading began is recycled here; it will not be shown, but its
    // ski marks are still kept.
    DropUnrendered(frame_pool_.TakeNewestReady());
    auto& loading = *globals_.asyncawait_loading_;
    LoadingScreen& screen = *globals_.loading_screen_renderer_;
    gl::GLGlobalState::instance().mark_out_of_sync();
    if (!loading.has_error() && env.get_error_msgs().empty()) {
        if (LoadingScreen::UsesFullScreen(globals_.Events(idle))) {
            auto const& headers = globals_.Session(idle).Data().scene_headers_;
            screen.DrawLoading(env.framebuffer_size(),
                               {.status = loading.get_status(),
                                .player_name = globals_.Preferences(idle).GetLocalPlayerName(),
                                .scene_headers = headers ? &*headers : nullptr,
                                .textures = &globals_.texture_pool_},
                               std::chrono::steady_clock::now());
        } else if (gfx::RenderLoopData const* loop = globals_.render_loop_data_.get();
                   loop != nullptr && loop->scene_colour != nullptr) {
            // A later scene load: the last frame's picture, post-processed, while the scene loads.
            float const seconds =
                std::chrono::duration<float>(std::chrono::steady_clock::now() - loading.start_time()).count();
            screen.DrawPostProcessedView(env.framebuffer_size(), *loop->scene_colour, loop->postprocess_quad, seconds);
        }
        // Runs after the screen was drawn, so the picture shows the status from before this slice.
        // An error stored during the slice appears with the next call's failure screen.
        loading.work_for(kLoadingBudget);
    } else {
        screen.DrawFailure(env.framebuffer_size(), {.stored = loading.error_exception(),
                                                    .errors = env.get_error_msgs(),
                                                    .info = env.get_info(),
                                                    .keys = &env.input().key_phase});
    }
    gl::detail::run_gl_tasks();
    globals_.frame_clock_.Tick();
    PresentIfActive(env);
}

void DieOrSki::RecordWorldStats(WorkerIdle const&) {
    // Emptying the counts as they are read keeps an update from being counted twice when this is
    // called again before another update has run, as in successive loading frames.
    if (auto const counts = std::exchange(globals_.game_data_.world_update_, std::nullopt)) {
        FrameStatsRecordWorldUpdate(counts->entities, counts->characters);
        FrameStatsRecordBirds(counts->birds);
        FrameStatsRecordPebbles(counts->pebbles);
        FrameStatsRecordTrains(counts->train_metres);
    }
}

void DieOrSki::RunRenderThreadRequests() {
    // The list is moved out before it is run, so a request that queues another one appends to the
    // fresh list, which waits for a later call, and does not disturb this loop.
    auto requests = std::exchange(globals_.render_thread_requests_, {});
    for (auto& request : requests)
        request(globals_.render_thread_data_);
}

void DieOrSki::ReadPreferences(WorkerIdle const& idle) {
    std::string const& controller = globals_.Preferences(idle).GetGameController();
    if (controller != preferred_controller_)
        preferred_controller_ = controller;
}

void DieOrSki::HandleSceneEvents(WorkerIdle const& idle) {
    MiscImmortalData& immortal = globals_.Session(idle);
    immortal_data_t& d = immortal.Data();
    item_renderer_resources_t const resources{
        .meshes = globals_.render_loop_data_ ? &globals_.render_loop_data_->meshes : nullptr,
        .saved_game = globals_.saved_game_holder_.get()};
    // Both times are taken before either is acted on. When both events are new, the renderers are
    // first rebuilt for the new scene and then refreshed from the session.
    bool const new_scene = TakeNewer(d.event_history_, EEvent::NewScene, last_new_scene_time_);
    bool const items_changed = TakeNewer(d.event_history_, EEvent::PlayerMoved, last_items_changed_time_);
    if (new_scene) {
        // No fresh session state here: the update that took the event in has started one already
        // (post_player_events.cpp), and what that update wrote into it stays.
        d.skimarks_handler_.dirty_rects_.clear();
        d.entity_tree_->Clear();
        OnNewSceneLoaded(d.item_renderers_, immortal, resources);
        FlushGameItemRenderers(d.item_renderers_, immortal);
        // The new number makes frames built earlier recognisable as outdated. It must be set
        // before the jobs start, so that the next frame is built under it.
        d.scene_generation_ = static_cast<std::uint32_t>(util::next_object_id());
    }
    // Copied on each game frame, event or not, because Present needs the number while the worker
    // may already be changing the session.
    scene_generation_ = d.scene_generation_;
    if (items_changed) {
        d.skimarks_handler_.dirty_rects_.clear();
        RefreshGameItemRenderers(d.item_renderers_, immortal, resources);
        FlushGameItemRenderers(d.item_renderers_, immortal);
    }
}

bool DieOrSki::QueueSceneDataUpload(WorkerIdle const& idle) {
    immortal_data_t const& d = globals_.Session(idle).Data();
    if (!d.scene_data_ || !WaitsForUpload(*d.scene_data_))
        return false;
    LOG_I << "Flushing scenedata";
    // A loading step: it runs on the main thread in a loading frame, after that frame's wait.
    globals_.asyncawait_loading_->add("Flush SceneData",
                                      [this](aawait::queue_adder) { FlushSceneGLStep(globals_); });
    return true;
}

void DieOrSki::UploadSkiMarks(WorkerIdle const& idle, kestel::env& env) {
    auto& marks = globals_.Session(idle).Data().skimarks_handler_;
    auto& texture = globals_.render_thread_data_.skimarks_texture_;
    gl::GLGlobalState const* gl_state = gl::GLGlobalState::instance_if_constructed();
    if (gl_state == nullptr || !ns_skimarkshandler::NeedsFullUpload(marks, texture))
        return;
    std::optional<std::int32_t> limit;
    if (gl_state->hardware_limits())
        limit = static_cast<std::int32_t>(gl_state->hardware_limits()->max_texture_size);
    try {
        ns_skimarkshandler::FullUploadGL(marks, texture, limit);
        // Reached when the upload succeeded. It records which grid the texture now holds, read
        // after the upload because that may have replaced the grid.
        globals_.render_thread_data_.skimarks_grid_id_ = marks.grid_id_;
    } catch (util::exception const& e) {
        // No size the GL takes: the failure screen says so instead of a game without its snow.
        LOG_E << e.what();
        // Withdraws the request so that the flag does not ask for the same failing upload again.
        // The message added next makes IsLoading true, which leads to the failure screen.
        marks.needs_full_upload_ = false;
        env.error_msgs_add(e.what());
    }
}

// The token is taken by reference to show that the jobs start only where the worker was idle.
void DieOrSki::StartJobs(WorkerIdle const&, bool build_render_data) {
    if (build_render_data) {
        // Acquired and given its sizes before the batch starts, so the worker finds a complete
        // slot and the main thread need not touch it afterwards.
        render_slot_ = frame_pool_.AcquireFree();
        render_slot_->target_sizes_ = target_sizes_;
    }
    if (!inline_jobs_) {
        // The update goes first because the render data is built from the session it leaves
        // behind. Both jobs are queued before the batch is started.
        worker_->push_task([this] { UpdateGameFrame(); });
        if (build_render_data)
            worker_->push_task([this] { ConstructFrameRenderData(); });
        worker_->start_batch();
        return;
    }
    // Inline: the same jobs in the same order; a failure ends the batch and waits for the next wait.
    try {
        UpdateGameFrame();
        if (build_render_data)
            ConstructFrameRenderData();
    } catch (...) {
        // Kept instead of thrown, so that an inline failure surfaces at the next wait, where a
        // worker's failure does, and this call can still present its frame.
        inline_exception_ = std::current_exception();
    }
}

void DieOrSki::Present(kestel::env& env, kestel::edraw_info info, FramePool::frame_ptr newest, bool pace) {
    // With any value but normal, the call ends in a black picture, whether or not a frame is
    // ready. With normal and no usable frame it returns without presenting.
    bool const after_foreground = info != kestel::edraw_info::normal;
    if (!newest) {
        if (!after_foreground)
            return;
        ClearToBlack();
        PresentIfActive(env);
        return;
    }
    // A frame built under generation 41 no longer matches once a NewScene event has set 57.
    // Rendering it would combine the old scene's frame with render data already rebuilt for the
    // new one.
    if (static_cast<std::uint32_t>(newest->scene_generation_) != scene_generation_) {
        // Built for a scene that is gone: dropped unrendered.
        DropUnrendered(std::move(newest));
        if (!after_foreground)
            return;
        ClearToBlack();
        PresentIfActive(env);
        return;
    }
    RenderFrame(scene_generation_,
                {.loop = *globals_.render_loop_data_,
                 .render_state = globals_.render_thread_data_,
                 .textures = globals_.texture_pool_,
                 .handlers = globals_.general_handlers_,
                 .framebuffer = env.framebuffer_size(),
                 .skimarks = skimarks_record_},
                *newest);
    // Returned to the pool after RenderFrame is done with it, since a free frame may be handed to
    // the worker and overwritten.
    frame_pool_.ReleaseToFree(std::move(newest));
    if (after_foreground) {
        ClearToBlack();
        PresentIfActive(env);
        return;
    }
    PresentIfActive(env);
    if (!game_frame_presented_) {
        // The end of the player's wait at start-up (benchmarks/startup_bench.cpp reads this line).
        game_frame_presented_ = true;
        LOG_I << "First game frame presented";
    }
    if (pace)
        Pace();
}

void DieOrSki::DropUnrendered(FramePool::frame_ptr frame) {
    // An empty pointer is normal here: the loading frame passes on whatever the pool has, which
    // may be nothing.
    if (!frame)
        return;
    // Its ski-mark regions are the grid's all the same: they go to the texture (when it holds that
    // grid) so that the stamps of a dropped frame are not lost.
    UploadUndrawnSkiMarks(*frame, globals_.render_thread_data_, skimarks_record_);
    frame_pool_.ReleaseToFree(std::move(frame));
}

void DieOrSki::Pace() {
    auto const now = std::chrono::steady_clock::now();
    // The first call has no earlier time to compare with, so elapsed is zero and it sleeps the
    // full 28 ms.
    auto const elapsed = last_paced_ ? now - *last_paced_ : std::chrono::nanoseconds(0);
    last_paced_ = now;
    auto const sleep = PacingSleep(elapsed);
    if (sleep.count() > 0)
        std::this_thread::sleep_for(sleep);
}

}  // namespace game
