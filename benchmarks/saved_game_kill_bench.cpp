// The game killed 1,000 times at random instants while it saves (tests/support/saved_game_kill_loop.h),
// over four data folders side by side; prints the kills, how many hit a write, the imports checked
// against the last stored save, the smallest margin, the faults and the time a run takes.
//
//   build/bench/bin/saved_game_kill_bench [work folder] [kills] [chains]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "support/saved_game_kill_loop.h"

int main(int argc, char** argv) {
    test::kill_loop_options_t options;
    options.game = ZUVELLA_BIN;
    options.folder = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "zuv_kill_bench").string();
    options.kills = argc > 2 ? std::atoi(argv[2]) : 1000;
    options.chains = argc > 3 ? std::atoi(argv[3]) : 4;
    options.seed = std::random_device{}();
    test::kill_loop_result_t result = test::run_kill_loop(options);
    test::check_recovery_from_one_copy(options, result.faults);
    std::printf("kills %d\nkills during a write %d\nimports checked %d\nsmallest margin %lld\nfaults %zu\n"
                "wall time %.1f s\ntime a run %.2f s\nchains %d\nseed %u\n",
                result.kills, result.kills_during_write, result.imports_checked,
                static_cast<long long>(result.smallest_margin), result.faults.size(), result.seconds,
                result.seconds_per_run, options.chains, options.seed);
    for (auto const& fault : result.faults)
        std::printf("FAULT: %s\n", fault.c_str());
    return result.faults.empty() ? 0 : 1;
}
