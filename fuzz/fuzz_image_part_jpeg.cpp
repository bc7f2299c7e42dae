// The ski-mark image part (JPEG), decoded by the tolerant grey decoder the ski-mark loader calls.

#include "fuzz_support.h"
#include "misc_src/png_io.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] { (void)misc::load_png_grey_u8(zuv_fuzz::as_bytes(data, size)); });
    return 0;
}
