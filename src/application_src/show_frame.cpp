/*
 * Runs one frame of the application: it drains SDL's event queue, brings input devices up to date,
 * builds the new input state, and then runs queued main-thread jobs and the draw callback.
 * Lifecycle events act on the environment while the queue is being drained, whereas touches and
 * device changes are gathered in a frame_events_t and used afterwards. The environment's active
 * flag links the parts: Activate and Deactivate change it, and drawing depends on it. A quit event
 * or request sends the frame down the teardown path instead, after which the environment no longer
 * exists.
 */
#include <SDL.h>

#include <boost/container/small_vector.hpp>

#include "application_src/display_link.h"
#include "application_src/entry.h"
#include "game_src/globals.h"
#include "game_src/die_or_ski.h"
#include "kestel_src/env.h"
#include "kestel_src/host_options.h"
#include "kestel_src/input_state.h"
#include "kestel_src/inputdevices.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace app {
namespace {

using game::Globals;

struct frame_events_t {
    boost::container::small_vector<kestel::finger_event_t, 8> fingers;
    bool device_changed = false;  // a joystick or controller was added, removed or remapped
    bool terminated = false;
    bool will_foreground = false;
    bool did_foreground = false;
};

// The early return makes the callback run once per transition, although both background events end
// up here. The flag is cleared first, so the callback already sees an inactive environment and a
// nested call returns at once.
void Deactivate(kestel::env& env) {
    if (!env.active()) return;
    env.active() = false;
    if (env.deactivate_cb()) env.deactivate_cb()(env);
}

void Activate(kestel::env& env) {
    if (env.active()) return;
    env.active() = true;
    if (env.activate_cb()) env.activate_cb()(env);
}

kestel::finger_event_t ToFingerEvent(SDL_TouchFingerEvent const& e) {
    // Motion is the default because PumpEvents passes in finger down, up and motion events and
    // nothing else.
    kestel::finger_event_kind kind = kestel::finger_event_kind::motion;
    if (e.type == SDL_FINGERDOWN) kind = kestel::finger_event_kind::down;
    if (e.type == SDL_FINGERUP) kind = kestel::finger_event_kind::up;
    return {.kind = kind, .x = e.x, .y = e.y, .finger_id = e.fingerId, .timestamp_ms = e.timestamp};
}

void OnWillEnterBackground(kestel::env& env) {
    LOG_I << "Will enter background...";
    Deactivate(env);
}
void OnDidEnterBackground(kestel::env& env) {
    LOG_I << "Did enter background.";
    Deactivate(env);
}
void OnWillEnterForeground(frame_events_t& frame) {
    // Only the flag is set here; the environment stays inactive until the "did enter" event calls
    // Activate.
    LOG_I << "Will enter foreground...";
    frame.will_foreground = true;
}
void OnDidEnterForeground(kestel::env& env, frame_events_t& frame) {
    LOG_I << "Did enter foreground.";
    frame.did_foreground = true;
    Activate(env);
}

// Drains the windowing layer's queue, handling lifecycle events at once and collecting the rest.
frame_events_t PumpEvents(kestel::env& env) {
    frame_events_t frame;
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                LOG_I << "Terminating...";
                // The deactivate callback runs before on_quit, as on any other way out of the
                // active state. The loop then goes on emptying the queue.
                Deactivate(env);
                env.on_quit();
                frame.terminated = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND: OnWillEnterBackground(env); break;
            case SDL_APP_DIDENTERBACKGROUND: OnDidEnterBackground(env); break;
            case SDL_APP_WILLENTERFOREGROUND: OnWillEnterForeground(frame); break;
            case SDL_APP_DIDENTERFOREGROUND: OnDidEnterForeground(env, frame); break;
            case SDL_WINDOWEVENT:
                // A desktop window has no application lifecycle of its own: minimising it is going to
                // the background, restoring it is coming back.
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    OnWillEnterBackground(env);
                    OnDidEnterBackground(env);
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED && !env.active()) {
                    // SDL also reports a restore when a maximised window returns to normal size.
                    // The check for an inactive environment keeps that from being announced as a
                    // return from the background.
                    OnWillEnterForeground(frame);
                    OnDidEnterForeground(env, frame);
                }
                break;
            case SDL_JOYDEVICEADDED:
            case SDL_JOYDEVICEREMOVED:
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            // One flag covers a burst of events, so several changes in a frame cost a single
            // update_devices call.
            case SDL_CONTROLLERDEVICEREMAPPED: frame.device_changed = true; break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: frame.fingers.push_back(ToFingerEvent(e.tfinger)); break;
            case SDL_DROPFILE: {
                // SDL 2 hands ownership of the path to the application, so it is copied before
                // being freed. A null path becomes an empty string.
                std::vector<std::string> const files{std::string(e.drop.file ? e.drop.file : "")};
                SDL_free(e.drop.file);
                if (env.drop_files_cb()) env.drop_files_cb()(files);
                break;
            }
            default: break;
        }
    }
    return frame;
}

