// A GLSL source file as its author writes it (plain), through the shader fetcher's text steps.

#include "fuzz_support.h"
#include "shader_source_read.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures(
        [&] { zuv_fuzz::build_program_stages(std::string(zuv_fuzz::as_text(data, size)), false); });
    return 0;
}
