/*
 * Keeps the process-wide env behind one bare pointer and its state behind impl_, so the accessors
 * at the end hand out plain references into impl_env without any locking. The job queue has a
 * mutex of its own, while error messages and info texts sit in synchronized values. Jobs go in one
 * at a time through add_main_thread_job and come out as a whole batch through
 * take_main_thread_jobs. create_if_missing has to run before the(), and on_quit just runs the quit
 * callback: the teardown itself is destroy().
 */
#include "kestel_src/env.h"

#include <mutex>
#include <utility>

#include "kestel_src/admob.h"
#include "kestel_src/audio_handler.h"
#include "kestel_src/device_utils.h"
#include "kestel_src/gamecenter.h"
#include "kestel_src/input_state.h"
#include "kestel_src/inputdevices.h"
#include "util_src/log.h"

namespace kestel {

// Members in declaration order; destruction runs in reverse, so the input devices go first and the
// live input state last.
struct env::impl_env {
    input_state input;
    int2 drawable_size;
    int2 framebuffer_size;
    bool quit_requested = false;
    bool active = false;
    bool quit_done = false;

    present_fn present_cb;
    draw_fn draw_cb;
    env_fn quit_cb;
    std::function<void()> spare_cb;  // nothing fills or calls it
    drop_files_fn drop_files_cb;
    env_fn deactivate_cb;
    env_fn activate_cb;
    env_fn reset_cb;
    env_fn save_cb;
    env_fn reserved_a_cb;
    env_fn pause_cb;
    env_fn reserved_b_cb;

    audio::audio_handler audio;

    struct main_thread_jobs_t {
        // Mirrors the size of `jobs` so that an empty queue can be seen without the lock. It is
        // written under the mutex, together with the list, or the two would drift apart.
        std::atomic<std::uint64_t> pending{0};
        std::vector<job_fn> jobs;
        std::mutex mutex;
        ~main_thread_jobs_t() {
            std::lock_guard lock(mutex);
            pending = 0;
            jobs.clear();  // queued jobs are dropped unrun
        }
    } main_thread_jobs;

    struct error_list_t {
        std::vector<std::string> messages;
        // Goes up by one per added message, so a reader can compare numbers instead of copying the
        // list to see whether it grew.
        std::uint64_t changes = 0;
    };
    synchronized_shared_value<error_list_t> error_msgs;

    struct info_table_t {
        std::map<std::string, std::string> values;
        std::uint64_t changes = 0;
    };
    synchronized_shared_value<info_table_t> info_values;

