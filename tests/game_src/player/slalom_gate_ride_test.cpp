// End to end through the game binary: two scripted rides from Firnhorn's summit at the start gate of
// its slalom (scripts/firnhorn_gate_*.txt, a fixed step of 1/60 s). Riding between the two poles
// starts the run: the trace shows the rider crossing the gate line between them, untouched, and set
// to the run's start speed of 50 km/h right there. Riding into the left pole is a collision with it:
// the trace's events show the hit (and the deflection) where the pole stands.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Firnhorn Slalom's start gate (content/mountains/firnhorn.txt).
constexpr float kGateY = 1150.0f;
constexpr float kLeftPoleX = 326.0f;
constexpr float kRightPoleX = 336.0f;
constexpr float kStartSpeed = 13.888889f;  // 50 km/h
constexpr int kCollision = 74;

struct row_t {
    float x = 0, y = 0, speed = 0;
    std::vector<int> events;
    bool Has(int type) const { return std::find(events.begin(), events.end(), type) != events.end(); }
};

std::vector<row_t> Ride(std::string const& name) {
    std::filesystem::path const dir = std::filesystem::path(test::output_dir()) / ("gate_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::path const prefs = dir / "xdg" / "brenholt" / "zuvella";
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs / "brenholt_preferences_local.json")
        << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
    std::string const trace_path = (dir / "trace.tsv").string();
    std::string const command = "XDG_DATA_HOME='" + (dir / "xdg").string() +
                                "' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" ZUVELLA_BIN
                                "' --frames 1000 --fixed-step 0.0166667 --window 64x64 --script '" ZUV_PLAYER_SCRIPTS
                                "/firnhorn_gate_" +
                                name + ".txt' --trace '" + trace_path + "' > '" + (dir / "log.txt").string() + "' 2>&1";
    int const status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    std::ifstream in(trace_path);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    {
        std::istringstream header(line);
        for (std::string cell; std::getline(header, cell, '\t');)
            names.push_back(cell);
    }
    auto const column = [&](char const* n) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), n) - names.begin());
    };
    std::size_t const x = column("x"), y = column("y"), speed = column("speed"), events = column("events");
    std::vector<row_t> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        cells.resize(names.size());
        row_t row{.x = std::stof(cells[x]), .y = std::stof(cells[y]), .speed = std::stof(cells[speed])};
        std::istringstream list(cells[events]);
        for (std::string type; std::getline(list, type, ',');)
            row.events.push_back(std::stoi(type));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The first row at or past the gate line.
std::size_t Crossing(std::vector<row_t> const& rows) {
    return static_cast<std::size_t>(
        std::find_if(rows.begin(), rows.end(), [](row_t const& r) { return r.y <= kGateY; }) - rows.begin());
}

TEST(SlalomGateRide, BetweenThePolesTheRunStarts) {
    std::vector<row_t> const rows = Ride("through");
    std::size_t const at = Crossing(rows);
    ASSERT_LT(at, rows.size()) << "the rider never reached the gate";
    EXPECT_GT(rows[at].x, kLeftPoleX + 0.3f);
    EXPECT_LT(rows[at].x, kRightPoleX - 0.3f);
    bool started = false;
    for (std::size_t i = at; i < std::min(rows.size(), at + 5); ++i)
        started = started || std::abs(rows[i].speed - kStartSpeed) < 0.01f;
    EXPECT_TRUE(started) << "speed at the gate " << rows[at].speed;
    for (std::size_t i = at > 60 ? at - 60 : 0; i < std::min(rows.size(), at + 60); ++i)
        EXPECT_FALSE(rows[i].Has(kCollision)) << "row " << i;
}

TEST(SlalomGateRide, IntoAPoleTheRiderHitsIt) {
    std::vector<row_t> const rows = Ride("pole");
    auto const hit = std::find_if(rows.begin(), rows.end(), [](row_t const& r) { return r.Has(kCollision); });
    ASSERT_NE(hit, rows.end()) << "no collision";
    EXPECT_NEAR(hit->y, kGateY, 1.0f);
    EXPECT_NEAR(hit->x, kLeftPoleX, 1.0f);
}

}  // namespace
