// Runs the game binary as a person or CI would, headless, and reads its log and screenshots.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/heard_output.h"
#include "support/test_support.h"

namespace {

struct run_result_t {
    int exit_code = -1;
    std::string log;
};

// Runs the binary with `args` under the offscreen video driver (or `video_driver`), capturing stdout
// and stderr; `environment` ("NAME='value' ...") is set for the binary alone, so runs may overlap.
run_result_t RunGame(std::string const& args, std::string const& video_driver = "offscreen",
                     std::string const& environment = "") {
    // Leak checking stays with the unit tests: SDL_Quit unloads Mesa, whose process-lifetime
    // allocations then cannot be named or suppressed.
    std::string const command = environment + " ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=" + video_driver +
                                " SDL_AUDIODRIVER=dummy '" ZUVELLA_BIN "' " + args + " 2>&1";
    run_result_t result;
    test::shell_result_t const shell = test::run_shell(command);
    result.exit_code = shell.exit_code;
    result.log = shell.output;
    return result;
}

// The position of each needle in the log, which must appear in this order.
void ExpectInOrder(std::string const& log, std::vector<std::string> const& needles) {
    std::size_t from = 0;
    for (auto const& needle : needles) {
        std::size_t const at = log.find(needle, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << needle << "\nlog:\n" << log;
        from = at + needle.size();
    }
}

struct image_t {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    std::array<unsigned char, 4> at(int x, int y) const {  // top-left origin
        std::size_t const i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

image_t LoadPng(std::string const& path) {
    image_t image;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!data) return image;
    image.rgba.assign(data, data + static_cast<std::size_t>(image.width * image.height * 4));
    stbi_image_free(data);
    return image;
}

TEST(GameBinary, RunsSixtyFramesAndQuitsThroughTheQuitPath) {
    auto const run = RunGame("--frames 60");
    EXPECT_EQ(run.exit_code, 0) << run.log;
    ExpectInOrder(run.log, {
                               "(i) screensize_want [1024, 2048]",
                               "(i) drawable_size_have [",
                               "(i) window_size_have [",
                               "(i) Terminating...",
                               "(i) Killing Globals...",
                               "(i) kestel::env::the().on_quit()...",
                               "(i) Killing kestel::env...",
                               "(i) Killed kestel::env!",
                               "(i) SDL_DestroyWindow(sdl_window)...",
                               "(i) SDL_Quit()...",
                               "(i) ..quited",
                           });
    EXPECT_EQ(run.log.find("(E)"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Undefined configuration key"), std::string::npos) << run.log;
}

TEST(GameBinary, LogLinesCarryRunningNumberLevelAndSource) {
    auto const run = RunGame("--frames 1 --window 64x64");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    // "<n> (i) screensize_want [1024, 2048]  [/entry.cpp:<line>]"
    auto const at = run.log.find("screensize_want");
    ASSERT_NE(at, std::string::npos);
    auto const line_start = run.log.rfind('\n', at) + 1;
    auto const line = run.log.substr(line_start, run.log.find('\n', at) - line_start);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[0]))) << line;
    EXPECT_NE(line.find(" (i) screensize_want [1024, 2048]  [/entry.cpp:"), std::string::npos) << line;
    EXPECT_EQ(line.back(), ']') << line;
}

TEST(GameBinary, FailedVideoInitialisationExitsOne) {
    auto const run = RunGame("--frames 5", "no_such_video_driver");
    EXPECT_EQ(run.exit_code, 1) << run.log;
    EXPECT_NE(run.log.find("(E) SDL_Init Error:  no_such_video_driver not available"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("window_size_have"), std::string::npos) << run.log;
}

TEST(GameBinary, BadOptionsExitTwoWithUsage) {
    for (char const* args : {"--frames", "--frames -3", "--window 10", "--screenshot 5", "--fixed-step 0", "--bogus",
                             "--script /no/such/file"}) {
        auto const run = RunGame(args);
        EXPECT_EQ(run.exit_code, 2) << args << "\n" << run.log;
        EXPECT_NE(run.log.find("usage: zuvella"), std::string::npos) << args;
    }
}

TEST(GameBinary, ScriptedTouchShowsInTheScreenshot) {
    std::string const dir = test::output_dir();
    std::string const script_path = dir + "/touch_script.txt";
    std::string const shot = dir + "/game_touch_frame400.png";
    std::remove(shot.c_str());
    {
        std::ofstream script(script_path);
        script << "# one finger held at the upper left quarter\n"
                  "5 down 1 0.25 0.25\n"
                  "8 move 1 0.25 0.30\n";
    }
    // Frame 400: well after the start mountain has loaded (loading frames give the loading steps 100 ms
    // each, and a sanitized build on a busy machine takes some 250 of them), while the finger is still
    // held.
    auto const run = RunGame("--frames 410 --fixed-step 0.0166667 --window 400x300 --touch-markers --script '" +
                             script_path + "' --screenshot 400:'" + shot + "'");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    image_t const image = LoadPng(shot);
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 300);
    // With the touch-marker switch on, the marker of the held finger is white, centred on the finger.
    auto const marker = image.at(100, 90);
    EXPECT_EQ(marker[0], 255);
    EXPECT_EQ(marker[1], 255);
    EXPECT_EQ(marker[2], 255);
    // Elsewhere the sky: blue above red, not black.
    auto const sky = image.at(300, 250);
    EXPECT_GT(sky[2], 150);
    EXPECT_GT(sky[2], sky[0]);
}

// The game's own exit: 120 game frames run through the frame driver, then the exit event of the
// script ends the run through the quit path, with the globals torn down step by step.
TEST(GameBinary, AnExitEventEndsTheGameThroughTheQuitPath) {
    std::string const script_path = test::output_dir() + "/exit_script.txt";
    {
        std::ofstream script(script_path);
        script << "5 down 1 0.5 0.5\n40 up 1 0.5 0.5\n120 exit\n";
    }
    for (char const* mode : {"", " --inline-worker"}) {
        auto const run = RunGame("--frames 1000 --fixed-step 0.0166667 --window 64x64 --script '" +
                                 script_path + "'" + mode);
        ASSERT_EQ(run.exit_code, 0) << mode << "\n" << run.log;
        ExpectInOrder(run.log, {
                                   "(i) Adding LoadSceneFinished Event",
                                   "(i) Picked up General_ExitGame",
                                   "(i) kestel::env::the().on_quit()...",
                                   "(i) Killing Globals...",
                                   "(i) Killing asyncawait_loading_.clear_que",
                                   "(i) Killing asyncawait_loading_.work_for",
                                   "(i) Killing die_or_ski_",
                                   "(i) Killing csp_proxy_ptr_",
                                   "(i) Killing general_handlers_",
                                   "(i) Killing minimap_database_",
                                   "(i) Killing savedgameholder_loadinginfo_",
                                   "(i) Killing preferences_local_",
                                   "(i) Killing loading_screen_renderer_",
                                   "(i) Killing GLGlobalState...",
                                   "(i) Killing kestel::env...",
                                   "(i) ..quited",
                               });
        EXPECT_EQ(run.log.find("Terminating..."), std::string::npos) << mode;  // not the window's quit
        EXPECT_EQ(run.log.find("(E)"), std::string::npos) << mode << "\n" << run.log;
    }
}

TEST(GameBinary, BackgroundAndForegroundRunTheLifecycleOnce) {
    std::string const script_path = test::output_dir() + "/lifecycle_script.txt";
    {
        std::ofstream script(script_path);
        script << "3 background\n4 background\n6 foreground\n";
    }
    auto const run = RunGame("--frames 10 --window 64x64 --script '" + script_path + "'");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    ExpectInOrder(run.log, {"(i) Will enter background...", "(i) Did enter background.", "(i) Will enter background...",
                            "(i) Did enter background.", "(i) Will enter foreground...", "(i) Did enter foreground.",
                            "(i) Terminating..."});
}

// Each demo mountain some seconds after loading (frame 450 leaves the loading frames room on a busy
// machine), seen by the chase camera: the lower part of the
// picture is ground, lit and shaded (many tones, not one flat colour and not the sky's), the top is
// sky, and no GL call failed.
TEST(GameBinary, EachMountainShowsLitGroundUnderTheSky) {
    for (std::string const mountain : {"firnhorn", "kaltsee"}) {
        SCOPED_TRACE(mountain);
        std::string const home = test::output_dir() + "/ground_" + mountain;
        std::filesystem::create_directories(home + "/brenholt/zuvella");
        // The chase camera (perspective 0) looks along the slope, so sky and ground share the picture.
        std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
            << "start_location:" << mountain << "\nperspective:0\n";
        std::string const shot = home + "/frame.png";
        std::remove(shot.c_str());
        std::string const saved_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        auto const run = RunGame("--frames 460 --fixed-step 0.0166667 --window 320x200 --screenshot 450:'" + shot + "'");
        setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
        ASSERT_EQ(run.exit_code, 0) << run.log;
        EXPECT_EQ(run.log.find("glerror"), std::string::npos) << run.log;
        image_t const image = LoadPng(shot);
        ASSERT_EQ(image.width, 320);
        ASSERT_EQ(image.height, 200);

        // Blue above red along the top row right of the menu's corner buttons (a lift station or a
        // train may stand against the sky).
        int sky_blue = 0;
        std::array<unsigned char, 4> sky{};
        for (int x = 120; x < 300; x += 4) {
            auto const p = image.at(x, 2);
            if (p[2] > p[0] && sky_blue++ == 0)
                sky = p;
        }
        EXPECT_GE(sky_blue, 36) << "of 45 top-row samples";
        std::set<std::array<unsigned char, 4>> tones;
        int lowest = 255;
        int highest = 0;
        int sky_like = 0;
        for (int y = 130; y < 200; y += 2)
            for (int x = 0; x < 320; x += 2) {
                auto const p = image.at(x, y);
                tones.insert(p);
                int const grey = (p[0] + p[1] + p[2]) / 3;
                lowest = std::min(lowest, grey);
                highest = std::max(highest, grey);
                sky_like += p == sky ? 1 : 0;
            }
        EXPECT_GT(tones.size(), 40u);
        EXPECT_GT(highest - lowest, 12);
        EXPECT_LT(sky_like, 160 * 35 / 10);  // under a tenth of the ground region is the clear colour
        EXPECT_GT(lowest, 20);               // lit: no black holes
    }
}

// The whole frame through the render passes, headless: no GL error ends a frame, and the frame
// statistics are printed at quit. The run ends after 15 drawn frames, however long loading takes.
TEST(GameBinary, TheRenderPassesDrawFramesAndFrameStatsArePrintedAtQuit) {
    auto const run = RunGame("--frames 100000 --fixed-step 0.0166667 --window 320x200 --frame-stats --pass-times "
                             "--drawn-frames 15");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    EXPECT_EQ(run.log.find("(E)"), std::string::npos) << run.log;
    ExpectInOrder(run.log, {"frame stats: frames 1", "frame stats: median ", " ms (", "99th percentile ",
                            "frame stats: pass targets", "frame stats: pass scene", "frame stats: pass overlay"});
    // 15 drawn, or 16 when one more was drawn before the quit took effect.
    bool const fifteen = run.log.find("frame stats: frames 15\n") != std::string::npos;
    bool const sixteen = run.log.find("frame stats: frames 16\n") != std::string::npos;
    EXPECT_TRUE(fifteen || sixteen) << run.log;
}

// The non-player characters a demo mountain's source places ("item NPC_..." lines; control markers
// are no characters).
std::size_t PlacedCharacters(std::string const& mountain) {
    std::ifstream source(std::string(ZUV_CONTENT_DIR) + "/mountains/" + mountain + ".txt");
    std::size_t count = 0;
    for (std::string line; std::getline(source, line);)
        count += line.rfind("item NPC_", 0) == 0 && line.find("Control") == std::string::npos ? 1 : 0;
    return count;
}

// The first value the log prints after `prefix`, or -1.
long StatAfter(std::string const& log, std::string const& prefix) {
    std::size_t const at = log.find(prefix);
    return at == std::string::npos ? -1 : std::strtol(log.c_str() + at + prefix.size(), nullptr, 10);
}

// Each demo mountain's characters live through its installation, the frames after it, the warp
// that places the rider at the start and a restart: the entity index still holds them all at quit,
// and every game update once the menu has closed moves some of them (the chase camera sees a few
// from the start). The trace shows the restart: the rider skated off and was put back.
TEST(GameBinary, EachMountainKeepsItsCharactersMovingThroughAWarpAndARestart) {
    for (std::string const mountain : {"firnhorn", "kaltsee"}) {
        SCOPED_TRACE(mountain);
        std::size_t const placed = PlacedCharacters(mountain);
        ASSERT_GT(placed, 0u);
        std::string const home = test::output_dir() + "/characters_" + mountain;
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/brenholt/zuvella");
        std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
            << "start_location:" << mountain << "\nis_sport_selected:1\nnum_session_starts:3\nperspective:0\n";
        std::string const script = home + "/restart.txt";
        // Play is asked until the menu has loaded; two skate pushes, then the rewind button (Y).
        std::ofstream(script) << "1 pad attach\n450 play\n500 play\n550 play\n600 play\n"
                                 "610 axis leftx 1\n615 axis leftx 0\n618 axis leftx -1\n624 axis leftx 0\n"
                                 "640 axis leftx 1\n645 axis leftx 0\n648 axis leftx -1\n654 axis leftx 0\n"
                                 "700 button y down\n702 button y up\n";
        std::string const trace = home + "/trace.tsv";
        std::string const saved_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        auto const run = RunGame("--frames 760 --fixed-step 0.0166667 --window 160x100 --script '" + script +
                                 "' --frame-stats --trace '" + trace + "'");
        setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
        ASSERT_EQ(run.exit_code, 0) << run.log;
        EXPECT_EQ(run.log.find("(E)"), std::string::npos) << run.log;

        EXPECT_GE(StatAfter(run.log, "frame stats: entities at quit "), static_cast<long>(placed)) << run.log;
        std::size_t const world_at = run.log.find("frame stats: world entities updated per game update");
        std::size_t const characters_at = run.log.find("frame stats: characters updated per game update");
        ASSERT_NE(world_at, std::string::npos) << run.log;
        ASSERT_NE(characters_at, std::string::npos) << run.log;
        unsigned median = 0;
        unsigned fewest = 0;
        unsigned updates = 0;
        ASSERT_EQ(std::sscanf(run.log.c_str() + world_at,
                              "frame stats: world entities updated per game update median %u, fewest %u, over %u",
                              &median, &fewest, &updates),
                  3);
        EXPECT_GE(updates, 100u) << run.log;  // the world moved from the play on
        ASSERT_EQ(std::sscanf(run.log.c_str() + characters_at,
                              "frame stats: characters updated per game update median %u, fewest %u", &median,
                              &fewest),
                  2);
        EXPECT_GE(fewest, 1u) << run.log;

        // Distance of every traced frame from the first one; the rider is put back at the start.
        std::ifstream lines(trace);
        std::string line;
        std::getline(lines, line);  // the column names
        bool first = true;
        float x0 = 0.0f, y0 = 0.0f, farthest = 0.0f;
        bool put_back = false;
        while (std::getline(lines, line)) {
            float x = 0.0f, y = 0.0f;
            ASSERT_EQ(std::sscanf(line.c_str(), "%*d\t%*f\t%f\t%f", &x, &y), 2) << line;
            if (first) {
                x0 = x;
                y0 = y;
                first = false;
            }
            float const d = std::hypot(x - x0, y - y0);
            put_back = put_back || (farthest > 2.0f && d < 0.5f);
            farthest = std::max(farthest, d);
        }
        EXPECT_TRUE(put_back) << "the restart never put the rider back; farthest " << farthest << " m";
    }
}

TEST(GameBinary, FrameStatisticsOptionsNeedFrameStats) {
    for (char const* args : {"--pass-times", "--drawn-frames 5", "--frame-stats --drawn-frames 0"}) {
        auto const run = RunGame(args);
        EXPECT_EQ(run.exit_code, 2) << args << "\n" << run.log;
        EXPECT_NE(run.log.find("usage: zuvella"), std::string::npos) << args;
    }
}

// The rider in a screenshot: its height as a fraction of the picture's height, and how many pixels
// of the standard outfit's red jacket it shows (0 when none is found). The jacket finds the rider;
// the snow around it is the median colour of the border of a square 0.3 of the picture high centred
// on the jacket; the rider is every pixel in that square that stands out from the snow (channel
// differences summing to over 60) and is joined to the jacket, across gaps of up to 2 % of the
// picture's height (trousers and poles can fade into shaded snow between the jacket and the skis).
struct rider_extent_t {
    int jacket = 0;
    float height = 0.0f;
};

rider_extent_t MeasureRider(image_t const& image) {
    auto const is_jacket = [&](int x, int y) {
        auto const p = image.at(x, y);
        return p[0] >= p[1] + 60 && p[0] >= p[2] + 60;
    };
    std::vector<int> xs;
    std::vector<int> ys;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (is_jacket(x, y)) {
                xs.push_back(x);
                ys.push_back(y);
            }
    if (xs.empty())
        return {};
    auto const median = [](std::vector<int> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    int const half = image.height * 15 / 100;
    int const cx = median(xs);
    int const cy = median(ys);
    int const x0 = std::max(0, cx - half);
    int const x1 = std::min(image.width, cx + half);
    int const y0 = std::max(0, cy - half);
    int const y1 = std::min(image.height, cy + half);

    std::array<std::vector<int>, 3> border;
    auto const add_border = [&](int x, int y) {
        auto const p = image.at(x, y);
        for (std::size_t c = 0; c < 3; ++c)
            border[c].push_back(p[c]);
    };
    for (int x = x0; x < x1; ++x) {
        add_border(x, y0);
        add_border(x, y1 - 1);
    }
    for (int y = y0; y < y1; ++y) {
        add_border(x0, y);
        add_border(x1 - 1, y);
    }
    std::array<int, 3> const snow{median(border[0]), median(border[1]), median(border[2])};
    // The rider's own tracks trail behind it as shaded snow: the snow's colour at half to nine tenths
    // of its brightness. They stand out from the snow around, but they are not the rider.
    auto const shaded_snow = [&](std::array<int, 3> const& p) {
        int const lit = snow[0] + snow[1] + snow[2];
        float const k = lit > 0 ? static_cast<float>(p[0] + p[1] + p[2]) / static_cast<float>(lit) : 0.0f;
        if (k < 0.5f || k > 0.95f)
            return false;
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(static_cast<float>(p[c]) - k * static_cast<float>(snow[c])) > 12.0f)
                return false;
        return true;
    };
    auto const stands_out = [&](int x, int y) {
        auto const p = image.at(x, y);
        std::array<int, 3> const rgb{int{p[0]}, int{p[1]}, int{p[2]}};
        return std::abs(p[0] - snow[0]) + std::abs(p[1] - snow[1]) + std::abs(p[2] - snow[2]) > 60 &&
               !shaded_snow(rgb);
    };

    int const gap = std::max(2, image.height / 50);
    std::vector<char> seen(static_cast<std::size_t>(image.width * image.height), 0);
    auto const visit = [&](int x, int y) {
        char& s = seen[static_cast<std::size_t>(y * image.width + x)];
        bool const fresh = s == 0;
        s = 1;
        return fresh;
    };
    rider_extent_t best;
    for (std::size_t k = 0; k < xs.size(); ++k) {
        if (xs[k] < x0 || xs[k] >= x1 || ys[k] < y0 || ys[k] >= y1 || !visit(xs[k], ys[k]))
            continue;
        std::vector<std::pair<int, int>> region{{xs[k], ys[k]}};
        int jacket = 0;
        int top = ys[k];
        int bottom = ys[k];
        for (std::size_t i = 0; i < region.size(); ++i) {
            auto const [x, y] = region[i];
            jacket += is_jacket(x, y) ? 1 : 0;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            for (int ny = std::max(y0, y - gap); ny <= std::min(y1 - 1, y + gap); ++ny)
                for (int nx = std::max(x0, x - gap); nx <= std::min(x1 - 1, x + gap); ++nx)
                    if (stands_out(nx, ny) && visit(nx, ny))
                        region.emplace_back(nx, ny);
        }
        if (jacket > best.jacket)
            best = {jacket, static_cast<float>(bottom - top + 1) / static_cast<float>(image.height)};
    }
    return best;
}

}  // namespace

// While riding, the rider stands about a tenth of the picture high, on a landscape and on a
// phone-shaped window, seen by the follow camera (the default) and by the chase camera: tall
// enough that its skis and pose read at a glance, small enough that the slope around it stays in
// view. Firnhorn in the standard outfit, two skate pushes after the menu closes, and two pictures
// as the rider gathers speed down the open slope. The four games run side by side.
TEST(GameBinary, WhileRidingTheRiderStandsATenthOfThePictureHigh) {
    struct case_t {
        char const* name;
        int perspective;
        int width;
        int height;
    };
    case_t const cases[] = {
        {"follow_landscape", 1, 960, 540},
        {"follow_phone", 1, 540, 960},
        {"chase_landscape", 0, 960, 540},
        {"chase_phone", 0, 540, 960},
    };
    // Before the slalom's start line: its marker's name and level show within 20 m of it and cover the slope.
    std::vector<int> const frames{770, 800};
    std::vector<std::future<run_result_t>> runs;
    for (case_t const& c : cases) {
        std::string const home = test::output_dir() + "/framing_" + c.name;
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/brenholt/zuvella");
        std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
            << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\ncharacter_model_idx:"
               "0\nperspective:"
            << c.perspective << "\n";
        std::ofstream(home + "/ride.txt") << "1 pad attach\n600 play\n610 axis leftx 1\n615 axis leftx 0\n"
                                             "618 axis leftx -1\n624 axis leftx 0\n640 axis leftx 1\n"
                                             "645 axis leftx 0\n648 axis leftx -1\n654 axis leftx 0\n";
        std::string args = "--frames " + std::to_string(frames.back() + 5) +
                           " --fixed-step 0.0166667 --window " + std::to_string(c.width) + "x" +
                           std::to_string(c.height) + " --script '" + home + "/ride.txt'";
        for (int const frame : frames)
            args += " --screenshot " + std::to_string(frame) + ":'" + home + "/" + std::to_string(frame) +
                    ".png'";
        runs.push_back(std::async(std::launch::async, [args, home] {
            return RunGame(args, "offscreen", "XDG_DATA_HOME='" + home + "'");
        }));
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
        case_t const& c = cases[k];
        SCOPED_TRACE(c.name);
        run_result_t const run = runs[k].get();
        ASSERT_EQ(run.exit_code, 0) << run.log;
        for (int const frame : frames) {
            SCOPED_TRACE(frame);
            image_t const image =
                LoadPng(test::output_dir() + "/framing_" + c.name + "/" + std::to_string(frame) + ".png");
            ASSERT_EQ(image.width, c.width);
            ASSERT_EQ(image.height, c.height);
            rider_extent_t const rider = MeasureRider(image);
            if (rider.jacket == 0) {
                ADD_FAILURE() << "no rider in the picture";
                continue;
            }
            EXPECT_GE(rider.height, 0.08f);
            EXPECT_LE(rider.height, 0.12f);
        }
    }
}

// The rider on Firnhorn from the chase camera, once standing after the menu closes (the direction
// arrow shows: the rider is slow) and once in a straight run after two skate pushes (too fast for
// the arrow). The chase camera keeps the rider in the middle of the picture: there a plausible
// number of pixels are the rider's (the standard outfit's red jacket and dark trousers, neither snow
// nor sky), and the arrow's green shows only while the rider stands.
TEST(GameBinary, TheRiderAndTheDirectionArrowAreDrawnWhereTheChaseCameraPutsThem) {
    std::string const home = test::output_dir() + "/rider_firnhorn";
    std::filesystem::create_directories(home + "/brenholt/zuvella");
    std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
        << "start_location:firnhorn\nperspective:0\nplayer_sport:1\ncharacter_model_idx:0\n";
    std::string const script = home + "/ride.txt";
    std::ofstream(script) << "1 pad attach\n600 play\n650 axis leftx 1\n655 axis leftx 0\n658 axis leftx -1\n"
                             "664 axis leftx 0\n680 axis leftx 1\n685 axis leftx 0\n688 axis leftx -1\n694 axis leftx 0\n";
    std::string const standing = home + "/standing.png";
    std::string const running = home + "/running.png";
    std::remove(standing.c_str());
    std::remove(running.c_str());
    std::string const saved_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    auto const run = RunGame("--frames 800 --fixed-step 0.0166667 --window 640x400 --script '" + script +
                             "' --screenshot 640:'" + standing + "' --screenshot 790:'" + running + "'");
    setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
    ASSERT_EQ(run.exit_code, 0) << run.log;
    EXPECT_EQ(run.log.find("glerror"), std::string::npos) << run.log;

    struct counts_t {
        int rider = 0;  // in the middle of the picture
        int arrow = 0;  // in the middle column: the chase camera waits ahead of the rider, so the arrow
                        // points at it
    };
    auto const count = [](image_t const& image) {
        counts_t c;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                auto const p = image.at(x, y);
                int const r = p[0], g = p[1], b = p[2];
                bool const middle = x > image.width * 4 / 10 && x < image.width * 6 / 10 &&
                                    y > image.height * 4 / 10 && y < image.height * 6 / 10;
                // Snow and sky are bluish white or deep blue: blue at least as strong as red.
                bool const red = r > b + 40 && r > g + 40;
                bool const dark = std::max({r, g, b}) < 70 && y > image.height * 4 / 10;
                if (middle && (red || dark))
                    ++c.rider;
                // The arrow is a pale green; the sunlit side of a spruce is a saturated one, and a
                // spruce in pale light stands beside the line, out of the middle column.
                bool const column = x > image.width * 4 / 10 && x < image.width * 6 / 10;
                if (column && g > r + 25 && g > b + 15 && r > 100)
                    ++c.arrow;
            }
        return c;
    };
    for (std::string const& shot : {standing, running}) {
        SCOPED_TRACE(shot);
        image_t const image = LoadPng(shot);
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 400);
        counts_t const c = count(image);
        EXPECT_GE(c.rider, 10);   // a person, not a stray pixel
        EXPECT_LE(c.rider, 3000); // and not a screen full of colour
        if (shot == standing)
            EXPECT_GE(c.arrow, 4);
        else
            EXPECT_EQ(c.arrow, 0);
    }
}

