// Starting the game binary headless on the shipped assets, with a preference folder of its own:
// the loading sequence's steps in order, what a start leaves in the preference folder, and what a
// second start reads back. A copy of the assets without the dictionary shows the failure path.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char const* kBlobFile = "gen_shader_pool_64bit_sq3.bin";
constexpr char const* kPreferenceFile = "brenholt_preferences_local.json";

struct run_result_t {
    int exit_code = -1;
    std::string log;
};

// Runs `binary` headless with its preference folder under `data_home`, until the script's `end`
// line ends it: the game's own exit event (a game frame after loading), or a closed window.
run_result_t RunGame(std::string const& binary, fs::path const& data_home, std::string const& end = "150 exit",
                     std::string const& extra_args = "") {
    fs::create_directories(data_home);
    fs::path const script = data_home / "exit_script.txt";
    std::ofstream(script) << end << "\n";
    std::string const command = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                                "XDG_DATA_HOME='" + data_home.string() + "' '" + binary +
                                "' --frames 3000 --fixed-step 0.0166667 --window 64x64 --script '" +
                                script.string() + "' " + extra_args + " 2>&1";
    run_result_t result;
    test::shell_result_t const shell = test::run_shell(command);
    result.exit_code = shell.exit_code;
    result.log = shell.output;
    return result;
}

