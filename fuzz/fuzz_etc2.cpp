// An ".etc2" container (texture assets and the scenes' occlusion parts). The reader asserts on
// empty bytes, which the part loader refuses before calling it, so an empty input is skipped too.

#include "fuzz_support.h"
#include "gfx_src/compress_texture.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<unsigned char> const bytes = zuv_fuzz::as_bytes(data, size);
    zuv_fuzz::expect_failures([&] { (void)gfx::CompressTexture::LoadCompressedTexture(bytes, "fuzz.etc2"); });
    return 0;
}