// The game starts on the title page over the running mountain: the logotype, the link buttons in the
// top-left corner and the bar's labels differ from the same places once the script's play has closed
// the menu; nothing covers the scene's middle band afterwards.
TEST(GameBinary, TheTitlePageShowsOverTheMountainUntilPlayClosesTheMenu) {
    std::string const dir = test::output_dir();
    std::string const script_path = dir + "/title_script.txt";
    std::string const title_shot = dir + "/title_frame.png";
    std::string const play_shot = dir + "/title_closed_frame.png";
    std::remove(title_shot.c_str());
    std::remove(play_shot.c_str());
    std::ofstream(script_path) << "452 play\n";
    // Frame 450: well after loading (see ScriptedTouchShowsInTheScreenshot); 500: the menu has faded.
    auto const run = RunGame("--frames 505 --fixed-step 0.0166667 --window 640x400 --script '" + script_path +
                             "' --screenshot 450:'" + title_shot + "' --screenshot 500:'" + play_shot + "'");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    EXPECT_EQ(run.log.find("(E)"), std::string::npos) << run.log;
    image_t const title = LoadPng(title_shot);
    image_t const played = LoadPng(play_shot);
    ASSERT_EQ(title.width, 640);
    ASSERT_EQ(played.width, 640);
    // The share of pixels of a region (fractions of the picture) whose colour differs between the two
    // pictures by more than 60 summed over the channels.
    auto const changed = [&](float x0, float y0, float x1, float y1) {
        int count = 0;
        int total = 0;
        for (int y = static_cast<int>(y0 * 400); y < static_cast<int>(y1 * 400); ++y)
            for (int x = static_cast<int>(x0 * 640); x < static_cast<int>(x1 * 640); ++x) {
                auto const a = title.at(x, y);
                auto const b = played.at(x, y);
                int const d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
                count += d > 60 ? 1 : 0;
                ++total;
            }
        return static_cast<float>(count) / static_cast<float>(total);
    };
    EXPECT_GT(changed(0.25f, 0.35f, 0.75f, 0.55f), 0.2f);   // the logotype's letters
    EXPECT_GT(changed(0.0f, 0.0f, 0.35f, 0.08f), 0.05f);    // the link buttons
    EXPECT_GT(changed(0.4f, 0.88f, 0.6f, 0.97f), 0.05f);    // "Play" in the bar
}

