#pragma once
// The application entry and the per-frame callback it registers with the display link.

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace kestel {
class env;
}

namespace game {
class Globals;
}

namespace app {

enum class EAppleFrameAlive : std::uint64_t {
    Filling = 0x5a55'4649'4c4c'494eULL,  // "ZUFILLIN": the record is being built
    Alive = 0x5a55'5645'4c4c'4121ULL,    // "ZUVELLA!": complete; the frame callback accepts it
};

// What the frame callback receives; allocated once by the entry and never freed.
struct apple_frame_t {
    EAppleFrameAlive is_alive_ = EAppleFrameAlive::Filling;
    SDL_Window* window = nullptr;
    game::Globals* globals = nullptr;
    kestel::env* env = nullptr;
};

// Builds the env, lets the game fill its callbacks, opens the window with its GL context, activates
// and registers `ShowFrameIOS` with the display link. 0 on success, 1 when the windowing layer
// could not be initialised or the window or context not created. The arguments are not read.
int sdl_zuv_main(std::vector<std::string> const& args);

// One frame of the whole system: events, lifecycle, input, main-thread jobs, the game's draw, and
// the quit path when the application ends. Main thread, once per display refresh.
void ShowFrameIOS(void* data_ptr);

}  // namespace app
