// A font atlas baked without compression ("<font>_rgba.r8"): magic, sides, then the coverage bytes.

#include "fuzz_support.h"
#include "gfx_src/font_atlas.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures(
        [&] { (void)gfx::ParseRawFontAtlas(zuv_fuzz::as_bytes(data, size), "fuzz", "fuzz_rgba.r8"); });
    return 0;
}