// A fresh folder under the test output.
fs::path FreshDir(std::string const& name) {
    fs::path const dir = fs::path(test::output_dir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path PreferenceFolder(fs::path const& data_home) {
    return data_home / "brenholt" / "zuvella";
}

std::string ReadFile(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names after "Loading step: " in the log, in order.
std::vector<std::string> LoggedSteps(std::string const& log) {
    std::string const marker = "(i) Loading step: ";
    std::vector<std::string> steps;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::size_t const at = line.find(marker);
        if (at == std::string::npos)
            continue;
        std::string name = line.substr(at + marker.size());
        name = name.substr(0, name.rfind("  ["));  // the source location
        steps.push_back(name);
    }
    return steps;
}

std::vector<std::string> GoldenSteps() {
    std::vector<std::string> steps;
    std::istringstream lines(ReadFile(ZUV_LOADING_STEPS_FIXTURE));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            steps.push_back(line);
    return steps;
}

// `logged` with each run of names matching a golden "prefix*" line replaced by that line.
std::vector<std::string> CollapseRuns(std::vector<std::string> const& logged, std::vector<std::string> const& golden) {
    std::vector<std::string> out;
    for (std::string const& name : logged) {
        std::string match;
        for (std::string const& g : golden)
            if (g.ends_with('*') && name.starts_with(g.substr(0, g.size() - 1)))
                match = g;
        if (match.empty())
            out.push_back(name);
        else if (out.empty() || out.back() != match)
            out.push_back(match);
    }
    return out;
}

std::vector<std::string> WithoutEmptyRuns(std::vector<std::string> golden, std::vector<std::string> const& collapsed) {
    std::erase_if(golden, [&](std::string const& g) {
        return g.ends_with('*') && std::find(collapsed.begin(), collapsed.end(), g) == collapsed.end();
    });
    return golden;
}

TEST(Startup, AFirstAndASecondStartRunTheWholeLoadingSequenceAndCountTheSessions) {
    fs::path const home = FreshDir("startup_two_runs");
    std::vector<std::string> const golden = GoldenSteps();

    run_result_t const first = RunGame(ZUVELLA_BIN, home);
    ASSERT_EQ(first.exit_code, 0) << first.log;
    std::vector<std::string> const steps = CollapseRuns(LoggedSteps(first.log), golden);
    EXPECT_EQ(steps, WithoutEmptyRuns(golden, steps)) << first.log;
    EXPECT_EQ(first.log.find("(E)"), std::string::npos) << first.log;
    EXPECT_NE(first.log.find("(i) ShaderBlobRead 0"), std::string::npos);
    EXPECT_NE(first.log.find("(i) ShaderBlobWrite 1"), std::string::npos);
    EXPECT_NE(first.log.find("(i) Picked up General_ExitGame"), std::string::npos);
    fs::path const prefs = PreferenceFolder(home);
    EXPECT_NE(ReadFile(prefs / kPreferenceFile).find("num_session_starts:1\n"), std::string::npos);
    ASSERT_TRUE(fs::exists(prefs / kBlobFile));
    auto const blob_time = fs::last_write_time(prefs / kBlobFile);

    // The second start links the programs from the blob and leaves it as it was.
    run_result_t const second = RunGame(ZUVELLA_BIN, home);
    ASSERT_EQ(second.exit_code, 0) << second.log;
    EXPECT_EQ(CollapseRuns(LoggedSteps(second.log), golden), steps);
    EXPECT_EQ(second.log.find("(E)"), std::string::npos) << second.log;
    EXPECT_NE(second.log.find("(i) ShaderBlobRead 1"), std::string::npos) << second.log;
    EXPECT_EQ(second.log.find("ShaderBlobWrite"), std::string::npos) << second.log;
    EXPECT_EQ(fs::last_write_time(prefs / kBlobFile), blob_time);
    EXPECT_NE(ReadFile(prefs / kPreferenceFile).find("num_session_starts:2\n"), std::string::npos);

    // The loading sequence prepared what the title frames draw: no program is compiled after the
    // compiler was released, and no draw samples a stand-in for a game texture.
    for (run_result_t const* run : {&first, &second}) {
        EXPECT_EQ(run->log.find("Compiling shader with released compiler"), std::string::npos) << run->log;
        EXPECT_EQ(run->log.find("exture not loaded"), std::string::npos) << run->log;
    }
}

// The game beside a copy of the assets: links to the shipped files, except where `replace` (given
// each shipped file and its place in the copy) makes something else of the place and says so.
std::string GameBesideAssetCopy(fs::path const& dir,
                                std::function<bool(fs::path const& shipped, fs::path const& target)> const& replace) {
    fs::path const bin = fs::path(ZUVELLA_BIN);
    fs::path const copy = dir / bin.filename();
    fs::create_directories(dir);
    fs::copy_file(bin, copy);
    fs::path const shipped = bin.parent_path() / "assets";
    fs::create_directories(dir / "assets");
    for (auto const& entry : fs::recursive_directory_iterator(shipped)) {
        fs::path const target = dir / "assets" / fs::relative(entry.path(), shipped);
        if (entry.is_directory())
            fs::create_directories(target);
        else if (!replace(entry.path(), target))
            fs::create_symlink(entry.path(), target);
    }
    return copy.string();
}

// Without "multidict.raw", in the list of assets or on disc.
std::string GameWithoutDictionary(fs::path const& dir) {
    return GameBesideAssetCopy(dir, [](fs::path const& shipped, fs::path const& target) {
        if (shipped.filename() == "gen_kestel_assets_filelist.txt") {
            std::istringstream lines(ReadFile(shipped));
            std::ofstream out(target);
            for (std::string line; std::getline(lines, line);)
                if (!line.ends_with("/multidict.raw"))
                    out << line << '\n';
            return true;
        }
        return shipped.filename() == "multidict.raw";
    });
}

TEST(Startup, WithoutTheDictionaryTheFailureScreenNamesTheLocalisationStep) {
    fs::path const dir = FreshDir("startup_no_dictionary");
    std::string const binary = GameWithoutDictionary(dir / "game");
    fs::path const shot = dir / "failure.png";
    run_result_t const run = RunGame(binary, dir / "home", "60 quit", "--window 640x400 --screenshot 30:'" + shot.string() + "'");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    EXPECT_NE(run.log.find("(E) errtask:Localization  ["), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("(E) errmsg:"), std::string::npos) << run.log;
    // Nothing after the failed step runs, and the game still quits through its quit path.
    std::vector<std::string> const steps = LoggedSteps(run.log);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "Localization");
    EXPECT_EQ(run.log.find("Adding LoadSceneFinished Event"), std::string::npos);
    EXPECT_NE(run.log.find("(i) ..quited"), std::string::npos) << run.log;

    // The failure screen: dark blue, with white text at its upper left (the fonts' step never ran).
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* const pixels = stbi_load(shot.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr) << shot;
    auto const at = [&](int x, int y) { return pixels + (static_cast<std::size_t>(y) * width + x) * 4; };
    EXPECT_EQ(at(width - 1, height - 1)[0], 0);
    EXPECT_EQ(at(width - 1, height - 1)[2], 51);
    int white = 0;
    for (int y = 0; y < height / 4; ++y)
        for (int x = 0; x < width / 2; ++x)
            white += at(x, y)[0] > 200 && at(x, y)[1] > 200 && at(x, y)[2] > 200 ? 1 : 0;
    EXPECT_GT(white, 50);
    stbi_image_free(pixels);
}

// The random float file is read at start-up, ahead of the loading sequence; a file the assets list
// but that cannot be read still fails the first loading step, which the failure screen names, and
// not the start-up itself.
TEST(Startup, AnUnreadableRandomFloatFileFailsTheFirstLoadingStep) {
    fs::path const dir = FreshDir("startup_unreadable_floats");
    std::string const binary = GameBesideAssetCopy(dir / "game", [](fs::path const& shipped, fs::path const& target) {
        if (shipped.filename() != "gen_brenholt_floats.bin")
            return false;
        fs::create_directories(target);  // listed, but a folder where the file should be
        return true;
    });
    run_result_t const run = RunGame(binary, dir / "home", "40 quit");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    EXPECT_NE(run.log.find("(E) errtask:RandomFloats  ["), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("cannot read the random float table"), std::string::npos) << run.log;
    EXPECT_EQ(LoggedSteps(run.log), std::vector<std::string>{"RandomFloats"}) << run.log;
    EXPECT_NE(run.log.find("(i) ..quited"), std::string::npos) << run.log;
}

// The globals are built on a thread of their own while the window is made; a start whose window
// cannot be made (no GL in the dummy video driver) still waits for them and ends with its error.
TEST(Startup, AStartWithoutAWindowEndsWithItsErrorAfterTheGlobalsBuiltAhead) {
    fs::path const home = FreshDir("startup_no_window");
    std::string const command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" + home.string() +
                                "' '" + std::string(ZUVELLA_BIN) + "' --frames 10 --window 64x64 2>&1";
    test::shell_result_t const run = test::run_shell(command);
    std::string const& log = run.output;
    EXPECT_EQ(run.exit_code, 1) << log;
    EXPECT_NE(log.find("(E) sdl_window was nullptr"), std::string::npos) << log;
    EXPECT_NE(log.find("(i) Killing Globals..."), std::string::npos) << log;
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
}

}  // namespace