// The right shoulder steps the title page on to the map: the mountain seen from above fills the
// screen, lighter where the rider has been and darker under the fog elsewhere, with the blue groomed
// pistes drawn on it and the yellow arrow of the player. A finger held still on the ground for half
// a second places the map pin there; "Next mountain" then shows Kaltsee, still locked, with its
// pictures across the middle of the screen.
TEST(GameBinary, TheMapPageShowsTheMountainFromAboveWithItsPistes) {
    std::string const home = test::output_dir() + "/map_page";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/brenholt/zuvella");
    std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
        << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
    std::string const script = home + "/map.txt";
    std::ofstream(script) << "440 pad attach\n450 button rightshoulder down\n453 button rightshoulder up\n"
                             "525 down 1 0.62 0.30\n557 up 1 0.62 0.30\n"  // 0.53 s still: the pin
                             "580 down 1 0.9 0.79\n582 up 1 0.9 0.79\n";   // "Next mountain"
    std::string const shot = home + "/map.png";
    std::string const pin_shot = home + "/map_pin.png";
    std::string const kaltsee_shot = home + "/map_kaltsee.png";
    std::string const saved_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    auto const run = RunGame("--frames 655 --fixed-step 0.0166667 --window 1280x720 --script '" + script +
                             "' --screenshot 520:'" + shot + "' --screenshot 570:'" + pin_shot +
                             "' --screenshot 650:'" + kaltsee_shot + "'");
    setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
    ASSERT_EQ(run.exit_code, 0) << run.log;
    ExpectInOrder(run.log, {"Menu shows page 10", "Map pin grabbed at", "Map button: Next mountain",
                            "Map views mountain 1 kaltsee", "Map pictures of kaltsee : 3"});
    EXPECT_EQ(run.log.find(" (E) "), std::string::npos) << run.log;
    {
        // The red pin stands where the finger rested (its point at the finger, its head above).
        image_t const pinned = LoadPng(pin_shot);
        ASSERT_EQ(pinned.width, 1280);
        int red = 0;
        for (int y = 150; y < 235; ++y)
            for (int x = 760; x < 830; ++x) {
                auto const p = pinned.at(x, y);
                red += p[0] > 180 && p[1] < 90 && p[2] < 90 ? 1 : 0;
            }
        EXPECT_GT(red, 20);
    }
    {
        // Kaltsee's first picture in the middle (0.275 .. 0.725 across and down): its sky at the top,
        // its dark forest below, and a dark frame line at its left edge.
        image_t const kaltsee = LoadPng(kaltsee_shot);
        ASSERT_EQ(kaltsee.width, 1280);
        int sky = 0;
        int forest = 0;
        for (int y = 205; y < 255; y += 2)
            for (int x = 380; x < 900; x += 2) {
                auto const p = kaltsee.at(x, y);
                sky += p[2] > 170 && p[2] > p[0] + 40 ? 1 : 0;
            }
        for (int y = 330; y < 515; ++y)
            for (int x = 380; x < 900; ++x) {
                auto const p = kaltsee.at(x, y);
                forest += p[0] < 120 && p[1] < 140 && p[1] >= p[0] ? 1 : 0;
            }
        EXPECT_GT(sky, 25 * 260 * 8 / 10);
        EXPECT_GT(forest, 2000);
        auto const edge = kaltsee.at(352, 360);
        EXPECT_LT(edge[0] + edge[1] + edge[2], 3 * 110);
    }
    image_t const image = LoadPng(shot);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    int groomed = 0;    // the groomed pistes' strong blue
    int arrow = 0;      // the player's yellow
    int dark = 0;
    std::set<int> greys;
    for (int y = 0; y < 720; y += 2)
        for (int x = 0; x < 1280; x += 2) {
            auto const p = image.at(x, y);
            int const r = p[0], g = p[1], b = p[2];
            groomed += b > 150 && b > r + 80 && b > g + 40 ? 1 : 0;
            arrow += r > 180 && g > 180 && b < 90 ? 1 : 0;
            dark += r + g + b < 30 ? 1 : 0;
            greys.insert((r + g + b) / 12);
        }
    EXPECT_GT(groomed, 100);
    EXPECT_GT(arrow, 2);
    EXPECT_LT(dark, 640 * 360 / 20);  // not a black frame
    EXPECT_GT(greys.size(), 20u);      // shaded terrain, not one flat colour
}

