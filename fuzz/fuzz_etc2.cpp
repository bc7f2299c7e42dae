// An ".etc2" container (texture assets and the scenes' occlusion parts), then its levels unpacked to
// plain texels as the game textures are while loading. The reader asserts on empty bytes, which the
// part loader refuses before calling it, so an empty input is skipped too.

#include <algorithm>

#include "fuzz_support.h"
#include "gfx_src/compress_texture.h"
#include "gfx_src/etc2_decode.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<unsigned char> const bytes = zuv_fuzz::as_bytes(data, size);
    zuv_fuzz::expect_failures([&] {
        gl::CompressedTexture const texture = gfx::CompressTexture::LoadCompressedTexture(bytes, "fuzz.etc2");
        std::uint32_t width = texture.width;
        std::uint32_t height = texture.height;
        for (auto const& level : texture.levels) {
            (void)gfx::DecodeEtc2Level(texture.format, width, height, level, "fuzz.etc2");
            width = std::max(width / 2, 1u);
            height = std::max(height / 2, 1u);
        }
    });
    return 0;
}
