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

#include "game_src/ghost/ghost_recorder.h"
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

struct ride_options_t {
    std::string folder;        // under the test output folder; empty: "gate_<script>"
    bool fresh = true;         // the folder is emptied first, with a player's preferences
    int frames = 1000;
    std::string window = "64x64";
    std::string extra;         // further options of the game binary
};

std::vector<row_t> Ride(std::string const& name, ride_options_t const& o = {}) {
    std::filesystem::path const dir =
        std::filesystem::path(test::output_dir()) / (o.folder.empty() ? "gate_" + name : o.folder);
    std::filesystem::path const prefs = dir / "xdg" / "brenholt" / "zuvella";
    if (o.fresh) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(prefs);
        std::ofstream(prefs / "brenholt_preferences_local.json")
            << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n";
    }
    std::string const trace_path = (dir / ("trace_" + name + ".tsv")).string();
    std::string const command =
        "XDG_DATA_HOME='" + (dir / "xdg").string() +
        "' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" ZUVELLA_BIN "' --frames " +
        std::to_string(o.frames) + " --fixed-step 0.0166667 --window " + o.window + " --script '" ZUV_PLAYER_SCRIPTS
        "/firnhorn_gate_" + name + ".txt' --trace '" + trace_path + "' " + o.extra + " > '" +
        (dir / ("log_" + name + ".txt")).string() + "' 2>&1";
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

// Two runs in one preference folder. The first goes through the start gate, then steers off the
// straight line and is given up by the rewind two seconds in: its ghost file is there after the game quit. The
// second, in a new game, goes straight on: the first run rides beside it as a ghost (the screenshot
// ghost_beside.png shows both riders), and then the replay of the first run is chosen, whose camera
// follows the replayed ghost (ghost_replay.png).
TEST(SlalomGateRide, TheSecondRunRidesBesideTheFirstAsAGhost) {
    std::string const folder = "gate_ghost";
    std::filesystem::path const dir = std::filesystem::path(test::output_dir()) / folder;
    std::filesystem::path const app = dir / "xdg" / "brenholt" / "zuvella";
    std::string const file = game::GhostFileName("firnhorn", "Firnhorn Slalom", "last");
    Ride("ghost_first", {.folder = folder, .frames = 1070});
    std::ifstream in(app / file, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no ghost file after the first game: " << file;
    std::vector<unsigned char> const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<game::GhostRecorder> const first = game::make_from_floats(game::GhostBytesToFloats(bytes));
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->result.has_value()) << "a run given up has no result";
    EXPECT_EQ(first->sport, 1);
    ASSERT_GE(first->track.times.size(), 20u);  // about 2 s, a sample every 0.07 s
    EXPECT_GT(first->track.times.back(), 1.5f);
    EXPECT_FALSE(std::filesystem::exists(app / game::GhostFileName("firnhorn", "Firnhorn Slalom", "best")));

    std::filesystem::path const beside = dir / "ghost_beside.png";
    std::filesystem::path const replay = dir / "ghost_replay.png";
    std::vector<row_t> const rows =
        Ride("ghost_second", {.folder = folder,
                              .fresh = false,
                              .frames = 1110,
                              .window = "320x180",
                              .extra = "--screenshot 1045:'" + beside.string() + "' --screenshot 1105:'" +
                                       replay.string() + "'"});
    std::ifstream log(dir / "log_ghost_second.txt");
    std::string const text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Ghost read: " + file), std::string::npos) << "the second game read no ghost";
    // The ghost steered off, the rider went straight on: 1.75 s into the run they are metres apart
    // (the ghost's ski tip and the rider's centre; about 1.5 m while both ride the same line).
    std::size_t const at = Crossing(rows);
    ASSERT_LT(at + 105, rows.size());
    std::size_t const k = static_cast<std::size_t>(
        std::upper_bound(first->track.times.begin(), first->track.times.end(), 1.75f) - first->track.times.begin());
    ASSERT_LT(k, first->track.parts.size());
    math::Vec3<float> const ghost = first->track.parts[k][0].from;
    EXPECT_GT(std::hypot(ghost.x - rows[at + 105].x, ghost.y - rows[at + 105].y), 3.0f);
    EXPECT_TRUE(std::filesystem::exists(beside));
    EXPECT_TRUE(std::filesystem::exists(replay));
}

}  // namespace
