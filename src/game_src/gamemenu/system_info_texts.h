#pragma once
// The text blocks of the system information page: the saved game's load and save statistics, the
// game service, the build with the log's counters, the device and the game controllers. Each block
// is complete lines: its title first, the other lines starting with a blank, each ending in "\n";
// "n/a" stands for an absent value; numbers are plain decimals. The labels are fixed English texts
// of a diagnostic page and are not translated.
//
// The builders format plain records, so a test hands in exactly the values it means; the page
// gathers the records from the live game each frame (page_system_info.cpp).
//
//   std::string const text = game::ns_gamemenu::MakeHardwareInfoText(hardware);

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestel_src/device_utils.h"
#include "kestel_src/input_state.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

// "n/a" for a negative size, else whole kilobytes (bytes / 1024, rounded down) and "kb".
std::string FormatKilobytes(std::int64_t bytes);

// Sizes in bytes, -1 where unknown; progresses -1 where unknown.
struct saved_game_text_info_t {
    std::optional<std::uint64_t> current_progress;  // none while the saved game holds no progress
    std::int64_t ram_progress = -1;                 // the candidates of the last load
    std::int64_t disc_progress = -1;
    std::vector<std::int64_t> cloud_progresses;
    std::int64_t ram_size = -1;
    std::array<std::int64_t, 3> disc_sizes{-1, -1, -1};  // the local file and its two backups
    std::vector<std::int64_t> cloud_sizes;
    std::int64_t saved_local_progress = -1;
    std::int64_t saved_cloud_progress = -1;
    std::array<std::int64_t, 3> save_sizes{-1, -1, -1};  // uncompressed, local, cloud
};
std::string MakeSavedGameInfoText(saved_game_text_info_t const& info);

struct gamecenter_text_info_t {
    std::string player_id;
    std::string player_name;
    std::int32_t load_state = 0;  // kestel::ESavedGameLoadState
    std::int32_t save_state = 0;  // kestel::ESavedGameSaveState
    bool signed_in = false;
    bool initialised = false;
    std::int32_t num_auth = 0;
    std::int32_t num_gui = 0;
    std::int64_t games_found = 0;
    std::vector<std::int64_t> loaded_sizes;  // bytes of each saved game loaded
    std::int64_t resolve_count = 0;
    std::map<std::string, std::string> messages;
};
std::string MakeGameCenterInfoText(gamecenter_text_info_t const& info);

// `log_counts`: the log's lines of the levels debug, info, warning, error.
std::string MakeGeneralInfoText(std::array<std::uint64_t, 4> const& log_counts, std::string_view version,
                                std::string_view build_time);

// The network status: 1 online, 0 offline, the start value before the first check.
inline constexpr std::int32_t kNetworkStatusUnknown = -333;
std::string NetworkStatusText(std::int32_t status);

struct hardware_text_info_t {
    std::int64_t resident_bytes = -1;  // the process's resident memory; -1 when it cannot be read
    std::int32_t network_status = kNetworkStatusUnknown;
    std::vector<kestel::apple_util::self_ip_t> self_ips;
    std::string preferred_language;  // the system's first preferred language tag, as it gives it
    std::string language_pref;       // the "language" preference
    std::array<std::int32_t, 3> sdl_version{};  // linked: major, minor, patch
    std::int32_t sdl_compiled_version = 0;
    std::optional<std::string> sdl_revision;  // none when the library gives none
    std::optional<std::string> sdl_platform;
    math::Vec2<std::int32_t> native_size;
    math::Vec2<std::int32_t> canvas_size;
    std::array<std::int64_t, 8> gl_limits{};  // in the order of the eight GL lines
};
std::string MakeHardwareInfoText(hardware_text_info_t const& info);

// One device of the controller list as the platform keeps it.
struct controller_device_text_t {
    std::int32_t index = 0;
    std::int32_t type = 0;   // kestel::einputdevice_api
    std::int32_t state = 0;  // kestel::einputdevice_state
    std::string name;
    std::string brand;
    std::string open_error;
    std::string attach_error;
};
std::string_view DeviceTypeName(std::int32_t type);
std::string_view DeviceStateName(std::int32_t state);
// `input` is the page's copy of the input of its last shown frame.
std::string MakeGameControllerListText(std::span<controller_device_text_t const> devices,
                                       kestel::input_state const& input);

// The text size, pixels, for columns of `lines` lines on a screen `height` pixels high and the tap
// scale index: height / (lines + 16), at least 16, times 1, 1.33, 1.66 or 2.
float SystemInfoTextSize(float height, std::size_t lines, int scale_index);

}  // namespace game::ns_gamemenu
