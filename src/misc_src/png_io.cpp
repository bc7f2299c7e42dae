#include "misc_src/png_io.h"

#include <lodepng.h>
#include <stb_image.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "math_src/checked_cast.h"
#include "util_src/exception.h"
#include "util_src/parallel.h"

namespace misc {
namespace {

void release(std::vector<unsigned char>& bytes) {
    bytes.clear();
    bytes.shrink_to_fit();
}

// Whether every Huffman table the JPEG in `bytes` defines is one stb_image can build: at most 256
// codes (its tables hold 256 values and 257 code lengths, and it does not check the sum before filling
// them), all inside their segment. The header segments are walked by their lengths up to the first
// scan, as stb_image reads them when they are well formed; after that every FF C4 pair is taken as a
// table definition, since inside a well-formed scan 0xFF is followed only by 0x00 or a restart marker.
bool jpeg_huffman_tables_fit(std::span<unsigned char const> bytes) {
    auto tables_fit = [&](std::size_t at) {
        // `at` is the first byte after FF C4: the segment's length (itself included), then the tables.
        if (at + 2 > bytes.size())
            return true;  // the file ends first: stb_image fails on its own
        std::size_t const length = (std::size_t{bytes[at]} << 8) | bytes[at + 1];
        if (length < 2)
            return false;
        std::size_t const end = std::min(at + length, bytes.size());
        for (std::size_t table = at + 2; table < end;) {
            if (table + 17 > end)
                return false;
            std::size_t codes = 0;
            for (std::size_t i = 1; i <= 16; ++i)
                codes += bytes[table + i];
            if (codes > 256 || table + 17 + codes > end)
                return false;
            table += 17 + codes;
        }
        return true;
    };
    constexpr unsigned char k_dht = 0xC4;
    constexpr unsigned char k_sos = 0xDA;
    std::size_t at = 2;  // after the start-of-image marker
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xFF) {
            ++at;  // stb_image skips bytes between segments one at a time
            continue;
        }
        unsigned char const marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9))
            continue;  // no segment follows
        if (marker == k_dht && !tables_fit(at))
            return false;
        if (marker == k_sos)
            break;
        if (at + 2 > bytes.size())
            return true;
        at += (std::size_t{bytes[at]} << 8) | bytes[at + 1];
    }
    for (std::size_t i = at; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == k_dht && !tables_fit(i + 2))
            return false;
    }
    return true;
}

bool is_png(std::span<unsigned char const> bytes) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= sizeof signature && std::memcmp(bytes.data(), signature, sizeof signature) == 0;
}

// Whether every chunk of the PNG in `bytes` lies inside the file. stb_image sizes its buffer for the
// image data by the lengths the chunks declare and grows it before reading them, so one chunk claiming
// 2 GB costs that much memory whatever the file's length. A file that ends early (without IEND) is left
// to the decoder.
bool png_chunks_fit(std::span<unsigned char const> bytes) {
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        std::uint32_t const length = std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
                                     std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
        if (length > bytes.size() - at - 12)
            return false;
        if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0)
            return true;
        at += std::size_t{length} + 12;
    }
    return true;
}

// Throws when a declared size is past what any of the game's images needs: decoding costs time and
// memory in proportion to the declared size, whatever the file's length.
void refuse_oversized(std::int64_t width, std::int64_t height) {
    if (width > max_image_side || height > max_image_side || width * height > max_image_pixels)
        throw util::exception("image of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels, larger than an image part may be (" +
                                std::to_string(max_image_side) + " pixels a side, " +
                                std::to_string(max_image_pixels) + " in all)");
}

bool is_jpeg(std::span<unsigned char const> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// `channels` bytes per pixel (1 grey, 4 RGBA), rows top to bottom.
std::optional<math::marray<unsigned char>> decode_u8(std::vector<unsigned char>& bytes, int channels) {
    // stb_image takes an int length; a larger buffer is no image it could read anyway.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX) ||
        (is_jpeg(bytes) && !jpeg_huffman_tables_fit(bytes)) || (is_png(bytes) && !png_chunks_fit(bytes))) {
        release(bytes);
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    int channels_in_file = 0;
    // The size the header declares, read before anything is decoded.
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels_in_file) != 0) {
        try {
            refuse_oversized(width, height);
        } catch (...) {
            release(bytes);
            throw;
        }
    }
    stbi_uc* const pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                                  &height, &channels_in_file, channels);
    release(bytes);
    if (!pixels)
        return std::nullopt;
    std::size_t const count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(channels);
    std::vector<unsigned char> cells(pixels, pixels + count);
    stbi_image_free(pixels);
    return math::marray<unsigned char>({width * channels, height}, std::move(cells));
}

std::optional<math::marray<unsigned char>> decode_grey_u8(std::vector<unsigned char>& bytes) {
    return decode_u8(bytes, 1);
}

}  // namespace

math::marray<math::Vec4<float>> load_png_rgba_f(std::vector<unsigned char> bytes) {
    std::vector<unsigned char> rgba16;
    unsigned width = 0;
    unsigned height = 0;
    {
        lodepng::State header;
        if (lodepng_inspect(&width, &height, &header, bytes.data(), bytes.size()) == 0)
            refuse_oversized(width, height);
    }
    unsigned const error = lodepng::decode(rgba16, width, height, bytes.data(), bytes.size(), LCT_RGBA, 16);
    KESTEL_ASSERT_MSG(error == 0, "lode png decoder error " << error << ": " << lodepng_error_text(error));
    release(bytes);

    std::int32_t const w = math::checked_cast<std::int32_t>(width);
    std::int32_t const h = math::checked_cast<std::int32_t>(height);
    std::size_t const row_pixels = width;
    std::vector<math::Vec4<float>> cells(row_pixels * height);
    // Four channels of two bytes each, high byte first.
    util::par_for(0, height, [&](unsigned long y) {
        unsigned char const* src = rgba16.data() + y * row_pixels * 8;
        math::Vec4<float>* dst = cells.data() + y * row_pixels;
        auto channel = [](unsigned char const* p) {
            return static_cast<float>((p[0] << 8) | p[1]) / 65535.0f;
        };
        for (std::size_t x = 0; x < row_pixels; ++x, src += 8)
            dst[x] = {channel(src), channel(src + 2), channel(src + 4), channel(src + 6)};
    });
    return math::marray<math::Vec4<float>>({w, h}, std::move(cells));
}

math::marray<unsigned char> load_png_grey_u8_or_throw(std::vector<unsigned char> bytes) {
    std::optional<math::marray<unsigned char>> image = decode_grey_u8(bytes);
    if (!image)
        throw util::exception("Load png error");
    return std::move(*image);
}

rgba8_image_t load_png_rgba8_or_throw(std::vector<unsigned char> bytes) {
    std::optional<math::marray<unsigned char>> image = decode_u8(bytes, 4);
    if (!image)
        throw util::exception("Load png error");
    return rgba8_image_t{
        .width = image->size().width / 4, .height = image->size().height, .texels = image->data()};
}

math::marray<unsigned char> load_png_grey_u8(std::vector<unsigned char> bytes) {
    std::optional<math::marray<unsigned char>> image = decode_grey_u8(bytes);
    if (!image)
        return math::marray<unsigned char>({0, 0}, {});
    return std::move(*image);
}

}  // namespace misc
