// End to end through the game binary: a player who holds two of Firnhorn's three ski passes rides
// up to the third (scripts/firnhorn_ski_pass_ride.txt). The pass is taken and recorded in the saved
// game on disc; with it the next mountain of the list, which waits for all three, is unlocked, and
// once the popups are closed the blinking banner announcing it is drawn beside the rewind button,
// where it was not before the pass.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game_src/saves/scene_achievements.h"
#include "misc_src/png_io.h"
#include "misc_src/raw_container.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadBytes(fs::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pixels of the banner's colour (1, 0.86, 0.35) in the band right of the rewind button at the top
// left: warm, bright, far more red than blue.
std::size_t BannerPixels(fs::path const& shot) {
    misc::rgba8_image_t const image = misc::load_png_rgba8_or_throw(ReadBytes(shot));
    std::size_t count = 0;
    for (int y = 0; y < image.height / 8; ++y)
        for (int x = image.width / 20; x < image.width / 2; ++x) {
            std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                    static_cast<std::size_t>(x)) *
                                   4;
            unsigned char const* p = &image.texels[at];
            count += p[0] > 150 && p[1] > 100 && p[0] > p[2] + 50 ? 1 : 0;
        }
    return count;
}

TEST(SkiPassRide, TheLastPassOfTheMountainIsRecordedAndTheNextMountainAnnounced) {
    fs::path const dir = fs::path(test::output_dir()) / "ski_pass_ride_firnhorn";
    fs::remove_all(dir);
    fs::path const app = dir / "xdg" / "brenholt" / "zuvella";
    fs::create_directories(app);
    std::ofstream(app / "brenholt_preferences_local.json")
        << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
    // The saved game as plain text, which the import reads as well as its container.
    std::string const summit = game::MakeSceneAchievementKey("firnhorn", "stars_catched_", "Summit Pass");
    std::ofstream(app / "brenholt_preferences.json")
        << game::MakeSceneAchievementKey("firnhorn", "stars_catched_", "Bowl Pass") << ":1\n"
        << game::MakeSceneAchievementKey("firnhorn", "stars_catched_", "Lake Pass")
        << ":1\ngame_progress:40\n";

    fs::path const before = dir / "before_pass.png";
    fs::path const after = dir / "after_pass.png";
    std::string const command =
        "XDG_DATA_HOME='" + (dir / "xdg").string() +
        "' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" ZUVELLA_BIN
        "' --frames 1240 --fixed-step 0.0166667 --window 256x192 --script '" ZUV_PLAYER_SCRIPTS
        "/firnhorn_ski_pass_ride.txt' --screenshot 1080:'" +
        before.string() + "' --screenshot 1224:'" + after.string() + "' 2>&1";
    test::shell_result_t const run = test::run_shell(command);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_NE(run.output.find("Installed scene firnhorn"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Ski pass Summit Pass collected at 300 1252"), std::string::npos) << run.output;

    std::vector<unsigned char> const stored = ReadBytes(app / "brenholt_preferences.json");
    auto const text = misc::raw_decompress(stored);
    ASSERT_TRUE(text) << "the saved game on disc is no container";
    std::string const strings(text->begin(), text->end());
    EXPECT_NE(strings.find(summit + ":1"), std::string::npos) << strings;

    // Frame 1224 is in the bright half of the banner's blink.
    EXPECT_EQ(BannerPixels(before), 0u);
    EXPECT_GE(BannerPixels(after), 20u);
}

}  // namespace
