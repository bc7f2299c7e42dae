/*
 * Keeps one process-wide registration of a callback with its argument, plus a stop flag. The host
 * loop asks whether it is running and calls it once per frame until the flag is set.
 */
#include "application_src/display_link.h"

namespace app {
namespace {

struct display_link_t {
    frame_callback_fn callback = nullptr;
    void* param = nullptr;
    bool stopped = false;
};

display_link_t& link() {
    static display_link_t instance;
    return instance;
}

}  // namespace

int set_animation_callback(SDL_Window* window, int interval, frame_callback_fn callback, void* param) {
    (void)window;
    (void)interval;  // every refresh; pacing comes from the buffer swap's vsync
    // Replacing the whole record clears an earlier stop, so registering again restarts the link.
    link() = {.callback = callback, .param = param, .stopped = false};
    return 0;
}

bool display_link_registered() { return link().callback != nullptr; }
bool display_link_running() { return link().callback != nullptr && !link().stopped; }
void stop_display_link() { link().stopped = true; }

void call_display_link_once() {
    auto& l = link();
    if (l.callback && !l.stopped) l.callback(l.param);
}

}  // namespace app
