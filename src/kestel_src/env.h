#pragma once
// `kestel::env` is the one object through which the game and the platform layer meet: it owns the
// platform services, holds the live input state that the frame callback fills, carries the game's
// callbacks in twelve fixed slots, and offers three thread-safe channels (main-thread jobs, error
// messages, informative key-value texts). One per process: built by the application entry,
// destroyed by the quit path of the frame callback.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kestel_src/basic_types.h"
#include "kestel_src/synchronized_value.h"

namespace kestel {

struct input_state;
class sdl_inputdevices_state;
namespace audio {
class audio_handler;
}
namespace ns_admob {
class iadmob_handler;
}
class kestel_ios_gamecenter;
struct vibrator_impl;

// The argument of the draw callback: what the event pump saw of the foreground lifecycle this frame.
enum class edraw_info : std::uint8_t {
    will_enter_foreground = 0,  // "Will enter foreground..." arrived and "Did enter foreground." did not
    did_enter_foreground = 1,   // "Did enter foreground." arrived
    normal = 2,
};

class env {
public:
    using present_fn = std::function<bool(env&)>;
    using draw_fn = std::function<void(env&, edraw_info)>;
    using env_fn = std::function<void(env&)>;
    using drop_files_fn = std::function<void(std::vector<std::string> const&)>;
    using job_fn = std::function<void(env&)>;

    struct impl_env;

    env();
    ~env();
    env(env const&) = delete;
    env& operator=(env const&) = delete;

    // The singleton, without any check: valid between the entry's construction and the quit path.
    static env& the();
    static bool exists();
    // Builds the singleton when it does not exist yet; returns it either way.
    static env& create_if_missing();
    // Destroys the singleton (the quit path) and clears the pointer.
    static void destroy();

    // Runs the quit callback at most once per process; nothing escapes.
    void on_quit();

    void error_msgs_add(std::string&& message);
    std::vector<std::string> get_error_msgs() const;
    std::uint64_t error_msgs_changes() const;

    void set_info(std::string_view key, std::string_view value);
    void set_info_int(std::string_view key, int value);
    std::map<std::string, std::string> get_info() const;

    void set_present_callback(present_fn fn);
    // Any thread. The job runs on the main thread at the start of the next frame that draws.
    void add_main_thread_job(job_fn job);
    // Main thread: takes every queued job (the list is left empty). Cheap when nothing is queued.
    std::vector<job_fn> take_main_thread_jobs();

    impl_env& impl() { return *impl_; }
    impl_env const& impl() const { return *impl_; }

    // Member access for the platform layer and the game (main thread unless noted).
    input_state& input();
    int2& drawable_size();
    int2& framebuffer_size();
    bool& quit_requested();
    bool& active();
    bool quit_done() const;

    present_fn& present_cb();
    draw_fn& draw_cb();
    env_fn& quit_cb();
    drop_files_fn& drop_files_cb();
    env_fn& deactivate_cb();
    env_fn& activate_cb();
    env_fn& reset_cb();
    env_fn& save_cb();
    env_fn& reserved_a_cb();
    env_fn& pause_cb();
    env_fn& reserved_b_cb();

    audio::audio_handler& audio();
    sdl_inputdevices_state& input_devices();
    std::shared_ptr<ns_admob::iadmob_handler> const& ad_handler();
    std::shared_ptr<kestel_ios_gamecenter> const& gamecenter();
    std::shared_ptr<vibrator_impl> const& vibrator();

private:
    std::unique_ptr<impl_env> impl_;
};

}  // namespace kestel
