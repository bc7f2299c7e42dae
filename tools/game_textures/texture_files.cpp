/*
 * Writes finished images and raw bytes to disk; both writers hand any error they detect to fail(),
 * which ends the process, so callers get no result to check.
 */
#include "texture_files.h"

#include <lodepng.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace gt {

void fail(std::string const& message) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
    std::exit(1);
}

void write_png(std::string const& path, etc2::image_u8_t const& img) {
    if (img.channels != 1 && img.channels != 3 && img.channels != 4)
        fail(path + ": " + std::to_string(img.channels) + "-channel textures are not baked");
    LodePNGColorType const type = img.channels == 1 ? LCT_GREY : img.channels == 3 ? LCT_RGB : LCT_RGBA;
    unsigned const error = lodepng::encode(path, img.texels, static_cast<unsigned>(img.width),
                                           static_cast<unsigned>(img.height), type, 8);
    if (error != 0) fail(path + ": " + lodepng_error_text(error));
}

void write_file(std::string const& path, std::vector<unsigned char> const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the test after it catches late write errors as well
    // as a failed open, after which the write does nothing.
    out.close();
    if (!out) fail(path + ": cannot write");
}

}  // namespace gt
