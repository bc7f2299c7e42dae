#pragma once
// Small services of the device: its own IPv4 address on the local network (the multiplayer room
// and the information pages), the system's preferred languages, opening a web link, and a haptic
// tap whose strength follows a duration. The env owns the vibrator's state and builds it with the other services.
//
// get_self_ips, preferred_locales and open_url keep no state and run on their callers' threads; vibrate may be called
// from any thread and fires on the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestel {

class env;

// The vibrator's state, shared by the env and every tap job in flight. The tap is a rumble of the
// frame's selected game controller; without one there is nothing to feel, but the tap still counts.
struct vibrator_impl {
    std::atomic<std::uint64_t> impacts{0};  // taps fired on the main thread
};
std::shared_ptr<vibrator_impl> make_vibrator();

namespace apple_util {

struct self_ip_t {
    bool valid = false;
    std::string address;  // IPv4, dotted decimal
};

// Not empty, exactly three dots, and neither "127.0.0.1" nor "127.0.0.0".
bool is_valid_self_ip(std::string_view address);

// The IPv4 addresses of one network interface: the one named by the environment variable
// ZUV_NET_INTERFACE, else the first interface that is up, is not the loopback and has an IPv4
// address. Valid addresses first, each group in the system's order; one info line per address.
// Empty when the interfaces cannot be listed or the interface has no IPv4 address. Sends nothing.
std::vector<self_ip_t> get_self_ips();

// The system's preferred languages, most preferred first, as tags: the language code, with "-" and
// the region when the system names one ("sv", "en-US"), the form the phone's own list uses. On
// Linux SDL builds the list from the locale variables (LANG, LANGUAGE, ...) at each call; empty
// when they name no language.
std::vector<std::string> preferred_locales();

// True for "http://" and "https://" links (scheme in any case) with something after the "//".
bool is_web_url(std::string_view url);
// Hands a web link to the desktop's browser (SDL_OpenURL; no shell). Any other link is refused with
// a warning: the desktop would also open "file:" paths and run the handlers of custom schemes.
void open_url(std::string_view url);

// The windowing layer's version as linked (major, minor, patch), the version number it was compiled
// against (SDL_COMPILEDVERSION), its revision and platform texts (none when it gives none).
struct windowing_version_t {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    std::int32_t compiled = 0;
    std::optional<std::string> revision;
    std::optional<std::string> platform;
};
windowing_version_t windowing_version();

// The process's resident memory in bytes, from the kernel's statistics of the process; -1 when they
// cannot be read.
std::int64_t resident_memory_bytes();

enum class eimpact_style : std::int32_t { light = 0, medium = 1, heavy = 2 };
// Below 5 ms light, below 10 ms medium, else heavy.
eimpact_style impact_style_for(int milliseconds);

class vibrator {
public:
    using impl_vibrator = vibrator_impl;

    explicit vibrator(std::shared_ptr<impl_vibrator> impl);

    // Any thread; returns at once. Posts a main-thread job that fires one tap of the style the
    // duration gives; the job holds its own share of the state.
    void vibrate(env& e, int milliseconds) const;

private:
    std::shared_ptr<impl_vibrator> impl_;
};

}  // namespace apple_util
}  // namespace kestel