// The piste map from the title: a tap on the bar's right third shows it, a tap on the Firnhorn chair
// lift's middle pole (where the map's default camera at 1280 x 720 shows it) selects the lift, the
// left panel then describes the lift and the bottom centre button offers to pin its start; a tap on
// the button places the pin and closes the menu.
TEST(GameBinary, ATapOnALiftOfThePisteMapShowsItsPanelAndItsButtonPinsTheStart) {
    std::string const home = test::output_dir() + "/piste_map";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/brenholt/zuvella");
    std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
        << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
    std::string const script = home + "/map.txt";
    std::string const shot = home + "/map_lift.png";
    // The bar's tap is repeated in case loading took longer; once on the map it lands on empty ground.
    std::ofstream(script) << "450 down 1 0.85 0.93\n452 up 1 0.85 0.93\n500 down 1 0.85 0.93\n502 up 1 0.85 0.93\n"
                             "600 down 1 0.599 0.531\n602 up 1 0.599 0.531\n"
                             "680 down 1 0.5 0.88\n682 up 1 0.5 0.88\n";
    auto const run = RunGame("--frames 700 --fixed-step 0.0166667 --window 1280x720 --script '" + script +
                                 "' --screenshot 660:'" + shot + "'",
                             "offscreen", "XDG_DATA_HOME='" + home + "'");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    ExpectInOrder(run.log, {"Menu shows page 10", "Map selects lift 1", "Map button: Place map pin at lift start"});
    EXPECT_EQ(run.log.find(" (E) "), std::string::npos) << run.log;
    image_t const image = LoadPng(shot);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    // Pixels of a region (pixels) that pass a colour test.
    auto const count = [&image](int x0, int y0, int x1, int y1, auto test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(image.at(x, y)) ? 1 : 0;
        return n;
    };
    // The button's label in the accent colour (1, 0.9, 0.7) at the bottom centre.
    int const accent = count(400, 600, 880, 680, [](auto p) {
        return p[0] > 220 && p[1] > 190 && p[1] < 245 && p[2] > 130 && p[2] < 210 && p[0] - p[2] > 40;
    });
    EXPECT_GT(accent, 300);
    // The lift's name in white at the panel's top left.
    int const white = count(30, 40, 330, 95, [](auto p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; });
    EXPECT_GT(white, 300);
}

