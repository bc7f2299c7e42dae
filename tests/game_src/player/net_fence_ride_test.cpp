// End to end through the game binary: on Firnhorn a scripted ride (scripts/firnhorn_fence_ride.txt)
// pushes off from the start down the plateau and turns onto the low picket fence beside the line.
// The rider rides onto its top rail and grinds it: the player step raises RailOn (132) and the
// trace shows the state "grinding" for a stretch of the fence, with the rider above the snow.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_src/events/event_ids.h"
#include "support/test_support.h"

namespace {

std::string RideFenceScript() {
    std::filesystem::path const dir = std::filesystem::path(test::output_dir()) / "fence_ride_firnhorn";
    std::filesystem::remove_all(dir);
    std::filesystem::path const prefs = dir / "xdg" / "brenholt" / "zuvella";
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs / "brenholt_preferences_local.json")
        << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
    std::string const trace_path = (dir / "trace.tsv").string();
    std::string const command = "XDG_DATA_HOME='" + (dir / "xdg").string() +
                                "' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" ZUVELLA_BIN
                                "' --frames 960 --fixed-step 0.0166667 --window 64x64 --script '" ZUV_PLAYER_SCRIPTS
                                "/firnhorn_fence_ride.txt' --trace '" +
                                trace_path + "' > '" + (dir / "log.txt").string() + "' 2>&1";
    int const status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "see " << (dir / "log.txt");
    std::ifstream in(trace_path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct row_t {
    float y = 0, z = 0, ground = 0;
    std::string state;
    std::vector<int> events;
};

std::vector<row_t> Rows(std::string const& trace) {
    std::istringstream in(trace);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, '\t');)
        names.push_back(name);
    auto const column = [&](char const* name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    std::size_t const y = column("y"), z = column("z"), ground = column("ground"), state = column("state"),
                      events = column("events");
    EXPECT_LT(events, names.size()) << "the trace lacks a column";
    std::vector<row_t> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        cells.resize(names.size());
        row_t row{.y = std::stof(cells[y]), .z = std::stof(cells[z]), .ground = std::stof(cells[ground]),
                  .state = cells[state]};
        std::istringstream list(cells[events]);
        for (std::string type; std::getline(list, type, ',');)
            row.events.push_back(std::stoi(type));
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(ScriptedRideFence, TheRiderGrindsFirnhornsPicketFenceFromTheStart) {
    std::vector<row_t> const rows = Rows(RideFenceScript());
    ASSERT_GT(rows.size(), 300u);
    int const rail_on = static_cast<int>(game::EEvent::RailOn);
    ASSERT_EQ(rail_on, 132);
    std::size_t first_grind = rows.size(), grinding = 0, rail_ons = 0;
    float grind_from = 0.0f, grind_to = 0.0f;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        row_t const& r = rows[i];
        if (std::find(r.events.begin(), r.events.end(), rail_on) != r.events.end())
            ++rail_ons;
        if (r.state != "grinding")
            continue;
        if (first_grind == rows.size()) {
            first_grind = i;
            grind_from = r.y;
        }
        grind_to = r.y;
        ++grinding;
        // Up on the rail: the traced height stands about 0.65 above the snow while riding on it.
        EXPECT_GT(r.z - r.ground, 1.2f) << "row " << i;
    }
    EXPECT_GE(rail_ons, 1u);
    // The fence runs from y = 1196 to 1166 down the plateau, 5 m east of the start's line: the rider
    // turns onto it in its upper half and grinds it to its end.
    EXPECT_GE(grinding, 60u);
    EXPECT_LE(grind_from, 1197.0f);
    EXPECT_GE(grind_from, 1181.0f);
    EXPECT_LE(grind_to, 1175.0f);
    EXPECT_GE(grind_to, 1160.0f);
    EXPECT_NE(rows.back().state, "tumbling");
}

}  // namespace
