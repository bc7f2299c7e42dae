// Linked into every test program: the headless environment and the sanitizers' defaults.

#include <cstdlib>

namespace {

// Runs before main. Values already in the environment win, so a person can still point a test at
// a real display or another folder.
struct test_environment_t {
    test_environment_t() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("XDG_DATA_HOME", ZUV_TEST_DATA_DIR, 0);
        setenv("ZUV_TEST_OUTPUT", ZUV_TEST_OUTPUT_DIR, 0);
    }
} const g_test_environment;

}  // namespace

extern "C" {

// Read by the sanitizer runtimes at start-up, before any environment set-up could run.
char const* __asan_default_options() { return "detect_leaks=1:strict_string_checks=1"; }
char const* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Third-party code that keeps allocations for the life of the process by design.
char const* __lsan_default_suppressions() {
    return
        // Mesa's llvmpipe driver, its LLVM JIT and the EGL/GLX loaders.
        "leak:libEGL_mesa\n"
        "leak:libGLX_mesa\n"
        "leak:swrast_dri\n"
        "leak:libgallium\n"
        "leak:libLLVM\n"
        // D-Bus, which SDL asks for the desktop's settings.
        "leak:libdbus\n"
        // SDL's video and joystick back ends hold process-lifetime caches.
        "leak:libSDL2\n";
}

}  // extern "C"