// A run finished alone opens the piste map on its challenge: the panel shows the result just made
// ("New result" among the medal limits) and the rows that act, "Restart challenge" and, with the
// replay camera in the backpack, "Watch best replay" and "Watch last replay"; a tap on "Watch best
// replay" closes the menu and the replay camera follows the run just recorded. The script (one game
// frame per 1/30 s) takes Firnhorn's Summit Pass by a warp onto it, which opens the Valley Long
// Jump, puts the rider down above that challenge's start line, rides 6 s down the run and brakes for
// the rest of its 20 s, then waits for the map. Its screenshots show the panel and, 2.4 s into the
// replay, the replayed rider under the orbit camera.
TEST(GameBinary, AFinishedRunOpensTheMapOnItsResultAndItsBestRunReplaysFromThere) {
    std::string const home = test::output_dir() + "/finished_run_map";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/brenholt/zuvella");
    std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
        << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
    std::string const script = home + "/finish.txt";
    std::ofstream(script) << "1 pad attach\n5 collect replay_cam\n600 play\n"
                             "610 warp 300 1252 0 0\n"  // onto the Summit Pass
                             "612 button a down\n613 button a up\n616 button a down\n617 button a up\n"
                             "630 warp 436 345 270 6\n"  // 15 m above the start line, heading down
                             "870 button b down\n1300 button b up\n"  // 6 s down the run, then braking
                             "1390 down 1 0.1 0.478\n1392 up 1 0.1 0.478\n";  // "Watch best replay"
    std::string const map_shot = home + "/map.png";
    std::string const replay_shot = home + "/replay.png";
    auto const run = RunGame("--frames 1470 --fixed-step 0.0333333 --window 640x360 --script '" + script +
                                 "' --screenshot 1385:'" + map_shot + "' --screenshot 1465:'" + replay_shot + "'",
                             "offscreen", "XDG_DATA_HOME='" + home + "'");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    ExpectInOrder(run.log, {"Ski pass Summit Pass collected", "Map selects challenge 0",
                            "Ghost written: gen_ghostrecorder_firnhorn_ValleyLongJump_best.bin",
                            "Replay from the map: challenge 0 best run,"});
    EXPECT_EQ(run.log.find(" (E) "), std::string::npos) << run.log;
    // The replay lasts as long as the recorded run: the 20 s of the challenge and the 1.5 s until the map
    // opened, which the recording goes on through.
    std::size_t const length_at = run.log.find("best run,");
    ASSERT_NE(length_at, std::string::npos);
    float const length = std::stof(run.log.substr(length_at + 9));
    EXPECT_GT(length, 20.5f);
    EXPECT_LT(length, 23.0f);

    // The three rows that act, in the accent colour (1, 0.9, 0.7), below the list on the panel; none once
    // the menu has closed for the replay.
    auto const accent_rows = [](image_t const& image) {
        int n = 0;
        for (int y = 144; y < 204; ++y)
            for (int x = 0; x < 200; ++x) {
                auto const p = image.at(x, y);
                n += p[0] > 220 && p[1] > 190 && p[1] < 245 && p[2] > 130 && p[2] < 210 && p[0] - p[2] > 40 ? 1 : 0;
            }
        return n;
    };
    image_t const map = LoadPng(map_shot);
    ASSERT_EQ(map.width, 640);
    EXPECT_GT(accent_rows(map), 300);
    // "New result" in its light yellow beside its value, above the rows.
    int fresh = 0;
    for (int y = 110; y < 144; ++y)
        for (int x = 0; x < 200; ++x) {
            auto const p = map.at(x, y);
            fresh += p[0] > 235 && p[1] > 235 && p[2] > 110 && p[2] < 190 ? 1 : 0;
        }
    EXPECT_GT(fresh, 20);
    image_t const replay = LoadPng(replay_shot);
    ASSERT_EQ(replay.width, 640);
    EXPECT_LT(accent_rows(replay), 20);
}

// One press of the controller's bottom face button acts once, on what lies under the menu cursor.
// A tap on the bar's left third steps the title back to the settings and leaves the pointer resting
// there; a press with the cursor in the middle of the screen then does nothing; the cursor, steered
// onto the bar's right third, steps on to the title with one press, and there the menu stays. The
// log names every page the menu shows.
TEST(GameBinary, OneControllerPressActsOnceOnTheMenuUnderTheCursor) {
    std::string const home = test::output_dir() + "/one_press";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/brenholt/zuvella");
    std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json") << "start_location:firnhorn\n";
    std::string const script = home + "/press.txt";
    std::ofstream(script) << "450 down 1 0.12 0.93\n453 up 1 0.12 0.93\n"  // the bar's left third
                             "470 pad attach\n480 button a down\n483 button a up\n"
                             "490 axis leftx 1\n490 axis lefty 1\n530 axis leftx 0\n530 axis lefty 0\n"
                             "540 button a down\n543 button a up\n";
    std::string const saved_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    auto const run = RunGame("--frames 600 --fixed-step 0.0166667 --window 640x400 --script '" + script + "'");
    setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
    ASSERT_EQ(run.exit_code, 0) << run.log;
    std::vector<std::string> shown;
    for (std::size_t at = run.log.find("Menu shows page "); at != std::string::npos;
         at = run.log.find("Menu shows page ", at + 1))
        shown.push_back(run.log.substr(at + 16, run.log.find_first_of(" \n", at + 16) - at - 16));
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "9"})) << run.log;
}

