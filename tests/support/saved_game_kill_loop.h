#pragma once
// Kills the game at random instants while it saves, and checks that nothing a completed save
// reported is lost. Shared by the kill test (tests/application_src) and its benchmark.
//
// Each chain is a data folder of its own. A run of the chain starts the game headless on a script
// that collects a new item every few frames (each an important change, saved by the next update)
// and sends SIGKILL: half the runs at a random 0 to `max_kill_delay_ms` after the first save request
// is in the log, the others aimed at a write, 0 to `max_write_kill_delay_us` after one of the first
// six requests. The next run of the same chain must import at least the progress of the last
// save the killed run reported ("Saved game stored, progress N"), and no local or cloud copy that
// was readable before a run may be missing or unreadable after it.

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct kill_loop_options_t {
    std::string game;       // the game binary
    std::string folder;     // the chains' data folders go below it (emptied first)
    int kills = 200;        // runs killed, over all chains
    int chains = 4;         // run side by side
    int max_kill_delay_ms = 1500;
    int max_write_kill_delay_us = 20000;
    std::uint32_t seed = 1;
};

struct kill_loop_result_t {
    int kills = 0;
    int kills_during_write = 0;      // a save request was in the log without its "stored" line
    int imports_checked = 0;         // runs whose import was compared with the last stored save
    std::int64_t smallest_margin = -1;  // imported minus last stored progress, over the checks
    std::vector<std::string> faults;    // empty when every check held
    double seconds = 0;
    double seconds_per_run = 0;
};

kill_loop_result_t run_kill_loop(kill_loop_options_t const& options);

// In a chain folder that holds three readable generations, corrupts or truncates two files at a
// time (every pair, each way) and checks that the game imports the progress of the third. Faults are
// appended.
void check_recovery_from_one_copy(kill_loop_options_t const& options, std::vector<std::string>& faults);

}  // namespace test
