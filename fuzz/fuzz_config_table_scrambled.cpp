// A configuration group file as the assets store it (scrambled bytes), read through the game's path.

#include "config_table_read.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const stored(zuv_fuzz::as_text(data, size));
    zuv_fuzz::expect_failures([&] { zuv_fuzz::build_config_table(stored); });
    return 0;
}