// The title page and then the ride on Firnhorn at 640 x 400, where the mountain puts snow into the
// top-left corner: one run of the game serves the tests of what must read on that snow.
class OnTheSnow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // ctest runs each test of the suite in a process of its own, side by side: one folder each.
        std::string const home = test::output_dir() + "/on_the_snow_" + std::to_string(::getpid());
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/brenholt/zuvella");
        std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
            << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
        std::string const script = home + "/play.txt";
        std::ofstream(script) << "470 play\n";
        title_ = new image_t;
        riding_ = new image_t;
        std::string const saved_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        run_ = new run_result_t(RunGame("--frames 570 --fixed-step 0.0166667 --window 640x400 --script '" + script +
                                        "' --screenshot 450:'" + home + "/title.png' --screenshot 560:'" + home +
                                        "/riding.png'"));
        setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
        *title_ = LoadPng(home + "/title.png");
        *riding_ = LoadPng(home + "/riding.png");
    }
    static void TearDownTestSuite() {
        delete run_;
        delete title_;
        delete riding_;
    }
    void SetUp() override {
        ASSERT_EQ(run_->exit_code, 0) << run_->log;
        ASSERT_EQ(title_->width, 640);
        ASSERT_EQ(riding_->width, 640);
    }

    struct tones_t {
        int light = 0;  // luma above 180: white icons, and the snow
        int dark = 0;   // luma below 150: what sets them off from the snow (the sky is lighter)
        int total = 0;
    };
    // The pixels of a rectangle of the picture (pixels, x0 and y0 included) by brightness.
    static tones_t Tones(image_t const& image, int x0, int y0, int x1, int y1) {
        tones_t t;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                auto const p = image.at(x, y);
                int const luma = (2126 * p[0] + 7152 * p[1] + 722 * p[2]) / 10000;
                t.light += luma > 180 ? 1 : 0;
                t.dark += luma < 150 ? 1 : 0;
                ++t.total;
            }
        return t;
    }

    static inline run_result_t* run_ = nullptr;
    static inline image_t* title_ = nullptr;
    static inline image_t* riding_ = nullptr;
};

// The seven link logos in the title's top-left corner are light; each shows light on dark, whether
// snow or sky lies behind it. Their cells: 0.047 of the width apart, 0.039 wide and 0.0624 high from
// (0.0255, 0.0318) on a screen 1.6 times as wide as high.
TEST_F(OnTheSnow, EveryLinkLogoOfTheTitleShowsLightOnDark) {
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("link " + std::to_string(i));
        float const x0 = 0.047f * static_cast<float>(i) + 0.0255f;
        tones_t const t = Tones(*title_, static_cast<int>(x0 * 640), 13, static_cast<int>((x0 + 0.039f) * 640), 37);
        EXPECT_GE(t.light, 10);
        EXPECT_GE(t.dark, t.total / 5);
    }
}

// While riding, the rewind button in the top-left slot (x 0.02 to 0.06, y 0.023 to 0.087) is white
// over the pale sky or the snow, whichever the camera puts behind it: it reads by its dark shadow
// (neither the sky nor the snow is that dark).
TEST_F(OnTheSnow, TheRewindButtonReadsOnTheSnowWhileRiding) {
    tones_t const t = Tones(*riding_, 13, 9, 38, 35);
    EXPECT_GE(t.light, 10);  // the icon
    EXPECT_GE(t.dark, 10);   // its shadow
}

// A press of the left stick while riding changes the camera distance and says so: "Zoom:" with the
// three distances below it, for a second, over the middle of the picture. Each text carries a black
// one-pixel shadow on a dark panel, which the snowy slope behind it never shows; once the second is
// over, the place is snow again. The frame statistics say how many texts the frames drew.
TEST(GameBinary, AZoomShowsItsTextsOverTheSlopeForASecond) {
    std::string const home = test::output_dir() + "/zoom_firnhorn";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/brenholt/zuvella");
    std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
        << "start_location:firnhorn\nis_sport_selected:1\nnum_session_starts:3\n";
    std::string const script = home + "/zoom.txt";
    std::ofstream(script) << "1 pad attach\n600 play\n700 button leftstick down\n702 button leftstick up\n";
    std::string const shown = home + "/zoom_shown.png";
    std::string const gone = home + "/zoom_gone.png";
    std::string const saved_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    auto const run =
        RunGame("--frames 800 --fixed-step 0.0166667 --window 640x400 --script '" + script +
                "' --frame-stats --screenshot 715:'" + shown + "' --screenshot 790:'" + gone + "'");
    setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
    ASSERT_EQ(run.exit_code, 0) << run.log;
    EXPECT_EQ(run.log.find("(E)"), std::string::npos) << run.log;

    // Dark pixels where "Zoom:" stands: x from 0.44 to 0.52, y from 0.59 to 0.645 of the picture.
    auto const dark = [](image_t const& image) {
        int count = 0;
        for (int y = image.height * 59 / 100; y < image.height * 645 / 1000; ++y)
            for (int x = image.width * 44 / 100; x < image.width * 52 / 100; ++x) {
                auto const p = image.at(x, y);
                count += std::max({p[0], p[1], p[2]}) < 90 ? 1 : 0;
            }
        return count;
    };
    image_t const with_text = LoadPng(shown);
    image_t const without = LoadPng(gone);
    ASSERT_EQ(with_text.width, 640);
    ASSERT_EQ(without.width, 640);
    EXPECT_GE(dark(with_text), 25);
    EXPECT_LE(dark(without), 5);

    std::size_t const at = run.log.find("frame stats: text items per frame median ");
    ASSERT_NE(at, std::string::npos) << run.log;
    unsigned median = 0;
    unsigned maximum = 0;
    ASSERT_EQ(std::sscanf(run.log.c_str() + at, "frame stats: text items per frame median %u, maximum %u",
                          &median, &maximum),
              2);
    EXPECT_GE(maximum, 4u);  // the zoom's four texts, if nothing else
    EXPECT_LE(median, maximum);
}

// A first start in a fresh preference folder of its own (named `name`) riding `script` at 640 x 400
// with a picture at frame 815: the log and the preference file after quit.
struct first_start_t {
    run_result_t run;
    std::string preferences;
    int picture_width = 0;
};

first_start_t RunFirstStart(std::string const& name, std::string const& script_text) {
    std::string const home = test::output_dir() + "/" + name;
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/brenholt/zuvella");
    std::string const prefs = home + "/brenholt/zuvella/brenholt_preferences_local.json";
    std::ofstream(prefs) << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
    std::string const script = home + "/script.txt";
    std::ofstream(script) << script_text;
    std::string const shot = home + "/prompt.png";
    std::string const saved_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    first_start_t result{.run = RunGame("--frames 1020 --fixed-step 0.0166667 --window 640x400 --script '" +
                                        script + "' --screenshot 815:'" + shot + "'")};
    setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
    std::ifstream in(prefs);
    result.preferences.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (result.run.exit_code == 0)
        result.picture_width = LoadPng(shot).width;
    return result;
}

// A first start: once the title menu closes and the rider has skied for 3 s, the first control prompt
// ("Get Speed", the tap on the poles) shows; taps alternating between the two poles count up and the
// tenth teaches the control, which the preferences then remember.
TEST(GameBinary, AFirstStartTeachesTheFirstControlAsThePolesAreTapped) {
    std::ostringstream script;
    script << "600 play\n";
    for (int i = 0; i < 12; ++i) {
        int const frame = 820 + 14 * i;
        char const* x = i % 2 == 0 ? "0.11" : "0.89";
        script << frame << " down 1 " << x << " 0.7\n" << frame + 4 << " up 1 " << x << " 0.7\n";
    }
    first_start_t const start = RunFirstStart("tutorial_first_start", script.str());
    ASSERT_EQ(start.run.exit_code, 0) << start.run.log;
    ExpectInOrder(start.run.log, {"Tutorial prompt 3 shown", "Tutorial prompt 3 progress 1 of 10",
                                  "Tutorial prompt 3 progress 2 of 10", "Tutorial prompt 3 learned"});
    EXPECT_NE(start.preferences.find("ctrl_tutorial_stake_2:1"), std::string::npos) << start.preferences;
    EXPECT_EQ(start.picture_width, 640);
}

