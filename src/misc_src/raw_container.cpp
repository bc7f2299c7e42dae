/*
 * Packs a byte string into a 16-byte header followed by a one-row grey PNG, and unpacks it again.
 * Packing sums the raw data, encodes it as pixels and puts the header in front. Unpacking works
 * inwards: the magic, the dimensions in the PNG header, the full decode and last the sum of the
 * decoded bytes. Each check must pass before the next step runs, and a failed one gives none.
 */
#include "misc_src/raw_container.h"

#include <lodepng.h>

#include <cstdint>
#include <cstring>
#include <sstream>

#include "util_src/exception.h"
#include "util_src/log.h"

namespace misc {
namespace {

constexpr std::string_view magic = "topngzip";
constexpr std::size_t header_size = 16;

std::uint32_t byte_sum(std::span<unsigned char const> data) {
    // Unsigned addition wraps modulo 2^32. The bytes 1, 2 and 255 give 258, which the header
    // stores as 02 01 00 00.
    std::uint32_t sum = 0;
    for (unsigned char b : data)
        sum += b;
    return sum;
}

void put_header(std::vector<unsigned char>& out, std::uint32_t checksum) {
    out.insert(out.end(), magic.begin(), magic.end());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(checksum >> (8 * i)));
    out.insert(out.end(), 4, 0);
}

// Needs at least 12 bytes; raw_decompress has checked for the full header before it calls this.
std::uint32_t stored_checksum(std::span<unsigned char const> bytes) {
    std::uint32_t sum = 0;
    for (int i = 0; i < 4; ++i)
        sum |= std::uint32_t{bytes[8 + i]} << (8 * i);
    return sum;
}

}  // namespace

std::vector<unsigned char> raw_compress(std::string_view data) {
    std::vector<unsigned char> out;
    // A PNG cannot have zero width, so empty data becomes the header alone, with a sum of 0.
    if (data.empty()) {
        put_header(out, 0);
        return out;
    }
    // A PNG row is at most 2^31 - 1 pixels wide.
    KESTEL_ASSERT_MSG(data.size() <= 0x7fffffffu, "size:" << data.size());
    auto const* pixels = reinterpret_cast<unsigned char const*>(data.data());
    std::vector<unsigned char> png;
    unsigned const error = lodepng::encode(png, pixels, static_cast<unsigned>(data.size()), 1, LCT_GREY, 8);
    if (error != 0) {
        std::ostringstream text;
        text << "lode png encoder error " << error << ": " << lodepng_error_text(error);
        throw util::exception(text.str());
    }
    out.reserve(header_size + png.size());
    put_header(out, byte_sum({pixels, data.size()}));
    out.insert(out.end(), png.begin(), png.end());
    return out;
}

std::optional<std::vector<unsigned char>> raw_decompress(std::span<unsigned char const> bytes) {
    if (bytes.size() < header_size || std::memcmp(bytes.data(), magic.data(), magic.size()) != 0)
        return std::nullopt;
    if (bytes.size() == header_size)
        return std::vector<unsigned char>{};
    std::span<unsigned char const> const png = bytes.subspan(header_size);

    lodepng::State state;
    unsigned width = 0;
    unsigned height = 0;
    // Reads the PNG's header without decoding pixels, so a bad size is refused before memory is
    // spent on it.
    unsigned error = lodepng_inspect(&width, &height, &state, png.data(), png.size());
    if (error != 0) {
        LOG_W << "lode png decoder error " << error << ": " << lodepng_error_text(error);
        return std::nullopt;
    }
    if (height != 1 || width == 0 || width > raw_container_max_bytes) {
        LOG_W << "topngzip image out of bounds"
              << "width:" << width << "height:" << height;
        return std::nullopt;
    }

    // Asks the decoder for one byte per pixel, so a row of `width` pixels yields `width` data
    // bytes.
    state.info_raw.colortype = LCT_GREY;
    state.info_raw.bitdepth = 8;
    // One filter byte and up to 8 bytes a pixel (16-bit RGBA) for the one scanline.
    state.decoder.zlibsettings.max_output_size = 1 + 8 * raw_container_max_bytes;
    std::vector<unsigned char> data;
    error = lodepng::decode(data, width, height, state, png.data(), png.size());
    if (error != 0) {
        LOG_W << "lode png decoder error " << error << ": " << lodepng_error_text(error);
        return std::nullopt;
    }

    std::uint32_t const stored = stored_checksum(bytes);
    // Taken over the decoded bytes, as raw_compress took it before encoding, so the two sums are
    // comparable.
    std::uint32_t const sum = byte_sum(data);
    if (sum != stored) {
        LOG_W << "Checksum error"
              << "[" << stored << "]" << sum;
        return std::nullopt;
    }
    return data;
}

}  // namespace misc
