// The text blocks of the system information page, each from a record of exactly the values a case
// means.

#include "game_src/gamemenu/system_info_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util_src/string_util.h"

namespace {

namespace gm = game::ns_gamemenu;

// The line of `text` that starts with `label`; "" when none does.
std::string Line(std::string const& text, std::string_view label) {
    // Returns the first match, so a label has to be long enough to tell its line from earlier ones
    // that start alike.
    for (std::string const& l : util::split(text, "\n"))
        if (l.starts_with(label))
            return l;
    return {};
}

TEST(SystemInfoTexts, FormatsKilobytes) {
    struct case_t {
        std::int64_t bytes;
        char const* text;
    };
    // Sizes are divided by 1024 and rounded down, so 2047 still gives 1kb, and a negative size
    // means unknown. The last case is 5 * 2^40 / 1024 = 5368709120, a result too large for 32
    // bits.
    case_t const cases[] = {{-1, "n/a"}, {0, "0kb"}, {1023, "0kb"}, {1536, "1kb"}, {2047, "1kb"},
                            {std::int64_t{5} << 40, "5368709120kb"}};
    for (case_t const& c : cases)
        EXPECT_EQ(gm::FormatKilobytes(c.bytes), c.text) << c.bytes;
}

TEST(SystemInfoTexts, SavedGameBlock) {
    gm::saved_game_text_info_t empty;
    gm::saved_game_text_info_t full;
    // Larger than 2^32 - 1 = 4294967295, so it would come out changed if the value passed through
    // a 32-bit type.
    full.current_progress = std::uint64_t{5'000'000'000};
    full.ram_progress = 12;
    full.disc_progress = -1;
    full.cloud_progresses = {40, 41};
    full.disc_sizes = {4096, -1, 2047};
    // 1000 and 0 both round down to 0kb, and 52000 / 1024 = 50.8 gives 50kb. The list writes a
    // space after each entry, which is why the expected lines end in one.
    full.cloud_sizes = {1000, 0, 52000};
    struct case_t {
        gm::saved_game_text_info_t const* info;
        std::string_view label;
        std::string line;
    };
    case_t const cases[] = {
        {&empty, "Saved game", "Saved game"},
        // An absent progress is absent, not the 32-bit wrap of -1.
        {&empty, " Current Progress: ", " Current Progress: n/a"},
        {&full, " Current Progress: ", " Current Progress: 5000000000"},
        {&empty, " Loaded Progresses Cloud: ", " Loaded Progresses Cloud: n/a"},
        {&full, " Loaded Progresses Cloud: ", " Loaded Progresses Cloud: 40 41 "},
        {&full, " Loaded Progresses Ram/LocalDisc: ", " Loaded Progresses Ram/LocalDisc: 12 -1"},
        {&full, " Load Siz LocalDisc", " Load Siz LocalDiscCompressed/LDBackup0/LDBackup1: 4kb n/a 1kb"},
        {&empty, " Loaded Sizes Cloud Compressed: ", " Loaded Sizes Cloud Compressed: n/a"},
        {&full, " Loaded Sizes Cloud Compressed: ", " Loaded Sizes Cloud Compressed: 0kb 0kb 50kb "},
        {&empty, " Minutes Since Install: ", " Minutes Since Install: "},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(Line(gm::MakeSavedGameInfoText(*c.info), c.label), c.line) << c.label;
    std::string const block = gm::MakeSavedGameInfoText(empty);
    // The number of lines is fixed for an empty record as well, so a field without a value keeps
    // its line. Adding a line to the block means changing this count.
    EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 10);
}

TEST(SystemInfoTexts, GameServiceBlock) {
    gm::gamecenter_text_info_t g;
    g.player_name = "Skier";
    // 3 is a known state and reads Success, while 9 has no name and reads Unknown.
    g.load_state = 3;
    g.save_state = 9;
    g.signed_in = true;
    g.initialised = true;
    g.num_auth = 0;
    g.num_gui = 2;
    g.games_found = 3;
    // The same sizes as in the saved game block, but this block prints them as plain bytes.
    g.loaded_sizes = {1000, 0, 52000};
    // Given with b first, yet expected with a first: messages come out ordered by key. The long
    // text breaks at its spaces, and its continuation lines are indented by one space instead of
    // two.
    g.messages = {{"b", "short"},
                  {"a", std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(30, 'z')}};
    std::string const text = gm::MakeGameCenterInfoText(g);
    std::vector<std::string> const lines = util::split(text, "\n");
    std::vector<std::string> const expected = {
        "Apple GameCenter",
        " User ID/Name: n/a Skier",
        " LoadState/SaveState:  Success/Unknown",
        " signedin/init/num_auth/num_gui: 1/1/0/2",
        " loadedgames total/valid: 3/3",
        " resolve_count: 0",
        " sizes: 1000 0 52000 ",
        " Msgs:",
        "  a: " + std::string(40, 'x'),
        " " + std::string(40, 'y'),
        " " + std::string(30, 'z'),
        "  b: short",
    };
    EXPECT_EQ(lines, expected);
    // With no messages the heading goes too, rather than standing over an empty list.
    g.messages.clear();
    EXPECT_EQ(gm::MakeGameCenterInfoText(g).find("Msgs:"), std::string::npos);
}

TEST(SystemInfoTexts, BuildBlockCountsTheLogLines) {
    // The four counts are d, i, w and e in that order, and the total is their sum, 10 + 40 + 5 + 2
    // = 57. The "-237" after the version comes from none of the arguments, so a change to it
    // inside the function shows up here.
    std::string const text = gm::MakeGeneralInfoText({10, 40, 5, 2}, "1.4.0", "12:08:05 Aug 15 2025");
    EXPECT_EQ(text, "General\n Build Version: 1.4.0-237\n Build Time: 12:08:05 Aug 15 2025\n"
                    " Num Logs: 57t 10d 40i 5w 2e\n");
}

TEST(SystemInfoTexts, DeviceBlock) {
    gm::hardware_text_info_t h;
    // The extra 5 bytes show that the megabytes are rounded down to 300.
    h.resident_bytes = (std::int64_t{300} << 20) + 5;
    h.self_ips = {{true, "192.168.1.20"}, {false, "10.0.0.1."}};
    h.preferred_language = "en";
    h.sdl_version = {2, 28, 2};
    h.sdl_compiled_version = 4802;
    h.sdl_platform = "Linux";
    h.native_size = {1280, 720};
    h.canvas_size = {1280, 720};
    // The expected lines look at the first and the last of these eight limits, which catches a
    // shift in their order.
    h.gl_limits = {4096, 16, 16, 32, 0, 16384, 7, 0};
    std::string const text = gm::MakeHardwareInfoText(h);
    struct case_t {
        std::string_view label;
        std::string line;
    };
    case_t const cases[] = {
        {" Allocated Mb: ", " Allocated Mb: 300"},
        {" Network:", " Network:Loading..."},
        {" Language", " Language iso3/parsed/prefs: en/en/empty"},
        {" RAM", " RAM avail/total/threshold/low: 0 0 0 false "},
        {" SDL_version", " SDL_version:2.28.2 SDL_COMPILEDVERSION:4802"},
        {" SDL_GetRevision", " SDL_GetRevision:nullptr SDL_GetPlatform:Linux"},
        {" Screensize", " Screensize Native/Canvas: 1280x720 1280x720"},
        {" GL_MAX_TEXTURE_SIZE", " GL_MAX_TEXTURE_SIZE: 4096"},
        {" GL_NUM_PROGRAM", " GL_NUM_PROGRAM_BINARY_FORMATS: 0"},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(Line(text, c.label), c.line) << c.label;
    // The leading line break ties the first address to the start of a line, and searching for both
    // at once also checks their order and that nothing stands between them.
    EXPECT_NE(text.find("\n IP:192.168.1.20 Valid\n IP:10.0.0.1. Invalid\n"), std::string::npos);

    h.self_ips.clear();
    // The same record is reused with a few fields changed. An unknown amount of memory is printed
    // here as -1, not as n/a as in the size lists.
    h.resident_bytes = -1;
    // A tag with a region is not recognised, so the parsed part reads unknown, while the stored
    // preference is shown as it is.
    h.preferred_language = "en-US";
    h.language_pref = "sv";
    std::string const other = gm::MakeHardwareInfoText(h);
    EXPECT_EQ(other.find(" IP:"), std::string::npos);
    EXPECT_EQ(Line(other, " Allocated Mb: "), " Allocated Mb: -1");
    EXPECT_EQ(Line(other, " Language"), " Language iso3/parsed/prefs: en-US/unknown/sv");
}

TEST(SystemInfoTexts, NetworkStatusNames) {
    struct case_t {
        std::int32_t status;
        char const* text;
    };
    // Negative values are errors and keep their number. The unknown status has a value of its own,
    // so it reads as still loading and not as an error.
    case_t const cases[] = {{1, "Online"}, {0, "Offline"}, {-5, "Error -5"}, {gm::kNetworkStatusUnknown, "Loading..."}};
    for (case_t const& c : cases)
        EXPECT_EQ(gm::NetworkStatusText(c.status), c.text);
}

TEST(SystemInfoTexts, ControllerBlockListsDevicesAndTheLiveState) {
    // The open error is printed only for the device in state 3, OpenFailure. The third device has
    // an error text too, but it is in state 2, OpenSuccess, so the text does not appear.
    std::vector<gm::controller_device_text_t> const devices = {
        {.index = 0, .type = 1, .state = 4, .name = "Pad", .brand = "Xbox"},
        {.index = 1, .type = 2, .state = 3, .name = "Stick", .brand = "Generic", .open_error = "busy"},
        {.index = 2, .type = 7, .state = 2, .name = "Other", .brand = "Generic", .open_error = "unused"},
    };
    kestel::input_state in;
    in.joypad_kind = kestel::ejoypad_kind::PlayStation;
    in.key_phase[kestel::keys::pad_a] = kestel::einput_phase::held;
    // A held button gets an X after its name, but one that has only just begun does not, so B
    // stays unmarked in the expected line.
    in.key_phase[kestel::keys::pad_b] = kestel::einput_phase::began;
    in.key_phase[kestel::keys::pad_dpad_down] = kestel::einput_phase::held;
    // A small deflection on both left axes is shown as 0.00, while the full -1 on the right stick
    // stays. The triggers are not shown raw either: 0.55 becomes 0.50, and 1 remains 1.00.
    in.axes[kestel::axis::left_x] = 0.1f;
    in.axes[kestel::axis::left_y] = 0.1f;
    in.axes[kestel::axis::right_x] = -1.0f;
    in.axes[kestel::axis::left_trigger] = 0.55f;
    in.axes[kestel::axis::right_trigger] = 1.0f;
    std::vector<std::string> const lines = util::split(gm::MakeGameControllerListText(devices, in), "\n");
    std::vector<std::string> const expected = {
        "Game Controller",
        " List (Idx/Type/State/Name/Brand)",
        "  0/GameController/AttachSuccess/Pad/Xbox",
        "  1/Joystick/OpenFailure/Stick/Generic",
        "   OpenError:busy",
        "  2/Unknown/OpenSuccess/Other/Generic",
        " Connected: " + kestel::joypad_kind_to_string(kestel::ejoypad_kind::PlayStation),
        " Buttons ",
        "  A X B   X   Y   L1   R1  ",
        "  LStick   RStick   Start   Back   Guide  ",
        " DPad",
        "  L   R   U   D X C  ",
        " Analog",
        "  Lx 0.00 Ly 0.00 Rx -1.00 Ry 0.00",
        "  LTrigger 0.50 RTrigger 1.00",
    };
    EXPECT_EQ(lines, expected);

    std::string const none = gm::MakeGameControllerListText({}, {});
    EXPECT_EQ(Line(none, " Connected: "), " Connected: n/a");
    // With no devices listed, the first line indented by two spaces is the row of buttons, here
    // without a mark.
    EXPECT_EQ(Line(none, "  ") , "  A   B   X   Y   L1   R1  ");
}

TEST(SystemInfoTexts, TextSizeShrinksWithTheLongerColumnAndScalesByTap) {
    struct case_t {
        float height;
        std::size_t lines;
        int scale;
        float size;
    };
    // Thirty lines in 1170 pixels give about 25.4. A hundred lines in 1000 pixels leave no more
    // than 10 each, so the lower limit of 16 applies. Taps then multiply the size, by 1.33 at step
    // 1 and by 2 at step 3; a step outside the range, such as 7, counts as no scaling.
    case_t const cases[] = {{1170, 30, 0, 1170.0f / 46}, {1000, 100, 0, 16}, {1000, 100, 3, 32},
                            {1000, 100, 1, 16 * 1.33f}, {1000, 100, 7, 16}};
    for (case_t const& c : cases)
        EXPECT_FLOAT_EQ(gm::SystemInfoTextSize(c.height, c.lines, c.scale), c.size);
}

}  // namespace