// The same first start with a game controller attached: the prompts speak of the controller (the
// left stick pushes off, its glyph under the instruction), and the stick pushed left and right in
// turn counts up and teaches the control as the taps do.
TEST(GameBinary, AFirstStartWithAControllerTeachesTheFirstControlAsTheStickIsPushed) {
    std::ostringstream script;
    script << "10 pad attach\n600 play\n";
    for (int i = 0; i < 12; ++i) {
        int const frame = 820 + 14 * i;
        script << frame << " axis leftx " << (i % 2 == 0 ? "0.9" : "-0.9") << "\n" << frame + 6 << " axis leftx 0\n";
    }
    first_start_t const start = RunFirstStart("tutorial_first_start_pad", script.str());
    ASSERT_EQ(start.run.exit_code, 0) << start.run.log;
    ExpectInOrder(start.run.log, {"Tutorial prompts for the controller", "Tutorial prompt 3 shown",
                                  "Tutorial prompt 3 progress 1 of 10", "Tutorial prompt 3 progress 2 of 10",
                                  "Tutorial prompt 3 learned"});
    EXPECT_EQ(start.run.log.find("Tutorial prompts for touch"), std::string::npos) << start.run.log;
    EXPECT_NE(start.preferences.find("ctrl_tutorial_stake_2:1"), std::string::npos) << start.preferences;
    EXPECT_EQ(start.picture_width, 640);
}

// The left shoulder button steps the menu back from the title through every page to the system
// information, on a landscape and on a phone-shaped window (side by side), with a virtual controller
// attached. Pictures of the help (a finger held on it), the controller help (the bottom face button
// held, the left trigger pulled), the credits and the system information show each page's own
// content, and the tour logs no warning and no error.
TEST(GameBinary, TheLeftShoulderStepsThroughTheHelpPagesFromTheTitle) {
    struct region_t {
        float x0, y0, x1, y1;  // fractions of the picture
    };
    struct case_t {
        char const* name;
        int width;
        int height;
        region_t lit_label;    // where "Ride Lift" sits
        region_t unlit_label;  // where "Brake" sits, just above it
    };
    // The controller picture is a square of 0.6 of the longer side; "Ride Lift" is anchored at
    // (0.85, 0.55) of it, "Brake" at (0.85, 0.49).
    case_t const cases[] = {
        {"landscape", 1280, 720, {0.64f, 0.55f, 0.78f, 0.6f}, {0.64f, 0.485f, 0.78f, 0.53f}},
        {"phone", 720, 1280, {0.78f, 0.525f, 0.97f, 0.56f}, {0.78f, 0.49f, 0.97f, 0.52f}},
    };
    struct shot_t {
        char const* page;
        int frame;
    };
    shot_t const shots[] = {{"help", 500}, {"joypad", 530}, {"credits", 590}, {"system", 625}};
    std::vector<std::future<run_result_t>> runs;
    for (case_t const& c : cases) {
        std::string const home = test::output_dir() + "/tour_" + c.name;
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/brenholt/zuvella");
        std::ofstream(home + "/brenholt/zuvella/brenholt_preferences_local.json")
            << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
        std::ofstream(home + "/tour.txt") << "460 pad attach\n"
                                             "470 button leftshoulder down\n472 button leftshoulder up\n"  // 7
                                             "482 button leftshoulder down\n484 button leftshoulder up\n"  // 6
                                             "486 down 1 0.3 0.4\n504 up 1 0.3 0.4\n"
                                             "505 button leftshoulder down\n507 button leftshoulder up\n"  // 5
                                             "508 button a down\n508 axis lefttrigger 0.8\n"
                                             "532 button a up\n532 axis lefttrigger 0\n"
                                             "534 button leftshoulder down\n536 button leftshoulder up\n"  // 4
                                             "592 button leftshoulder down\n594 button leftshoulder up\n"  // 3
                                             "596 button leftshoulder down\n598 button leftshoulder up\n"  // 2
                                             "600 button leftshoulder down\n602 button leftshoulder up\n";  // 1
        std::string args = "--frames 628 --fixed-step 0.0166667 --window " + std::to_string(c.width) + "x" +
                           std::to_string(c.height) + " --script '" + home + "/tour.txt'";
        for (shot_t const& s : shots)
            args += " --screenshot " + std::to_string(s.frame) + ":'" + home + "/" + s.page + ".png'";
        runs.push_back(std::async(std::launch::async, [args, home] {
            return RunGame(args, "offscreen", "XDG_DATA_HOME='" + home + "'");
        }));
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
        case_t const& c = cases[k];
        SCOPED_TRACE(c.name);
        run_result_t const run = runs[k].get();
        ASSERT_EQ(run.exit_code, 0) << run.log;
        // The log marks warnings "(w)" and errors "(E)".
        EXPECT_EQ(run.log.find(" (w) "), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find(" (E) "), std::string::npos) << run.log;
        ExpectInOrder(run.log, {"Menu shows page 7", "Menu shows page 6", "Menu shows page 5", "Menu shows page 4",
                                "Menu shows page 3", "Menu shows page 2", "Menu shows page 1"});
        std::string const home = test::output_dir() + "/tour_" + c.name;
        image_t pictures[4];
        for (std::size_t i = 0; i < 4; ++i) {
            pictures[i] = LoadPng(home + "/" + shots[i].page + ".png");
            ASSERT_EQ(pictures[i].width, c.width);
            ASSERT_EQ(pictures[i].height, c.height);
        }
        image_t const& credits = pictures[2];
        // The share of the region's pixels of `img` for which `pick` holds.
        auto const share = [](image_t const& img, region_t r, auto pick) {
            int count = 0;
            int total = 0;
            for (int y = static_cast<int>(r.y0 * img.height); y < static_cast<int>(r.y1 * img.height); ++y)
                for (int x = static_cast<int>(r.x0 * img.width); x < static_cast<int>(r.x1 * img.width); ++x) {
                    count += pick(img.at(x, y), x, y) ? 1 : 0;
                    ++total;
                }
            return static_cast<float>(count) / static_cast<float>(std::max(total, 1));
        };
        // Pixels that differ from the credits' picture, whose top half shows the bare slope.
        auto const differs = [&](std::array<unsigned char, 4> p, int x, int y) {
            auto const q = credits.at(x, y);
            return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        };
        auto const body = [](std::array<unsigned char, 4> p, int, int) {
            return p[0] < 80 && p[1] < 100 && p[2] > p[0] + 20 && p[2] < 140;
        };
        auto const yellow = [](std::array<unsigned char, 4> p, int, int) {
            return p[0] > 200 && p[1] > 160 && p[2] < 140;
        };
        // The help's rows down the left column.
        EXPECT_GT(share(pictures[0], {0.0f, 0.1f, 0.45f, 0.45f}, differs), 0.05f);
        // The controller's body in the middle, and the held button's label lit, its neighbour's not.
        EXPECT_GT(share(pictures[1], {0.45f, 0.4f, 0.55f, 0.5f}, body), 0.3f);
        EXPECT_GT(share(pictures[1], c.lit_label, yellow), 0.0005f);
        EXPECT_EQ(share(pictures[1], c.unlit_label, yellow), 0.0f);
        // The credits' dark blue lines rolling up above the bar.
        EXPECT_GT(share(credits, {0.2f, 0.5f, 0.7f, 0.85f}, body), 0.002f);
        // The system information's columns of text in the top-left corner.
        EXPECT_GT(share(pictures[3], {0.0f, 0.0f, 0.3f, 0.15f}, differs), 0.03f);
    }
}

