#pragma once
// Where the sound-effect handler's load task reads an effect's file: a reader from a file name
// ("<name>.ogg") to the asset path and bytes. The game reads the assets; tests hand in files of
// their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::ns_audio {

// A sound file found for a name: its asset path (the wave pool key) and bytes.
struct sfx_file_t {
    std::string vpath;
    std::vector<std::uint8_t> bytes;
};
// None when the file is not there or cannot be read. Called on the load task's thread.
using sfx_file_reader_fn = std::function<std::optional<sfx_file_t>(std::string_view file_name)>;

}  // namespace game::ns_audio
