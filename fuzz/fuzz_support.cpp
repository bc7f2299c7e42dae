#include <iostream>

#include "util_src/parallel.h"

namespace {

// Set up once per process, before the first input.
struct fuzz_process_t {
    fuzz_process_t() {
        // The game logs to standard output, and every assertion that fails on a bad file logs three
        // lines. A fuzzer meets millions of bad files: a failed stream makes each line cost nothing.
        std::cout.setstate(std::ios::badbit);
        // The mesh and image loops would start four threads per loop for inputs of a few hundred
        // bytes; on the calling thread the model loaders run many times faster.
        util::par_run_inline = true;
    }
} const fuzz_process;

}  // namespace
