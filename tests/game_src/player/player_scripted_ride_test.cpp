// End to end through the game binary: on each demo mountain a script with a virtual controller
// (skate pushes, turns left and right, a jump; scripts/<mountain>_ride.txt) rides for 60 s of game
// time at a fixed step of 1/60 s, from the mountain's start. The trace the game writes (--trace)
// shows at least 150 m of descent, the rider never below the terrain and no fall, and it is the
// same, byte for byte, whether the frame driver's worker runs its jobs on its thread or inline (but
// for its "audio" column, the output frames mixed so far, which the wall clock paces). The turns on
// the mountain's steep snow throw snow pebbles, which the frame statistics count. On each valley
// floor, short scripts put the rider down at 25 m/s to brake and to slide-turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

struct run_t {
    int exit_code = -1;
    std::string log;
    std::string trace;
};

// Runs the game on `mountain` with a preference folder of its own: the mountain is where it starts,
// and the sport is chosen already (else the first start asks for it in a popup that holds the
// rider).
run_t RideMountain(std::string const& mountain, std::string const& script, bool inline_worker,
                   int frames = 6000) {
    std::string const name = mountain + (inline_worker ? "_inline" : "_worker") +
                             (frames == 6000 ? "" : "_" + std::to_string(frames));
    std::filesystem::path const dir = std::filesystem::path(test::output_dir()) / ("ride_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::path const prefs = dir / "xdg" / "brenholt" / "zuvella";
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs / "brenholt_preferences_local.json")
        << "start_location:" << mountain << "\nis_sport_selected:1\nplayer_sport:1\n";
    std::string const trace_path = (dir / "trace.tsv").string();
    std::string const command = "XDG_DATA_HOME='" + (dir / "xdg").string() +
                                "' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" ZUVELLA_BIN
                                "' --frames " + std::to_string(frames) + " --fixed-step 0.0166667 --window 64x64 --script '" +
                                script + "' --frame-stats --trace '" + trace_path + "'" +
                                (inline_worker ? " --inline-worker" : "") + " 2>&1";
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

struct row_t {
    float time = 0, x = 0, y = 0, z = 0, speed = 0, heading = 0, ground = 0;
    std::string state;
    std::vector<int> events;
};

// The trace's rows by the names of its first line, so a column added later does not shift them.
std::vector<row_t> ParseTrace(std::string const& trace) {
    std::istringstream in(trace);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    {
        std::istringstream header(line);
        for (std::string name; std::getline(header, name, '\t');)
            names.push_back(name);
    }
    auto const column = [&](char const* name) {
        auto const at = std::find(names.begin(), names.end(), name);
        EXPECT_NE(at, names.end()) << "no column " << name;
        return static_cast<std::size_t>(at - names.begin());
    };
    std::size_t const time = column("time"), x = column("x"), y = column("y"), z = column("z"),
                      speed = column("speed"), heading = column("heading"), ground = column("ground"),
                      state = column("state"), events = column("events");
    std::vector<row_t> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        cells.resize(names.size());
        row_t row{.time = std::stof(cells[time]), .x = std::stof(cells[x]), .y = std::stof(cells[y]),
                  .z = std::stof(cells[z]), .speed = std::stof(cells[speed]), .heading = std::stof(cells[heading]),
                  .ground = std::stof(cells[ground]), .state = cells[state]};
        std::istringstream list(cells[events]);
        for (std::string type; std::getline(list, type, ',');)
            row.events.push_back(std::stoi(type));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The trace without the column named `name`.
std::string WithoutColumn(std::string const& trace, std::string const& name) {
    std::istringstream in(trace);
    std::string line, out;
    std::size_t drop = std::string::npos;
    for (bool header = true; std::getline(in, line); header = false) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        if (header)
            drop = static_cast<std::size_t>(std::find(cells.begin(), cells.end(), name) - cells.begin());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i == drop)
                continue;
            out += cells[i];
            out += '\t';
        }
        out += '\n';
    }
    return out;
}

