#pragma once
// The display link: calls one registered function once per display refresh on the main thread.
// On the phone the operating system drives it; on Linux the host's `main` does, with vsync pacing.

struct SDL_Window;

namespace app {

using frame_callback_fn = void (*)(void*);

// Registers the frame callback for `window` (interval 1: every refresh).
int set_animation_callback(SDL_Window* window, int interval, frame_callback_fn callback, void* param);

// The host's loop: calls the registered callback until `stop_display_link` was called (the quit
// path does so when it destroys the window). `before_frame(frame_index)` runs ahead of each call.
// Returns the number of frames driven.
template <typename BeforeFrame>
long run_display_link(BeforeFrame&& before_frame);

bool display_link_registered();
bool display_link_running();
void stop_display_link();
void call_display_link_once();

template <typename BeforeFrame>
long run_display_link(BeforeFrame&& before_frame) {
    long frames = 0;
    while (display_link_running()) {
        before_frame(frames);
        call_display_link_once();
        ++frames;
    }
    return frames;
}

}  // namespace app
