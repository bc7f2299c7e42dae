// A configuration group file as its author writes it (plain text): scrambled here, then read
// through the game's path, so mutations act on the text the parser sees.

#include "config_table_read.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string stored(zuv_fuzz::as_text(data, size));
    misc::scramble::scramble(stored);
    zuv_fuzz::expect_failures([&] { zuv_fuzz::build_config_table(stored); });
    return 0;
}
