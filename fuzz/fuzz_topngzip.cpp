// A "topngzip" container, the saved game's on-disc and cloud form.

#include "fuzz_support.h"
#include "misc_src/raw_container.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] { (void)misc::raw_decompress({data, size}); });
    return 0;
}
