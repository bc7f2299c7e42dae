// The binary shader blob of the preference folder: program sources, driver binaries and names
// (holders built, never linked here).

#include <span>

#include "fuzz_support.h"
#include "gl_src/shader_blob.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] {
        std::span<unsigned char const> const bytes(data, size);
        // The key the seeds were written with, and one that no blob carries.
        (void)gl::ReadShaderBlob(bytes, 42);
        (void)gl::ReadShaderBlob(bytes, 0);
    });
    return 0;
}
