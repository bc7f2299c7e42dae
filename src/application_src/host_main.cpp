/*
 * Turns the command line into host options, a parsed input script and optional trace and
 * statistics, then starts the application through its entry and drives its frames. Settings are
 * stored before the entry runs, because the entry already reads the window size while it opens the
 * window. During the loop, a wrapper around the present callback writes screenshots, and a hook
 * ahead of each frame replays the script and posts the quit event when a frame limit is reached.
 * The frame counter links the two: the hook sets it and the wrapper looks it up.
 */
#include "application_src/host_main.h"

#include <SDL.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "application_src/display_link.h"
#include "application_src/entry.h"
#include "application_src/input_script.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/player/player_trace.h"
#include "game_src/render_passes/frame_stats.h"
#include "gl_src/gl_screen.h"
#include "kestel_src/env.h"
#include "kestel_src/host_options.h"
#include "util_src/log.h"

namespace app {
namespace {

constexpr char const* k_usage =
    "usage: zuvella [options]\n"
    "  --frames N             quit after N frames\n"
    "  --fixed-step SECONDS   advance the game clock by exactly this per frame (repeatable runs)\n"
    "  --screenshot N:FILE    write frame N as a PNG (may be repeated)\n"
    "  --window WxH           a window of this size instead of the full screen\n"
    "  --script FILE          replay a script of touches and controller input (see README)\n"
    "  --inline-worker        run the frame driver's worker jobs on the main thread\n"
    "  --trace FILE           write the player's state, one tab-separated line per game frame\n"
    "  --frame-stats          print frame-time statistics at quit (frames, median, 99th percentile)\n"
    "                         and the median and maximum number of 2D text items drawn per frame\n"
    "  --pass-times           with --frame-stats: also the median time of each render pass (each pass\n"
    "                         then waits for its GPU work, which slows the frames down)\n"
    "  --drawn-frames N       with --frame-stats: quit once N frames have been drawn\n"
    "  --touch-markers        mark every finger on the screen with a square (debugging input)\n"
    "  --multiplayer          start with multiplayer on: join the local-network room of the mountain\n"
    "                         (the interface is ZUV_NET_INTERFACE, else the first one up)\n"
    "  --help                 this text\n";

// An empty optional means that the option was not given, which keeps `--frames 0` distinct from no
// frame limit at all.
struct options_t {
    std::optional<long> frames;
    std::optional<double> fixed_step;
    std::map<long, std::string> screenshots;
    std::optional<kestel::int2> window;
    std::optional<std::string> script;
    bool inline_worker = false;
    bool touch_markers = false;
    bool multiplayer = false;
    std::optional<std::string> trace;
    bool frame_stats = false;
    bool pass_times = false;
    std::optional<long> drawn_frames;
    bool help = false;
};

// Succeeds only when the whole text is one number in the range of T. `12x`, `+5`, a leading space
// and an empty text all give nullopt, so callers need no further check of the syntax.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Throws std::invalid_argument with a message for the user.
options_t parse_options(int argc, char** argv) {
    options_t o;
    // Takes `i` by reference and steps it onto the value, so that the main loop does not read the
    // value as an option of its own.
    auto need_value = [&](int& i) -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--frames") {
            auto n = parse_number<long>(need_value(i));
            if (!n || *n < 0) throw std::invalid_argument("--frames takes a whole number >= 0");
            o.frames = n;
        } else if (arg == "--fixed-step") {
            std::string const v = need_value(i);
            double step = 0;
            std::istringstream in(v);
            // Reaching the end of the text proves that nothing follows the number: `0.5` passes,
            // `0.5s` leaves the `s` unread and is refused.
            if (!(in >> step) || !in.eof() || !std::isfinite(step) || step <= 0 || step > 1)
                throw std::invalid_argument("--fixed-step takes seconds in (0, 1]");
            o.fixed_step = step;
        } else if (arg == "--screenshot") {
            std::string const v = need_value(i);
            auto colon = v.find(':');
            // Split at the first colon, so the file name may itself hold colons: `30:a:b.png` is
            // frame 30 and file `a:b.png`. Without a colon `n` is empty, and the test below stops
            // before it computes with npos.
            auto n = colon == std::string::npos ? std::nullopt : parse_number<long>(std::string_view(v).substr(0, colon));
            if (!n || *n < 0 || colon + 1 >= v.size()) throw std::invalid_argument("--screenshot takes N:FILE");
            o.screenshots[*n] = v.substr(colon + 1);
        } else if (arg == "--window") {
            std::string const v = need_value(i);
            auto x = v.find('x');
            // `1280x720` splits into 1280 and 720. A second `x` stays in the height's text and
            // makes that parse fail.
            auto w = x == std::string::npos ? std::nullopt : parse_number<int>(std::string_view(v).substr(0, x));
            auto h = x == std::string::npos ? std::nullopt : parse_number<int>(std::string_view(v).substr(x + 1));
            if (!w || !h || *w < 16 || *h < 16 || *w > 16384 || *h > 16384)
                throw std::invalid_argument("--window takes WxH, each 16..16384");
            o.window = kestel::int2{*w, *h};
        } else if (arg == "--script") {
            o.script = need_value(i);
        } else if (arg == "--trace") {
            o.trace = need_value(i);
        } else if (arg == "--frame-stats") {
            o.frame_stats = true;
        } else if (arg == "--pass-times") {
            o.pass_times = true;
        } else if (arg == "--drawn-frames") {
            auto n = parse_number<long>(need_value(i));
            if (!n || *n < 1) throw std::invalid_argument("--drawn-frames takes a whole number >= 1");
            o.drawn_frames = n;
        } else if (arg == "--inline-worker") {
            o.inline_worker = true;
        } else if (arg == "--touch-markers") {
            o.touch_markers = true;
        } else if (arg == "--multiplayer") {
            o.multiplayer = true;
        } else {
            throw std::invalid_argument("unknown option " + arg);
        }
    }
    return o;
}