// The settings page by touch, then every page of the bar's cycle by the controller's shoulder buttons.
// On the settings page a finger that goes down on the ghost row and comes up on the vibrate row
// changes nothing; one that goes down and up on the ghost row steps "ghost_mode" from 7 to 0; ten taps
// on the reverse-turn row flip the hidden "konami_code" and leave "reverse_turn" where it was. The
// preference file holds all of it after the quit, the log names every page in the order the shoulder
// buttons showed them, and nothing on the way warns.
TEST(GameBinary, TheSettingsPageStoresItsRowsAndTheShouldersReachEveryPage) {
    std::string const home = test::output_dir() + "/settings_pages";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/brenholt/zuvella");
    std::string const prefs = home + "/brenholt/zuvella/brenholt_preferences_local.json";
    std::ofstream(prefs) << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\nghost_mode:7\n";
    std::ostringstream script;
    script << "450 down 1 0.12 0.93\n453 up 1 0.12 0.93\n"                              // the bar: back to the settings
           << "470 down 1 0.23 0.185\n473 move 1 0.23 0.245\n476 up 1 0.23 0.245\n"  // ghost row to vibrate row
           << "490 down 1 0.23 0.185\n493 up 1 0.23 0.185\n";                         // the ghost row
    for (int k = 0; k < 10; ++k)  // the reverse-turn row
        script << 500 + 6 * k << " down 1 0.23 0.125\n" << 503 + 6 * k << " up 1 0.23 0.125\n";
    script << "570 pad attach\n";
    int frame = 580;
    for (char const* shoulder : {"leftshoulder", "rightshoulder"})
        for (int k = 0; k < (shoulder[0] == 'l' ? 7 : 9); ++k, frame += 6)
            script << frame << " button " << shoulder << " down\n" << frame + 3 << " button " << shoulder << " up\n";
    std::ofstream(home + "/script.txt") << script.str();
    std::string const saved_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    auto const run = RunGame("--frames " + std::to_string(frame + 10) +
                             " --fixed-step 0.0166667 --window 320x200 --script '" + home + "/script.txt'");
    setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
    ASSERT_EQ(run.exit_code, 0) << run.log;

    std::ifstream in(prefs);
    std::string const stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char const* line : {"\nghost_mode:0\n", "\nkonami_code:1\n", "\nreverse_turn:0\n"})
        EXPECT_NE(("\n" + stored).find(line), std::string::npos) << line << stored;
    EXPECT_EQ(stored.find("vibrate_enabled"), std::string::npos) << stored;

    std::vector<std::string> shown;
    for (std::size_t at = run.log.find("Menu shows page "); at != std::string::npos;
         at = run.log.find("Menu shows page ", at + 1))
        shown.push_back(run.log.substr(at + 16, run.log.find_first_of(" \n", at + 16) - at - 16));
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "6", "5", "4", "3", "2", "1", "0", "1", "2", "3", "4", "5", "6",
                                                "7", "9", "10"}))
        << run.log;
    EXPECT_EQ(run.log.find(" (w) "), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(" (E) "), std::string::npos) << run.log;
}

// Every menu page by the controller's shoulder buttons and by touches on the bottom bar, the board
// put on in the backpack, and a jukebox track heard, in one run with the music off at the start:
// - on the title menu the shoulders step right to the map and left through the cycle to the network
//   page; the game starts, and the backpack (opened from the game by the direction pad) puts on the
//   carving board; the skins page and back by touch and by the shoulders; the game goes on;
// - the map (opened from the game by the start button), then touches on the bar step through the
//   whole cycle to the jukebox, where a tap picks the second track; the game goes on.
// The trace shows the rider on skis before the backpack and on the board after it. The mixed output
// (SDL's disk audio driver) is silent in the title menu before the game starts and holds music in
// the last two seconds on the jukebox page; the tap has turned the music on.
TEST(GameBinary, EveryPageByShouldersAndTouchTheBackpacksBoardRidesAndTheJukeboxIsHeard) {
    std::string const home = test::output_dir() + "/menu_tour";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/xdg/brenholt/zuvella");
    std::string const prefs = home + "/xdg/brenholt/zuvella/brenholt_preferences_local.json";
    std::ofstream(prefs) << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\nvolume_idx_music:0\n";

    std::ostringstream script;
    int f = 450;
    auto const press = [&](char const* button, int gap) {
        script << f << " button " << button << " down\n" << f + 3 << " button " << button << " up\n";
        f += gap;
    };
    // The bar's left and right thirds (y 0.86 to 1 of the screen).
    auto const tap = [&](float x, float y, int gap) {
        script << f << " down 1 " << x << ' ' << y << '\n' << f + 3 << " up 1 " << x << ' ' << y << '\n';
        f += gap;
    };
    auto const left = [&] { tap(0.12f, 0.93f, 10); };
    auto const right = [&] { tap(0.88f, 0.93f, 10); };
    script << f << " pad attach\n";
    f += 10;
    press("rightshoulder", 8);  // the title -> the map
    for (int k = 0; k < 9; ++k)
        press("leftshoulder", 8);  // the title, 7 ... 0
    script << f << " collect backpack\n" << f + 1 << " collect snowboard_dir\n" << f + 2 << " collect minimap\n";
    f += 120;  // the last click has faded
    int const first_play = f;
    script << f << " play\n";
    f += 120;
    press("dpdown", 40);  // the backpack
    // The equipment column's second row, "Carving board": its corner (0.04, 0.08), rows 0.075 high
    // every 0.09375 below the header.
    tap(0.18f, 0.08f + 1.1f * 0.09375f + 0.09375f + 0.0375f, 20);
    right();                     // the skins
    press("leftshoulder", 15);   // the backpack
    press("rightshoulder", 15);  // the skins
    left();                      // the backpack
    script << f << " play\n";
    f += 80;
    press("start", 40);  // the map
    left();              // the title
    right();             // the map
    for (int k = 0; k < 9; ++k)
        left();  // the title, 7 ... 0
    right();     // 1
    right();     // the jukebox
    f += 10;
    tap(0.75f, 0.1f, 360);  // the second track, then time for its song to come in
    int const last_play = f;
    script << f << " play\n";
    f += 60;
    std::ofstream(home + "/script.txt") << script.str();

    std::string const trace = home + "/trace.tsv";
    std::string const output = home + "/output.f32";
    test::shell_result_t const run = test::run_shell(
        "XDG_DATA_HOME='" + home + "/xdg' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk "
        "SDL_DISKAUDIOFILE='" + output + "' '" ZUVELLA_BIN "' --frames " + std::to_string(f) +
        " --fixed-step 0.0166667 --window 320x180 --script '" + home + "/script.txt' --trace '" + trace + "' 2>&1");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find(" (w) "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" (E) "), std::string::npos) << run.output;

    std::vector<std::string> shown;
    for (std::size_t at = run.output.find("Menu shows page "); at != std::string::npos;
         at = run.output.find("Menu shows page ", at + 1))
        shown.push_back(run.output.substr(at + 16, run.output.find_first_of(" \n", at + 16) - at - 16));
    EXPECT_EQ(shown, (std::vector<std::string>{"10", "9", "7", "6", "5", "4", "3", "2", "1", "0",  // shoulders
                                                "12", "11", "12", "11",                            // both
                                                "9", "10", "9", "7", "6", "5", "4", "3", "2", "1", "0", "1",
                                                "2"}))  // touches
        << run.output;

    std::ifstream in(prefs);
    std::string const stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char const* line : {"\nplayer_sport:3\n", "\nvolume_idx_music:2\n"})
        EXPECT_NE(("\n" + stored).find(line), std::string::npos) << line << stored;

    // The trace has a row for each game frame the rider was simulated, none while the menu was open:
    // three stretches, after each play.
    std::vector<test::trace_row_t> const rows = test::ReadTrace(trace);
    std::vector<std::vector<test::trace_row_t>> stretches;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].time - rows[i - 1].time > 0.5f)
            stretches.emplace_back();
        stretches.back().push_back(rows[i]);
    }
    ASSERT_EQ(stretches.size(), 3u) << "the rider was not simulated after each play";
    std::size_t const sports[] = {1, 3, 3};
    for (std::size_t k = 0; k < 3; ++k)
        for (test::trace_row_t const& row : stretches[k])
            ASSERT_EQ(row.sport, static_cast<int>(sports[k])) << "stretch " << k << " at " << row.time << " s";
    EXPECT_NEAR(stretches[0].front().time, first_play / 60.0f, 0.1f);
    EXPECT_NEAR(stretches[2].front().time, last_play / 60.0f, 0.1f);

    // The output before the first row of a stretch is the menu's just before that play.
    test::mixed_sound_t const sound = test::ReadMixedSound(output);
    std::uint64_t const first_row = stretches[0].front().audio, last_row = stretches[2].front().audio;
    ASSERT_GT(first_row, test::kMixRate);
    ASSERT_LE(last_row, sound.frames());
    test::level_t const title = test::MeasureLevel(sound, first_row - test::kMixRate, first_row);
    test::level_t const jukebox = test::MeasureLevel(sound, last_row - 2 * test::kMixRate, last_row);
    std::cout << "the title menu, music off, its last second: " << title << "\n"
              << "the jukebox after the tap, its last 2 s: " << jukebox << "\n";
    EXPECT_GT(jukebox.rms, 0.005) << "no music after the jukebox's tap";
    EXPECT_LT(title.rms, 0.1 * jukebox.rms) << "the title menu was not silent with the music off";
    // The recording (some 380 KB a second) stays only for a run that failed.
    if (!HasFailure())
        std::filesystem::remove(output);
}
