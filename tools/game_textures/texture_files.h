#pragma once
// Writing what the texture tools bake, shared by zuv_texture_gen and zuv_game_texture_gen. Every
// failure ends the tool: the message, prefixed with the tool's name, goes to standard error and the
// exit status is 1 (the content bake then stops with it).

#include <string>
#include <vector>

#include "etc2_writer.h"

namespace gt {

// Prints "<tool>: <message>" and exits with status 1. Any thread.
[[noreturn]] void fail(std::string const& message);

// An 8-bit PNG of 1 (grey), 3 (RGB) or 4 (RGBA) channels; any other count fails.
void write_png(std::string const& path, etc2::image_u8_t const& img);

// The bytes as they are, replacing the file.
void write_file(std::string const& path, std::vector<unsigned char> const& bytes);

}  // namespace gt
