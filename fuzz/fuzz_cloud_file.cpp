// The local cloud copies of the Game Center stand-in: one input read both as a leaderboard file and
// as a saved-game file; whatever decodes must encode back to the same bytes.

#include <cstdlib>

#include "fuzz_support.h"
#include "kestel_src/detail/local_cloud_files.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::vector<std::uint8_t> const bytes(data, data + size);
    std::string error;
    if (auto const rows = kestel::local_cloud::decode_leaderboard(bytes, error))
        if (kestel::local_cloud::encode_leaderboard(*rows) != bytes) std::abort();
    if (auto const saved = kestel::local_cloud::decode_saved_game(bytes, error))
        if (kestel::local_cloud::encode_saved_game(*saved) != bytes) std::abort();
    return 0;
}
