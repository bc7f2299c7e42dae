// End to end through the game binary: on Firnhorn a script steers the rider from the start into the
// spruce that stands right of the first straight, over the picket fence beside it. The trace shows
// the trunk hit the player step raised (TreeTrunkHit, event 89), and the log the tree's reaction: it
// rustles (or, rarely, falls).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace {

struct run_t {
    int exit_code = -1;
    std::string log;
    std::string trace;
};

run_t Ride(std::string const& mountain, std::string const& script) {
    std::filesystem::path const dir = std::filesystem::path(test::output_dir()) / ("tree_ride_" + mountain);
    std::filesystem::remove_all(dir);
    std::filesystem::path const prefs = dir / "xdg" / "brenholt" / "zuvella";
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs / "brenholt_preferences_local.json")
        << "start_location:" << mountain << "\nis_sport_selected:1\nplayer_sport:1\n";
    std::string const trace_path = (dir / "trace.tsv").string();
    std::string const command = "XDG_DATA_HOME='" + (dir / "xdg").string() +
                                "' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" ZUVELLA_BIN
                                "' --fixed-step 0.0166667 --window 64x64 --script '" +
                                script + "' --trace '" + trace_path + "' 2>&1";
    run_t run;
    test::shell_result_t const shell = test::run_shell(command);
    run.exit_code = shell.exit_code;
    run.log = shell.output;
    std::ifstream in(trace_path);
    std::ostringstream text;
    text << in.rdbuf();
    run.trace = text.str();
    return run;
}

// The rows whose events column (the 14th) names `event`.
std::vector<std::string> RowsWithEvent(std::string const& trace, int event) {
    std::vector<std::string> rows;
    std::istringstream lines(trace);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 14 && std::getline(fields, field, '\t'); ++i) {
        }
        std::istringstream events(field);
        for (std::string e; std::getline(events, e, ',');)
            if (e == std::to_string(event))
                rows.push_back(line);
    }
    return rows;
}

TEST(TreeHitRide, TheRiderHitsTheSpruceByTheFirstStraightAndItRustles) {
    run_t const run = Ride("firnhorn", std::string(ZUV_PLAYER_SCRIPTS) + "/firnhorn_tree_ride.txt");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    ASSERT_NE(run.log.find("Installed scene firnhorn"), std::string::npos) << run.log;
    std::vector<std::string> const hits = RowsWithEvent(run.trace, 89);
    ASSERT_FALSE(hits.empty()) << "no TreeTrunkHit in the trace";
    // The hit is at the spruce (339, 1173), and the tree answers it.
    std::istringstream fields(hits.front());
    std::string frame, time, x, y;
    std::getline(fields, frame, '\t');
    std::getline(fields, time, '\t');
    std::getline(fields, x, '\t');
    std::getline(fields, y, '\t');
    EXPECT_NEAR(std::stof(x), 339.0f, 3.0f) << hits.front();
    EXPECT_NEAR(std::stof(y), 1173.0f, 3.0f) << hits.front();
    bool const reacted = run.log.find("Tree Tree_Gran_Kisto_Medium2 rustles at 339") != std::string::npos ||
                         run.log.find("Tree Tree_Gran_Kisto_Medium2 falls at 339") != std::string::npos;
    EXPECT_TRUE(reacted) << run.log.substr(run.log.size() > 4000 ? run.log.size() - 4000 : 0);
}

}  // namespace