bool Raised(row_t const& row, int type) {
    return std::find(row.events.begin(), row.events.end(), type) != row.events.end();
}

class ScriptedRide : public testing::TestWithParam<char const*> {};

TEST_P(ScriptedRide, AMinuteDescendsWithoutFallingAndRepeatsInline) {
    std::string const mountain = GetParam();
    std::string const script = std::string(ZUV_PLAYER_SCRIPTS) + "/" + mountain + "_ride.txt";
    run_t worker, inline_run;
    std::thread other([&] { inline_run = RideMountain(mountain, script, true); });
    worker = RideMountain(mountain, script, false);
    other.join();
    ASSERT_EQ(worker.exit_code, 0) << worker.log;
    ASSERT_EQ(inline_run.exit_code, 0) << inline_run.log;
    EXPECT_NE(worker.log.find("Installed scene " + mountain), std::string::npos) << "not started on " << mountain;

    std::vector<row_t> const rows = ParseTrace(worker.trace);
    ASSERT_FALSE(rows.empty()) << "the rider never moved: is the menu still open?\n" << worker.log;
    float const start = rows.front().time;
    float const top = rows.front().z;
    float lowest = top, lowest_gap = 1e9f;
    bool jumped = false, airborne = false, fell = false;
    for (row_t const& row : rows) {
        ASSERT_GE(row.time, start);
        if (row.time > start + 60.0f)
            break;
        lowest = std::min(lowest, row.z);
        lowest_gap = std::min(lowest_gap, row.z - row.ground);
        jumped |= Raised(row, 127);    // the jump impulse
        airborne |= row.state == "air";
        fell |= Raised(row, 130) || row.state == "tumbling";
    }
    std::cout << mountain << ": " << rows.size() << " frames, descent " << top - lowest << " m, lowest gap "
              << lowest_gap << " m\n";
    EXPECT_GE(rows.back().time - start, 60.0f) << "less than a minute of riding";
    EXPECT_GE(top - lowest, 150.0f);
    EXPECT_GE(lowest_gap, 0.0f) << "the rider went below the terrain";
    EXPECT_FALSE(fell);
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(airborne);
    std::size_t const pebbles_at = worker.log.find("frame stats: snow pebbles per game update median ");
    ASSERT_NE(pebbles_at, std::string::npos) << worker.log;
    unsigned median = 0, most = 0;
    ASSERT_EQ(std::sscanf(worker.log.c_str() + pebbles_at,
                          "frame stats: snow pebbles per game update median %u, most %u", &median, &most),
              2);
    std::cout << mountain << ": snow pebbles per update median " << median << ", most " << most << "\n";
    EXPECT_GE(most, 5u) << "the turns threw no snow";
    // Byte for byte: the same game frames, times and events on the worker thread and inline.
    EXPECT_TRUE(WithoutColumn(worker.trace, "audio") == WithoutColumn(inline_run.trace, "audio"))
        << "the traces differ; first rows:\n"
        << worker.trace.substr(0, 300) << "\n"
        << inline_run.trace.substr(0, 300);
}

