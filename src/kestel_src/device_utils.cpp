/*
 * Answers questions about the device (local IPv4 addresses, preferred languages, windowing
 * version, resident memory) and acts on it by opening web links and firing rumble taps. The
 * queries read the system afresh at each call and return copies, so callers have nothing to free.
 * Address lookup runs in two stages: the system's list is first turned into plain records, then a
 * selection step that makes no system calls picks from them. A tap goes from a duration to a style
 * to motor strengths, and the last two steps run in a main-thread job.
 */
#include "kestel_src/device_utils.h"

#include <SDL.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "kestel_src/detail/self_ips.h"
#include "kestel_src/env.h"
#include "kestel_src/input_state.h"
#include "util_src/log.h"

namespace kestel {

std::shared_ptr<vibrator_impl> make_vibrator() { return std::make_shared<vibrator_impl>(); }

namespace apple_util {

bool is_valid_self_ip(std::string_view address) {
    return !address.empty() && std::count(address.begin(), address.end(), '.') == 3 && address != "127.0.0.1" &&
           address != "127.0.0.0";
}

namespace detail {

std::vector<interface_address_t> list_ipv4_addresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    // Freed on every way out, including an exception while copying.
    struct guard_t {
        ifaddrs*& list;
        ~guard_t() {
            ::freeifaddrs(list);
            list = nullptr;
        }
    } const guard{list};

    std::vector<interface_address_t> out;
    for (ifaddrs const* it = list; it; it = it->ifa_next) {
        // An interface may carry no address at all, so the null test has to come before the family
        // is read. Only after the AF_INET match is the cast to sockaddr_in below valid.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_name) continue;
        char text[INET_ADDRSTRLEN] = {};
        auto const* in = reinterpret_cast<sockaddr_in const*>(it->ifa_addr);
        if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        out.push_back({.interface = it->ifa_name,
                       .address = text,
                       .up = (it->ifa_flags & IFF_UP) != 0,
                       .loopback = (it->ifa_flags & IFF_LOOPBACK) != 0});
    }
    return out;
}

std::vector<self_ip_t> select_self_ips(std::vector<interface_address_t> const& listed, std::string_view interface_name) {
    std::string chosen(interface_name);
    if (chosen.empty()) {
        auto const first = std::find_if(listed.begin(), listed.end(), [](auto const& a) { return a.up && !a.loopback; });
        if (first == listed.end()) return {};
        chosen = first->interface;
    }
    std::vector<self_ip_t> ips;
    for (auto const& a : listed) {
        if (a.interface == chosen) ips.push_back({.valid = is_valid_self_ip(a.address), .address = a.address});
    }
    for (std::size_t i = 0; i < ips.size(); ++i)
        LOG_I << "ip_address" << i + 1 << "/" << ips.size() << ":" << ips[i].address;
    // Runs after the logging, so the logged numbers follow the system's order and can differ from
    // the returned order.
    std::stable_partition(ips.begin(), ips.end(), [](self_ip_t const& ip) { return ip.valid; });
    return ips;
}

}  // namespace detail

std::vector<self_ip_t> get_self_ips() {
    char const* const setting = std::getenv("ZUV_NET_INTERFACE");
    // An unset variable becomes the empty name, which asks for the automatic choice; a variable
    // set to nothing acts the same.
    return detail::select_self_ips(detail::list_ipv4_addresses(), setting ? setting : "");
}

bool is_web_url(std::string_view url) {
    auto const has_scheme = [&](std::string_view scheme) {
        if (url.size() <= scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) return false;
        }
        return true;
    };
    return has_scheme("http://") || has_scheme("https://");
}

std::vector<std::string> preferred_locales() {
    // Needs no SDL_Init: the list is built from the environment at each call.
    SDL_Locale* const locales = SDL_GetPreferredLocales();
    if (locales == nullptr)
        return {};
    std::vector<std::string> tags;
    // The array ends at the entry whose language is null. Its strings are copied into the tags
    // before the single SDL_free releases them.
    for (SDL_Locale const* l = locales; l->language != nullptr; ++l) {
        std::string tag = l->language;
        if (l->country != nullptr && l->country[0] != '\0')
            tag += std::string("-") + l->country;
        tags.push_back(std::move(tag));
    }
    SDL_free(locales);
    return tags;
}

void open_url(std::string_view url) {
    if (!is_web_url(url)) {
        LOG_W << "open_url refused: not an http or https link";
        return;
    }
    // A string_view need not end in a null character, which SDL_OpenURL relies on, hence the copy.
    std::string const text(url);
    if (SDL_OpenURL(text.c_str()) != 0) LOG_W << "open_url failed:" << SDL_GetError();
}

windowing_version_t windowing_version() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    // Building a std::string from a null pointer is undefined, so a null text becomes an empty
    // optional.
    auto const text = [](char const* s) { return s ? std::optional<std::string>(s) : std::nullopt; };
    return {.major = linked.major,
            .minor = linked.minor,
            .patch = linked.patch,
            .compiled = SDL_COMPILEDVERSION,
            .revision = text(SDL_GetRevision()),
            .platform = text(SDL_GetPlatform())};
}

std::int64_t resident_memory_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t total = 0;
    std::int64_t resident = 0;  // pages
    if (!(statm >> total >> resident))
        return -1;
    // The kernel counts in pages: 2500 resident pages of 4096 bytes give 10240000.
    long const page = sysconf(_SC_PAGESIZE);
    return page > 0 ? resident * page : -1;
}

// The bounds are exclusive: 4 is light, 5 and 9 are medium, 10 is heavy. Zero and negative
// durations are light.
eimpact_style impact_style_for(int milliseconds) {
    if (milliseconds < 5) return eimpact_style::light;
    if (milliseconds < 10) return eimpact_style::medium;
    return eimpact_style::heavy;
}

namespace {

// A short rumble stands in for the phone's impact feedback: motor strengths (0..65535) and length.
struct rumble_t {
    Uint16 low = 0;
    Uint16 high = 0;
    Uint32 milliseconds = 0;
};

rumble_t rumble_for(eimpact_style style) {
    switch (style) {
        case eimpact_style::light: return {.low = 0x2000, .high = 0x4000, .milliseconds = 30};
        case eimpact_style::medium: return {.low = 0x5000, .high = 0x8000, .milliseconds = 40};
        case eimpact_style::heavy: break;
    }
    return {.low = 0xA000, .high = 0xFFFF, .milliseconds = 60};
}

}  // namespace

vibrator::vibrator(std::shared_ptr<impl_vibrator> impl) : impl_(std::move(impl)) {}

void vibrator::vibrate(env& e, int milliseconds) const {
    // The job captures its own share of the state and not the vibrator, which may be gone by the
    // time it runs.
    e.add_main_thread_job([state = impl_, milliseconds](env& on_main) {
        rumble_t const r = rumble_for(impact_style_for(milliseconds));
        // The live input's controller is the one the frame callback selected this frame.
        if (SDL_GameController* const controller = on_main.input().gamecontroller)
            SDL_GameControllerRumble(controller, r.low, r.high, r.milliseconds);
        if (state) ++state->impacts;
    });
}

}  // namespace apple_util
}  // namespace kestel