std::string read_text_file(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the window's framebuffer (before it is presented) and writes it as a PNG, top row first.
void write_screenshot(std::string const& path, kestel::int2 size) {
    // The pixels come four bytes each, so a row is width * 4 bytes: 1024 pixels make 4096. The
    // flip is needed because GL hands rows over from the bottom up, while PNG starts at the top.
    std::vector<std::uint8_t> pixels = gl::ReadScreenRGBA({size.x, size.y});
    stbi_flip_vertically_on_write(1);
    if (stbi_write_png(path.c_str(), size.x, size.y, 4, pixels.data(), size.x * 4) == 0)
        LOG_E << "Could not write screenshot" << path;
    else
        LOG_I << "Screenshot written:" << path;
}

}  // namespace

int host_main(int argc, char** argv) {
    options_t options;
    std::vector<script_command_t> script;
    try {
        options = parse_options(argc, argv);
        if (options.help) {
            std::cout << k_usage;
            return 0;
        }
        // The script is parsed before anything is opened, so a malformed line ends with exit code
        // 2 and no window appears.
        if (options.script) script = parse_input_script(read_text_file(*options.script));
        if ((options.pass_times || options.drawn_frames) && !options.frame_stats)
            throw std::invalid_argument("--pass-times and --drawn-frames need --frame-stats");
        if (options.trace) game::StartPlayerTrace(*options.trace);
    } catch (std::exception const& e) {
        std::cerr << "zuvella: " << e.what() << "\n" << k_usage;
        return 2;
    }

    // The mouse acts as one finger, so the game plays on a desktop.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    auto& host = kestel::host_options();
    host.window_size = options.window;
    // 0.016 seconds become 16000000 ns; rounding keeps a product just under the whole number from
    // losing a nanosecond.
    if (options.fixed_step) host.fixed_step_ns = std::llround(*options.fixed_step * 1e9);
    host.inline_worker = options.inline_worker;
    host.touch_markers = options.touch_markers;

    if (options.multiplayer) game::ActiveToolState::Set(game::ActiveToolState::kMultiplayer);
    if (options.frame_stats) game::EnableFrameStats({.time_passes = options.pass_times});
    if (int const code = sdl_zuv_main({}); code != 0) return code;

    long current_frame = 0;
    if (!options.screenshots.empty()) {
        kestel::env& env = kestel::env::the();
        // The entry's callback is moved into the wrapper before the wrapper takes its place. The
        // screenshot must be read first, since after the buffer swap the back buffer's contents
        // are undefined. `options` and `current_frame` are held by reference and outlive the loop
        // that presents.
        env.set_present_callback([present = std::move(env.present_cb()), &options, &current_frame](kestel::env& e) {
            if (auto it = options.screenshots.find(current_frame); it != options.screenshots.end())
                write_screenshot(it->second, e.framebuffer_size());
            return present(e);
        });
    }

    input_script_player player(std::move(script));
    run_display_link([&](long frame) {
        current_frame = frame;
        player.before_frame(frame);
        bool const drawn_enough =
            options.drawn_frames && game::FrameStatsFrames() == static_cast<std::uint64_t>(*options.drawn_frames);
        // Frames count from 0, so with `--frames 3` frames 0, 1 and 2 run normally and the quit
        // event waits in the queue when frame 3's callback is called. The loop itself ends only
        // when the quit path stops the display link.
        if ((options.frames && frame == *options.frames) || drawn_enough) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    if (options.frame_stats) std::cout << game::FrameStatsReport() << std::flush;
    return 0;
}

}  // namespace app
