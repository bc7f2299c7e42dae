// The saved game through the game binary: what a run collects is on disc and in the cloud copy when
// it quits, and the next start imports it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct run_t {
    int exit_code = -1;
    std::string log;
};

run_t RunWithScript(std::string const& home, std::string const& script) {
    std::string const command = "XDG_DATA_HOME='" + home +
                                "' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" ZUVELLA_BIN
                                "' --frames 100000 --fixed-step 0.0166667 --window 64x48 --script '" +
                                script + "' 2>&1";
    run_t result;
    test::shell_result_t const shell = test::run_shell(command);
    result.exit_code = shell.exit_code;
    result.log = shell.output;
    return result;
}

std::string Head(fs::path const& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The script's commands run as main-thread tasks from the first game frame on, in order, whenever
// loading ends: the item is collected, then the game exits through its quit path.
TEST(SavedGameBinary, ACollectedItemIsSavedEverywhereAndImportedOnTheNextStart) {
    std::string const home = test::output_dir() + "/saved_game_binary";
    fs::remove_all(home);
    fs::path const app = fs::path(home) / "brenholt/zuvella";
    fs::create_directories(app);
    std::ofstream(app / "brenholt_preferences_local.json") << "is_sport_selected:1\nnum_session_starts:3\n";
    std::string const collect = home + "/collect.txt";
    std::ofstream(collect) << "5 collect snowglobe\n6 exit\n";
    std::string const quit = home + "/quit.txt";
    std::ofstream(quit) << "5 exit\n";

    run_t const first = RunWithScript(home, collect);
    ASSERT_EQ(first.exit_code, 0) << first.log;
    EXPECT_NE(first.log.find("No saved game stored yet: starting a fresh one"), std::string::npos) << first.log;
    EXPECT_EQ(first.log.find("Error importing saved game"), std::string::npos) << first.log;
    EXPECT_NE(first.log.find("Saved game stored"), std::string::npos) << first.log;
    for (char const* name :
         {"brenholt_preferences.json", "brenholt_preferences.backup0.json", "brenholt_preferences.backup1.json"})
        EXPECT_EQ(Head(app / name, 8), "topngzip") << name;
    std::size_t cloud_copies = 0;
    for (auto const& entry : fs::directory_iterator(app / "cloud/savedgames")) {
        if (entry.path().extension() != ".sav")
            continue;
        ++cloud_copies;
        EXPECT_TRUE(entry.path().filename().string().starts_with("zuvella_saved_game@")) << entry.path();
        // The local Game Center's record ("ZSG1", the length) around the saved game's own bytes.
        EXPECT_EQ(Head(entry.path(), 20).substr(12), "topngzip") << entry.path();
    }
    EXPECT_EQ(cloud_copies, 1u);

    run_t const second = RunWithScript(home, quit);
    ASSERT_EQ(second.exit_code, 0) << second.log;
    EXPECT_NE(second.log.find("Notice: Imported saved game from disc"), std::string::npos) << second.log;
    std::size_t const inventory = second.log.find("Imported inventory:");
    ASSERT_NE(inventory, std::string::npos) << second.log;
    std::string const items = second.log.substr(inventory, second.log.find('\n', inventory) - inventory);
    EXPECT_NE(items.find(" snowglobe"), std::string::npos) << items;
    EXPECT_EQ(second.log.find("read failure"), std::string::npos) << second.log;
}

}  // namespace
