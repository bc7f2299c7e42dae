// A PNG decoded to RGBA floats (misc::load_png_rgba_f, LodePNG), the colour image reader.

#include "fuzz_support.h"
#include "misc_src/png_io.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] { (void)misc::load_png_rgba_f(zuv_fuzz::as_bytes(data, size)); });
    return 0;
}