// The first steep stretch from the start crosses the mountain's snow-slide trigger and the trigger
// circle of its avalanche: each is set off once (outside a challenge the slide carries nobody), and
// the avalanche flows on down the slope.
TEST_P(ScriptedRide, TheFirstStretchSetsOffTheSnowSlideAndTheAvalancheOnce) {
    std::string const mountain = GetParam();
    std::string const script = std::string(ZUV_PLAYER_SCRIPTS) + "/" + mountain + "_ride.txt";
    run_t const run = RideMountain(mountain, script, false, 1500);
    ASSERT_EQ(run.exit_code, 0) << run.log;
    auto const count = [&run](std::string const& what) {
        std::size_t n = 0;
        for (std::size_t at = run.log.find(what); at != std::string::npos; at = run.log.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Snow slide set off by trigger"), 1u) << run.log;
    EXPECT_EQ(count("Avalanche started at"), 1u) << run.log;
    EXPECT_GE(count("has flowed about 50 m"), 1u) << run.log;
}

// How far apart two headings are, degrees (0 to 180).
float DegreesApart(float a, float b) {
    return std::fabs(std::remainder(a - b, 360.0f));
}

// The rows from each warp (the rider jumping more than 5 m between two rows) to the next.
std::vector<std::vector<row_t>> SplitAtWarps(std::vector<row_t> const& rows) {
    std::vector<std::vector<row_t>> runs;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        float const jump = std::hypot(rows[i].x - rows[i - 1].x, rows[i].y - rows[i - 1].y);
        if (jump > 5.0f)
            runs.emplace_back();
        if (!runs.empty())
            runs.back().push_back(rows[i]);
    }
    return runs;
}

// On each mountain's valley floor from 25 m/s (scripts/<mountain>_flat_brake.txt): the controller's
// brake and the brake by touch (a pole dragged down) stop the rider within 10 m of where they take
// hold, and a 1.5 s slide turn loses speed although the ground falls less than a metre.
TEST_P(ScriptedRide, OnAFlatTheBrakeStopsTheRiderAndASlideTurnLosesSpeed) {
    std::string const mountain = GetParam();
    std::string const script = std::string(ZUV_PLAYER_SCRIPTS) + "/" + mountain + "_flat_brake.txt";
    run_t const run = RideMountain(mountain, script, false, 940);
    ASSERT_EQ(run.exit_code, 0) << run.log;
    std::vector<std::vector<row_t>> const runs = SplitAtWarps(ParseTrace(run.trace));
    ASSERT_EQ(runs.size(), 3u) << "three warps";
    struct case_t {
        char const* what;
        bool brakes;  // else a slide turn
    };
    case_t const cases[] = {{"controller brake", true}, {"slide turn", false}, {"touch brake", true}};
    for (std::size_t k = 0; k < 3; ++k) {
        std::vector<row_t> const& r = runs[k];
        case_t const& c = cases[k];
        ASSERT_GT(r.size(), 95u) << c.what;
        EXPECT_NEAR(r.front().speed, 25.0f, 0.1f) << c.what;
        float lowest_ground = r.front().ground, highest_ground = r.front().ground;
        for (row_t const& row : r) {
            lowest_ground = std::min(lowest_ground, row.ground);
            highest_ground = std::max(highest_ground, row.ground);
            EXPECT_EQ(row.state, "riding") << c.what << " at " << row.time;
        }
        EXPECT_LT(highest_ground - lowest_ground, 1.0f) << c.what << ": not a flat";
        if (c.brakes) {
            // Where the brake takes hold: the first frame that loses more than 0.3 m/s.
            std::size_t hold = 1;
            while (hold < r.size() && r[hold - 1].speed - r[hold].speed <= 0.3f)
                ++hold;
            ASSERT_LT(hold, 10u) << c.what << ": the brake took no hold";
            std::size_t stop = hold;
            while (stop < r.size() && r[stop].speed > 0.01f)
                ++stop;
            ASSERT_LT(stop, r.size()) << c.what << ": never stopped";
            float const distance = std::hypot(r[stop].x - r[hold - 1].x, r[stop].y - r[hold - 1].y);
            std::cout << mountain << " " << c.what << ": stopped in " << distance << " m, "
                      << r[stop].time - r[hold - 1].time << " s\n";
            EXPECT_LE(distance, 10.0f) << c.what;
            EXPECT_LT(DegreesApart(r.back().heading, r.front().heading), 2.0f) << c.what << ": went straight";
        } else {
            row_t const& after = r[90];
            std::cout << mountain << " " << c.what << ": " << r.front().speed << " to " << after.speed
                      << " m/s in 1.5 s, turned " << DegreesApart(after.heading, r.front().heading) << " degrees\n";
            EXPECT_LT(after.speed, 22.0f) << c.what;
            EXPECT_GT(DegreesApart(after.heading, r.front().heading), 45.0f) << c.what << ": it turned";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DemoMountains, ScriptedRide, testing::Values("firnhorn", "kaltsee"));

}  // namespace
