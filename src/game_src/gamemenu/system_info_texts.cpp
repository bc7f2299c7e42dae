/*
 * Formats the figures of the system information page into plain text, one builder for each
 * section. The builders work only on the structures and input passed to them, so the caller has to
 * gather the data first. Their lines end in a newline, which the page counts to choose its text
 * size. Missing values mostly appear as words such as "n/a", so that they cannot be mistaken for a
 * real zero.
 */
#include "game_src/gamemenu/system_info_texts.h"

#include <algorithm>

#include "kestel_src/gamecenter.h"
#include "kestel_src/inputdevices.h"
#include "loc_src/languages.h"
#include "util_src/string_util.h"

namespace game::ns_gamemenu {
namespace {

std::string Dec(std::int64_t v) { return std::to_string(v); }

// Each entry is followed by a space, the last one included: 2048 and -1 give "2kb n/a ". Only an
// empty list prints a single "n/a".
std::string KbList(std::vector<std::int64_t> const& sizes) {
    if (sizes.empty())
        return "n/a";
    std::string out;
    for (std::int64_t const s : sizes)
        out += FormatKilobytes(s) + " ";
    return out;
}

std::string DecList(std::vector<std::int64_t> const& values) {
    if (values.empty())
        return "n/a";
    std::string out;
    for (std::int64_t const v : values)
        out += Dec(v) + " ";
    return out;
}

std::string OrNa(std::string const& s) { return s.empty() ? "n/a" : s; }

std::string Number(float v) { return util::format_number(1, 2, '.', v); }

struct button_t {
    std::string_view label;
    std::uint8_t key;
};

// Appends an X to a label while its key is held and a blank otherwise, so a row keeps its number
// of characters. Only the held phase counts; a key in another phase, such as ended, shows blank.
// The key is used directly as an index into key_phase and has to lie within it.
std::string ButtonRow(kestel::input_state const& input, std::initializer_list<button_t> buttons) {
    std::string out = " ";
    for (button_t const& b : buttons) {
        out += b.label;
        out += input.key_phase[b.key] == kestel::einput_phase::held ? 'X' : ' ';
    }
    return out + "\n";
}

}  // namespace

std::string FormatKilobytes(std::int64_t bytes) {
    // Tested before the division, because -1 / 1024 is 0 in C++ and a missing size would read as
    // "0kb". Other sizes round down: 1536 bytes give "1kb" and 1023 give "0kb".
    if (bytes < 0)
        return "n/a";
    return Dec(bytes / 1024) + "kb";
}

// Sizes go through FormatKilobytes and so show "n/a" when negative, while the loaded and saved
// progresses are printed as they are, a -1 included.
std::string MakeSavedGameInfoText(saved_game_text_info_t const& s) {
    std::string out;
    out.reserve(512);
    out += "Saved game\n";
    // An absent progress is shown as absent, not as the 32-bit wrap of -1.
    out += " Current Progress: " +
           (s.current_progress ? std::to_string(*s.current_progress) : std::string("n/a")) + "\n";
    out += " Loaded Progresses Ram/LocalDisc: " + Dec(s.ram_progress) + " " + Dec(s.disc_progress) + "\n";
    out += " Loaded Progresses Cloud: " + DecList(s.cloud_progresses) + "\n";
    out += " Load Size RAMUncompressed: " + FormatKilobytes(s.ram_size) + "\n";
    // Index 0 is the save itself and 1 and 2 are its backups, in the order in which the page
    // copies the file sizes.
    out += " Load Siz LocalDiscCompressed/LDBackup0/LDBackup1: " + FormatKilobytes(s.disc_sizes[0]) + " " +
           FormatKilobytes(s.disc_sizes[1]) + " " + FormatKilobytes(s.disc_sizes[2]) + "\n";
    out += " Loaded Sizes Cloud Compressed: " + KbList(s.cloud_sizes) + "\n";
    out += " Saved Progresses Local/Cloud: " + Dec(s.saved_local_progress) + " " + Dec(s.saved_cloud_progress) + "\n";
    out += " Save Size Uncompressed/Local/Cloud: " + FormatKilobytes(s.save_sizes[0]) + " " +
           FormatKilobytes(s.save_sizes[1]) + " " + FormatKilobytes(s.save_sizes[2]) + "\n";
    // The install time is not recorded on this platform.
    out += " Minutes Since Install: \n";
    return out;
}

std::string MakeGameCenterInfoText(gamecenter_text_info_t const& g) {
    std::string out = "Apple GameCenter\n";
    out += " User ID/Name: " + OrNa(g.player_id) + " " + OrNa(g.player_name) + "\n";
    // The details are collected without indentation and split into lines at the end, so that one
    // loop can indent them all, including lines that come from inside a message.
    std::string d;
    d += "LoadState/SaveState:  ";
    // The states arrive as integers that GameCenterInfo cast from the service's own values; the
    // casts back have to name the matching enums.
    d += kestel::saved_game_load_state_name(static_cast<kestel::ESavedGameLoadState>(g.load_state));
    d += "/";
    d += kestel::saved_game_save_state_name(static_cast<kestel::ESavedGameSaveState>(g.save_state));
    d += "\n";
    // The two flags are bools and print as 1 or 0.
    d += "signedin/init/num_auth/num_gui: " + Dec(g.signed_in) + "/" + Dec(g.initialised) + "/" + Dec(g.num_auth) +
         "/" + Dec(g.num_gui) + "\n";
    d += "loadedgames total/valid: " + Dec(g.games_found) + "/" +
         Dec(static_cast<std::int64_t>(g.loaded_sizes.size())) + "\n";
    d += "resolve_count: " + Dec(g.resolve_count) + "\n";
    d += "sizes: ";
    for (std::int64_t const s : g.loaded_sizes)
        d += Dec(s) + " ";
    d += "\n";
    if (!g.messages.empty()) {
        d += "Msgs:\n";
        for (auto const& [key, text] : g.messages) {
            // Messages have no length limit of their own here, and a long line would make the page
            // shrink both columns. Wrapping at 50 keeps them narrow; the pieces are rejoined with
            // newlines and then indented by the loop below.
            std::vector<std::string> const lines = util::word_wrap(text, 50, 1);
            std::string joined;
            for (std::size_t i = 0; i < lines.size(); ++i)
                joined += (i ? "\n" : "") + lines[i];
            d += " " + key + ": " + joined + "\n";
        }
    }
    for (std::string const& piece : util::split(d, "\n"))
        out += " " + piece + "\n";
    return out;
}

// The four counts are printed in the order debug, info, warning, error after their sum: 5, 3, 2
// and 1 give "11t 5d 3i 2w 1e". The caller has to pass them in that order.
std::string MakeGeneralInfoText(std::array<std::uint64_t, 4> const& n, std::string_view version,
                                std::string_view build_time) {
    std::string out = "General\n";
    out += " Build Version: " + std::string(version) + "-237\n";
    out += " Build Time: " + std::string(build_time) + "\n";
    std::uint64_t const total = n[0] + n[1] + n[2] + n[3];
    out += " Num Logs: " + std::to_string(total) + "t " + std::to_string(n[0]) + "d " + std::to_string(n[1]) + "i " +
           std::to_string(n[2]) + "w " + std::to_string(n[3]) + "e\n";
    return out;
}

// The network check stores 0 or 1, and the unknown value stands until its first result arrives.
// That value must differ from 0 and 1, or the switch would not compile.
std::string NetworkStatusText(std::int32_t status) {
    switch (status) {
    case 0: return "Offline";
    case 1: return "Online";
    case kNetworkStatusUnknown: return "Loading...";
    default: return "Error " + std::to_string(status);
    }
}

std::string MakeHardwareInfoText(hardware_text_info_t const& h) {
    std::string out = "Hardware\n";
    // A negative count is passed on as -1, since dividing it would give 0 and hide that the figure
    // is missing. Otherwise whole mebibytes are shown, rounded down: 157286400 bytes give 150.
    out += " Allocated Mb: " + Dec(h.resident_bytes < 0 ? -1 : h.resident_bytes / (std::int64_t{1} << 20)) + "\n";
    out += " Network:" + NetworkStatusText(h.network_status) + "\n";
    for (kestel::apple_util::self_ip_t const& ip : h.self_ips)
        out += " IP:" + ip.address + " " + (ip.valid ? "Valid" : "Invalid") + "\n";
    out += " Laptop/TV: 0/0\n";
    // Shows three stages of the language choice side by side: the device's locale, the alias found
    // for it, or "unknown", and the stored preference, or "empty" when there is none.
    std::optional<std::string> const alias = ns_loc::language_alias(h.preferred_language);
    out += " Language iso3/parsed/prefs: " + h.preferred_language + "/" + alias.value_or("unknown") + "/" +
           (h.language_pref.empty() ? std::string("empty") : h.language_pref) + "\n";
    out += " RAM avail/total/threshold/low: 0 0 0 false \n";
    out += " SDL_version:" + Dec(h.sdl_version[0]) + "." + Dec(h.sdl_version[1]) + "." + Dec(h.sdl_version[2]) +
           " SDL_COMPILEDVERSION:" + Dec(h.sdl_compiled_version) + "\n";
    // The revision and the platform name are optional, and an absent one prints as "nullptr"
    // instead of leaving a gap.
    out += " SDL_GetRevision:" + h.sdl_revision.value_or("nullptr") + " SDL_GetPlatform:" +
           h.sdl_platform.value_or("nullptr") + "\n";
    out += " Screensize Native/Canvas: " + Dec(h.native_size.x) + "x" + Dec(h.native_size.y) + " " +
           Dec(h.canvas_size.x) + "x" + Dec(h.canvas_size.y) + "\n";
    // Labels are matched to gl_limits by position, so a limit added or moved in LoadGL needs the
    // same change here and in the loop's count.
    static constexpr std::string_view kGlLabels[8] = {
        " GL_MAX_TEXTURE_SIZE: ",         " GL_MAX_VERTEX_ATTRIBS: ",
        " GL_MAX_TEXTURE_IMAGE_UNITS: ", " GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: ",
        " GL_MAX_ELEMENTS_VERTICES: ",    " GL_MAX_UNIFORM_BLOCK_SIZE: ",
        " GL_MAX_PROGRAM_TEXEL_OFFSET: ", " GL_NUM_PROGRAM_BINARY_FORMATS: ",
    };
    for (std::size_t i = 0; i < 8; ++i)
        out += std::string(kGlLabels[i]) + std::to_string(static_cast<std::uint64_t>(h.gl_limits[i])) + "\n";
    return out;
}

std::string_view DeviceTypeName(std::int32_t type) {
    switch (type) {
    case 0: return "None";
    case 1: return "GameController";
    case 2: return "Joystick";
    default: return "Unknown";
    }
}

std::string_view DeviceStateName(std::int32_t state) {
    static constexpr std::string_view kNames[] = {"None",          "Found",         "OpenSuccess", "OpenFailure",
                                                  "AttachSuccess", "AttachFailure", "Detached"};
    // The range is checked before indexing, so a state outside 0 to 6 gives "Unknown" instead of
    // reading past the table. The positions are also used as bare numbers in the controller list:
    // 3 is a failed opening, 5 a failed attachment and 6 a detached device.
    return state >= 0 && state < 7 ? kNames[state] : "Unknown";
}

// Lists the known devices first and then the live state of the buttons, sticks and triggers. That
// second part comes from the single input state passed in, not from each device, so it appears
// even when the list is empty.
std::string MakeGameControllerListText(std::span<controller_device_text_t const> devices,
                                       kestel::input_state const& input) {
    namespace keys = kestel::keys;
    namespace axis = kestel::axis;
    std::string out;
    out.reserve(512);
    out += "Game Controller\n";
    out += " List (Idx/Type/State/Name/Brand)\n";
    for (controller_device_text_t const& d : devices) {
        out += "  " + Dec(d.index) + "/" + std::string(DeviceTypeName(d.type)) + "/" +
               std::string(DeviceStateName(d.state)) + "/" + d.name + "/" + d.brand + "\n";
        // This line appears for each failed opening even if the error text is empty, unlike the
        // attachment error below.
        if (d.state == 3)
            out += "   OpenError:" + d.open_error + "\n";
        // A device that failed its attachment check or went away says why, when the platform knows.
        if ((d.state == 5 || d.state == 6) && !d.attach_error.empty())
            out += "   AttachError:" + d.attach_error + "\n";
    }
    out += " Connected: " +
           (input.joypad_kind ? kestel::joypad_kind_to_string(*input.joypad_kind) : std::string("n/a")) +
           "\n";
    out += " Buttons \n";
    out += ButtonRow(input, {{" A ", keys::pad_a},
                             {" B ", keys::pad_b},
                             {" X ", keys::pad_x},
                             {" Y ", keys::pad_y},
                             {" L1 ", keys::pad_left_shoulder},
                             {" R1 ", keys::pad_right_shoulder}});
    out += ButtonRow(input, {{" LStick ", keys::pad_left_stick},
                             {" RStick ", keys::pad_right_stick},
                             {" Start ", keys::pad_start},
                             {" Back ", keys::pad_back},
                             {" Guide ", keys::pad_guide}});
    out += " DPad\n";
    out += ButtonRow(input, {{" L ", keys::pad_dpad_left},
                             {" R ", keys::pad_dpad_right},
                             {" U ", keys::pad_dpad_up},
                             {" D ", keys::pad_dpad_down},
                             {" C ", 98}});
    out += " Analog\n";
    // The two axes of a stick are passed together, and the figures printed are those left after
    // the dead zone of 0.2, not the raw readings.
    math::Vec2<float> const l =
        kestel::apply_stick_dead_zone(0.2f, {input.axes[axis::left_x], input.axes[axis::left_y]});
    math::Vec2<float> const r =
        kestel::apply_stick_dead_zone(0.2f, {input.axes[axis::right_x], input.axes[axis::right_y]});
    out += "  Lx " + Number(l.x) + " Ly " + Number(l.y) + " Rx " + Number(r.x) + " Ry " + Number(r.y) + "\n";
    // Triggers are stretched from 0.1..1 to 0..1: a raw 0.55 shows as 0.5, and a reading of 0.1 or
    // less shows as 0.
    out += "  LTrigger " + Number(kestel::remap_clamped(input.axes[axis::left_trigger], 0.1f, 1.0f, 0.0f, 1.0f)) +
           " RTrigger " + Number(kestel::remap_clamped(input.axes[axis::right_trigger], 0.1f, 1.0f, 0.0f, 1.0f)) +
           "\n";
    return out;
}

float SystemInfoTextSize(float height, std::size_t lines, int scale_index) {
    static constexpr float kScales[4] = {1.0f, 1.33f, 1.66f, 2.0f};
    // The 16 extra lines leave room around the text and keep the divisor above zero for an empty
    // page. A height of 1080 with 38 lines gives 1080 / 54 = 20 pixels. The floor of 16 applies
    // before the scale, so long texts on low screens can run past the bottom.
    float const z = std::max(16.0f, height / static_cast<float>(lines + 16));
    // An index outside the table falls back to the base size. With 20 pixels, index 1 gives 26.6
    // and index 3 gives 40.
    return z * (scale_index >= 0 && scale_index < 4 ? kScales[scale_index] : 1.0f);
}

}  // namespace game::ns_gamemenu