// The worker may be running: the preference is the frame driver's copy from its last wait, never the
// preferences themselves.
kestel::sdl_inputdevice_info_t const* SelectController(kestel::env& env) {
    Globals& globals = Globals::Instance();
    std::string_view const preferred =
        globals.IsInitialized() ? std::string_view(globals.Impl().die_or_ski_->PreferredController())
                                : std::string_view();
    return kestel::select_controller(env.input_devices().devices, preferred);
}

kestel::edraw_info DrawInfo(frame_events_t const& frame) {
    // A restored desktop window sets both flags in the same frame; the later stage wins.
    if (frame.did_foreground) return kestel::edraw_info::did_enter_foreground;
    if (frame.will_foreground) return kestel::edraw_info::will_enter_foreground;
    return kestel::edraw_info::normal;
}

// Main-thread jobs, then the game's draw. What escapes either is recorded, never rethrown.
void RunJobsAndDraw(kestel::env& env, kestel::edraw_info info) {
    try {
        // Jobs run even while the environment is inactive. One that throws ends the batch,
        // skipping the jobs after it and this frame's draw.
        for (auto& job : env.take_main_thread_jobs()) job(env);
        if (env.active()) env.draw_cb()(env, info);
    } catch (std::exception const& e) {
        env.error_msgs_add(e.what());
    } catch (...) {
        env.error_msgs_add("Unknown exception in env::on_draw");
    }
}

void QuitPath(apple_frame_t& frame) {
    // Saving comes before the teardown below, and SDL_Quit after the window is destroyed, since
    // destroying it needs SDL's video subsystem.
    Globals::Instance().SaveOnTheWayOut();
    LOG_I << "kestel::env::the().on_quit()...";
    if (kestel::env::exists()) kestel::env::the().on_quit();
    kestel::env::destroy();
    frame.env = nullptr;
    LOG_I << "SDL_DestroyWindow(sdl_window)...";
    SDL_DestroyWindow(frame.window);
    frame.window = nullptr;
    stop_display_link();
    LOG_I << "SDL_Quit()...";
    SDL_Quit();
    LOG_I << "..quited";
}

}  // namespace

void ShowFrameIOS(void* data_ptr) {
    KESTEL_ASSERT(data_ptr != nullptr);
    auto* apple_frame = static_cast<apple_frame_t*>(data_ptr);
    KESTEL_ASSERT(apple_frame->is_alive_ == EAppleFrameAlive::Alive);
    // The pointer is dereferenced unchecked, and QuitPath sets it to null, so this function must
    // not run again after a quit.
    kestel::env& env = *apple_frame->env;
    kestel::advance_frame_time();

    frame_events_t const frame = PumpEvents(env);
    if (frame.terminated || env.quit_requested()) {
        QuitPath(*apple_frame);
        // QuitPath has destroyed the object behind env, so nothing below may run.
        return;
    }

    auto& devices = env.input_devices();
    // The device list is refreshed before SelectController picks from it.
    if (frame.device_changed) devices.update_devices();
    devices.check_attachment();

    // The new state is derived from the previous one and replaces it; the finger span points into
    // frame, which outlives the call.
    env.input() = kestel::next_input_state(env.input(), {frame.fingers.data(), frame.fingers.size()},
                                           SelectController(env), env.drawable_size(),
                                           kestel::frame_time_ns());

    if (env.draw_cb() && !env.quit_done()) RunJobsAndDraw(env, DrawInfo(frame));
}

}  // namespace app
