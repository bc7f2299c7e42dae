#include "application_src/entry.h"

#include <SDL.h>

#include "application_src/build_stamp.h"
#include "application_src/display_link.h"
#include "game_src/globals.h"
#include "game_src/loading/load_ahead.h"
#include "game_src/loading/load_game.h"
#include "gl_src/gl_screen.h"
#include "kestel_src/env.h"
#include "kestel_src/host_options.h"
#include "kestel_src/inputdevices.h"
#include "misc_src/live_file.h"
#include "util_src/ahead_task.h"
#include "util_src/log.h"

namespace app {
namespace {

using game::BuildAheadOfWindow;
using game::DropLoadingAhead;
using game::Globals;
using game::SetupZUVKestelGame;
using game::StartLoadingAhead;

constexpr char const* k_window_title = "Zuvella";
constexpr int k_window_want_w = 1024;
constexpr int k_window_want_h = 2048;
constexpr Uint32 k_window_flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS |
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_ALLOW_HIGHDPI;
static_assert(k_window_flags == 0x30B3);

void SetHints() {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_STEAM, "1");
    SDL_SetHint(SDL_HINT_IOS_HIDE_HOME_INDICATOR, "1");
    SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
    SDL_SetHint(SDL_HINT_APPLE_TV_CONTROLLER_UI_EVENTS, "0");
    SDL_SetHint(SDL_HINT_APPLE_TV_REMOTE_ALLOW_ROTATION, "0");
    SDL_SetHint(SDL_HINT_TV_REMOTE_AS_JOYSTICK, "0");
    SDL_SetHint(SDL_HINT_AUDIO_CATEGORY, "ambient");
}

bool InitSubsystems() {
    for (Uint32 flag : {SDL_INIT_VIDEO, SDL_INIT_AUDIO, SDL_INIT_EVENTS, SDL_INIT_GAMECONTROLLER}) {
        if (SDL_InitSubSystem(flag) != 0) {
            LOG_E << "SDL_Init Error: " << SDL_GetError();
            return false;
        }
    }
    return true;
}

void SetGLAttributes(int depth_bits) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_bits);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RETAINED_BACKING, 0);
}

SDL_Window* CreateWindow() {
    auto const& override_size = kestel::host_options().window_size;
    if (override_size) {
        // Desktop and headless runs: a plain window of the asked size instead of the full screen.
        Uint32 const flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        return SDL_CreateWindow(k_window_title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, override_size->x,
                                override_size->y, flags);
    }
    return SDL_CreateWindow(k_window_title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, k_window_want_w,
                            k_window_want_h, k_window_flags);
}

// A 32-bit depth buffer where the driver offers one, else 24 bits.
SDL_GLContext CreateContext(SDL_Window* window) {
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) return context;
    LOG_W << "32-bit depth buffer refused, trying 24 bits:" << SDL_GetError();
    SetGLAttributes(24);
    return SDL_GL_CreateContext(window);
}

// A start that fails before the game runs: the work begun ahead is waited for before the program ends.
int FailedStart() {
    DropLoadingAhead();
    return 1;
}

// "[w, h]"
std::string SizeText(int w, int h) { return "[" + std::to_string(w) + ", " + std::to_string(h) + "]"; }

}  // namespace

int sdl_zuv_main(std::vector<std::string> const& args) {
    (void)args;  // the command line never reaches the game
    kestel::env& env = kestel::env::create_if_missing();
    misc::live_file::load_at_startup();
    env.set_info("Build#", build_stamp());
    SetupZUVKestelGame(env);
    // The loading's reading and decoding overlaps bringing up the window and the renderer.
    StartLoadingAhead();
    SetHints();
    if (!InitSubsystems()) return FailedStart();
    env.input_devices().update_devices();

    // The game's globals and random tables need neither the window nor GL: they are built on a thread
    // of their own while this thread waits for the graphics driver to load, the longest wait before
    // the first frame.
    util::ahead_task globals_ahead(&BuildAheadOfWindow);
    SetGLAttributes(32);
    SDL_Window* window = CreateWindow();
    if (!window) {
        LOG_E << "sdl_window was nullptr: " << SDL_GetError();
        return FailedStart();
    }
    SDL_GLContext context = CreateContext(window);
    if (!context) {
        LOG_E << "gl_context was nullptr: " << SDL_GetError();
        return FailedStart();
    }
    SDL_GL_SetSwapInterval(1);
    // The window's own framebuffer: 0 under SDL and EGL, but asked, never assumed.
    gl::AdoptScreen();
    SDL_GL_SwapWindow(window);

    kestel::int2 window_size;
    kestel::int2 drawable;
    SDL_GetWindowSize(window, &window_size.x, &window_size.y);
    SDL_GL_GetDrawableSize(window, &drawable.x, &drawable.y);
    env.drawable_size() = drawable;
    env.framebuffer_size() = drawable;
    LOG_I << "screensize_want" << SizeText(k_window_want_w, k_window_want_h);
    LOG_I << "drawable_size_have" << SizeText(drawable.x, drawable.y);
    LOG_I << "window_size_have" << SizeText(window_size.x, window_size.y);

    env.set_present_callback([window](kestel::env&) {
        SDL_GL_SwapWindow(window);
        return true;
    });

    if (!env.active()) {
        env.active() = true;
        if (env.activate_cb()) env.activate_cb()(env);
    }

    globals_ahead.join();
    auto* frame = new apple_frame_t{};
    frame->globals = &Globals::Instance();
    frame->env = &env;
    frame->window = window;
    frame->is_alive_ = EAppleFrameAlive::Alive;

    set_animation_callback(window, 1, &ShowFrameIOS, frame);
    return 0;
}

}  // namespace app
