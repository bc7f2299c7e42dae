// The game killed at random instants while it saves (ctest label "kill"): see
// support/saved_game_kill_loop.h. Arguments: the game binary and a work folder; prints its figures
// and exits 1 on any fault.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "support/saved_game_kill_loop.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <game binary> <work folder> [kills] [chains]\n", argv[0]);
        return 2;
    }
    test::kill_loop_options_t options;
    options.game = argv[1];
    options.folder = argv[2];
    if (argc > 3)
        options.kills = std::atoi(argv[3]);
    if (argc > 4)
        options.chains = std::atoi(argv[4]);
    options.seed = std::random_device{}();
    test::kill_loop_result_t result = test::run_kill_loop(options);
    test::check_recovery_from_one_copy(options, result.faults);
    std::printf("kills %d (during a write %d), imports checked %d, smallest margin %lld, %.1f s (%.2f s a run), seed %u\n",
                result.kills, result.kills_during_write, result.imports_checked,
                static_cast<long long>(result.smallest_margin), result.seconds, result.seconds_per_run, options.seed);
    for (auto const& fault : result.faults)
        std::printf("FAULT: %s\n", fault.c_str());
    return result.faults.empty() && result.imports_checked > 0 ? 0 : 1;
}