    std::shared_ptr<ns_admob::iadmob_handler> ad_handler = ns_admob::make_admob_mock();
    std::shared_ptr<kestel_ios_gamecenter> gamecenter = make_gamecenter();
    std::shared_ptr<vibrator_impl> vibrator = make_vibrator();
    std::unique_ptr<sdl_inputdevices_state> input_devices = std::make_unique<sdl_inputdevices_state>();
};

namespace {
env* g_env = nullptr;
}

env::env() : impl_(std::make_unique<impl_env>()) {}

env::~env() {
    LOG_I << "Killing kestel::env...";
    // Released by hand rather than left to the member's own destruction, so that the teardown of
    // the services falls between the two log lines.
    impl_.reset();
    LOG_I << "Killed kestel::env!";
}

env& env::the() { return *g_env; }
bool env::exists() { return g_env != nullptr; }

env& env::create_if_missing() {
    // The pointer is set after the constructor has returned: while impl_env builds its services,
    // exists() is still false and the() must not be used.
    if (!g_env) g_env = new env();
    return *g_env;
}

void env::destroy() {
    // The pointer is cleared after the delete, so exists() still answers true while the destructor
    // runs. Deleting null does nothing, which makes a second call harmless.
    delete g_env;
    g_env = nullptr;
}

void env::on_quit() {
    auto& d = *impl_;
    if (d.quit_done) return;
    // Set before the callback runs, so a callback that calls on_quit() again returns at once
    // instead of recursing. It is also set when no callback is installed: one installed later will
    // not run.
    d.quit_done = true;
    if (!d.quit_cb) return;
    try {
        d.quit_cb(*this);
    } catch (std::exception const& e) {
        LOG_E << e.what();
    } catch (...) {
        LOG_E << "on_quit() empty exception";
    }
}

void env::error_msgs_add(std::string&& message) {
    // Logged first, because the write below moves the text out of `message`.
    LOG_E << message;
    impl_->error_msgs.write([&](impl_env::error_list_t& list) {
        list.messages.push_back(std::move(message));
        ++list.changes;
    });
}

std::vector<std::string> env::get_error_msgs() const {
    return impl_->error_msgs.read([](impl_env::error_list_t const& list) { return list.messages; });
}

std::uint64_t env::error_msgs_changes() const {
    return impl_->error_msgs.read([](impl_env::error_list_t const& list) { return list.changes; });
}

void env::set_info(std::string_view key, std::string_view value) {
    impl_->info_values.write([&](impl_env::info_table_t& table) {
        // A key that exists already gets its value replaced, and the counter rises even when the
        // new value equals the old one.
        table.values.insert_or_assign(std::string(key), std::string(value));
        ++table.changes;
    });
}

void env::set_info_int(std::string_view key, int value) { set_info(key, std::to_string(value)); }

std::map<std::string, std::string> env::get_info() const {
    return impl_->info_values.read([](impl_env::info_table_t const& table) { return table.values; });
}

void env::set_present_callback(present_fn fn) { impl_->present_cb = std::move(fn); }

void env::add_main_thread_job(job_fn job) {
    auto& q = impl_->main_thread_jobs;
    std::lock_guard lock(q.mutex);
    q.jobs.push_back(std::move(job));
    ++q.pending;
}

std::vector<env::job_fn> env::take_main_thread_jobs() {
    auto& q = impl_->main_thread_jobs;
    // Lets a per-frame caller skip the lock when nothing waits. A job being added at this very
    // moment may be missed here; it stays queued for the next call.
    if (q.pending.load() == 0) return {};
    std::lock_guard lock(q.mutex);
    q.pending = 0;
    // Handing the list out lets the caller run the jobs after the lock is released, so a job may
    // itself call add_main_thread_job; that new job lands in the next batch.
    return std::exchange(q.jobs, {});
}

input_state& env::input() { return impl_->input; }
int2& env::drawable_size() { return impl_->drawable_size; }
int2& env::framebuffer_size() { return impl_->framebuffer_size; }
bool& env::quit_requested() { return impl_->quit_requested; }
bool& env::active() { return impl_->active; }
bool env::quit_done() const { return impl_->quit_done; }

env::present_fn& env::present_cb() { return impl_->present_cb; }
env::draw_fn& env::draw_cb() { return impl_->draw_cb; }
env::env_fn& env::quit_cb() { return impl_->quit_cb; }
env::drop_files_fn& env::drop_files_cb() { return impl_->drop_files_cb; }
env::env_fn& env::deactivate_cb() { return impl_->deactivate_cb; }
env::env_fn& env::activate_cb() { return impl_->activate_cb; }
env::env_fn& env::reset_cb() { return impl_->reset_cb; }
env::env_fn& env::save_cb() { return impl_->save_cb; }
env::env_fn& env::reserved_a_cb() { return impl_->reserved_a_cb; }
env::env_fn& env::pause_cb() { return impl_->pause_cb; }
env::env_fn& env::reserved_b_cb() { return impl_->reserved_b_cb; }

audio::audio_handler& env::audio() { return impl_->audio; }
sdl_inputdevices_state& env::input_devices() { return *impl_->input_devices; }
std::shared_ptr<ns_admob::iadmob_handler> const& env::ad_handler() { return impl_->ad_handler; }
std::shared_ptr<kestel_ios_gamecenter> const& env::gamecenter() { return impl_->gamecenter; }
std::shared_ptr<vibrator_impl> const& env::vibrator() { return impl_->vibrator; }

}  // namespace kestel
