#include <iostream>

namespace {

// The game logs to standard output, and every assertion that fails on a bad file logs three lines.
// A fuzzer meets millions of bad files: a failed stream makes each log line cost nothing to write.
struct quiet_logs_t {
    quiet_logs_t() { std::cout.setstate(std::ios::badbit); }
} const quiet_logs;

}  // namespace
