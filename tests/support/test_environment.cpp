// Linked into every test program: the headless environment and the sanitizers' defaults.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Runs before main. Values already in the environment win, so a person can still point a test at
// a real display or another folder.
//
// Each test process gets a preference folder of its own, made empty and removed at exit: ctest runs
// the cases side by side, and a case that read a shared folder saw whatever its neighbours had
// written last (another mountain to start on, a first or a tenth session). A case that needs a
// returning player or a shader blob writes them itself.
struct test_environment_t {
    test_environment_t() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ZUV_TEST_OUTPUT", ZUV_TEST_OUTPUT_DIR, 0);
        if (std::getenv("XDG_DATA_HOME") == nullptr) {
            own_data_home = std::filesystem::path(ZUV_TEST_DATA_DIR) / ("p" + std::to_string(getpid()));
            std::error_code ignored;
            std::filesystem::remove_all(own_data_home, ignored);
            std::filesystem::create_directories(own_data_home, ignored);
            setenv("XDG_DATA_HOME", own_data_home.c_str(), 1);
        }
    }
    ~test_environment_t() {
        if (!own_data_home.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(own_data_home, ignored);
        }
    }
    std::filesystem::path own_data_home;
} g_test_environment;

}  // namespace

extern "C" {

// Read by the sanitizer runtimes at start-up, before any environment set-up could run.
// intercept_tls_get_addr=0: this runtime's __tls_get_addr hook takes a dynamic TLS block that happens
// to start 16 bytes into a page for a glibc header older than 2.25 and reads the words before it as a
// range; the leak checker's tracer then faults at exit ("Tracer caught signal 11"), now and then, in
// any process with Mesa's driver loaded.
char const* __asan_default_options() {
    return "detect_leaks=1:strict_string_checks=1:intercept_tls_get_addr=0";
}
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
