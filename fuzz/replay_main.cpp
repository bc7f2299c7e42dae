// Replays inputs through a fuzz target's LLVMFuzzerTestOneInput without libFuzzer: each argument is
// a file or a folder (its regular files, in name order, not recursive). Used by ctest to keep the
// seed corpus and every saved reproducer passing in the ASan + UBSan build.
//
//   fuzz_obj_replay build/test/fuzz-corpus/fuzz_obj fuzz/seeds/fuzz_obj
//
// Exit 0 when every input ran (a fault aborts through the sanitizers), 1 when an argument cannot
// be read or no input was found at all.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_support.h"

namespace {

bool replay_file(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<std::uint8_t> const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "replay %s (%zu bytes)\n", path.c_str(), bytes.size());
    // An empty vector's data() may be null; libFuzzer never passes null.
    std::uint8_t const empty = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t inputs = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path const arg = argv[i];
        std::vector<std::filesystem::path> files;
        std::error_code error;
        if (std::filesystem::is_directory(arg, error)) {
            for (auto const& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(arg);
        }
        for (auto const& file : files) {
            if (!replay_file(file)) return 1;
            ++inputs;
        }
    }
    std::fprintf(stderr, "%zu inputs replayed\n", inputs);
    return inputs == 0 ? 1 : 0;
}
