// A font's glyph table (BMFont text), through the parse the font loader runs on each table.

#include "fuzz_support.h"
#include "gfx_src/font_table.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures(
        [&] { (void)gfx::ParseFontTable(zuv_fuzz::as_text(data, size), "Fuzz", "fuzz_rgba.txt"); });
    return 0;
}
