#pragma once
// Whole-file reads for the loaders, a read-only stream over a byte vector, and path splitting.
//
// Files are read whole into byte vectors; nothing streams from disc. Every helper is free of shared
// state and may run on any thread (the loaders call them from loading tasks and worker threads).

#include <cstdint>
#include <optional>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace misc::file_io {

// True when `path` names a regular file that an input stream can open. A folder is not a file: the
// stream would open it and report a size of 2^63 - 1.
bool file_exists(std::string const& path);
// Size in bytes; asserts "file_exists(ipath)".
std::uint64_t file_size(std::string const& path);
// The whole file, or none when it is missing, cannot be opened or comes up short while reading (a short
// read is logged).
std::optional<std::vector<unsigned char>> file_to_ubytevec(std::string const& path);

}  // namespace misc::file_io

namespace misc {

// The parts of a path text, separators normalised to "\":
//   "a/b/c.tar.gz" -> folder "a\b\", filename "c.tar.gz", stem "c.tar", first_name "c", extension "gz".
struct path_parts {
    std::string folder;      // up to and including the last separator; empty without one
    std::string filename;    // after the last separator
    std::string stem;        // filename up to its last "."; all of it without a "."
    std::string first_name;  // stem up to its first "."; all of it without a "."
    std::string extension;   // filename after its last "."; empty without one
    std::pair<std::string, std::string> stem_and_extension;
};

// Trailing separators go; "/" becomes "\"; a leading "\" goes but a leading "/" stays as "\"; runs of
// separators fold into one.
path_parts parse_path(std::string path);

// Reads a caller-owned byte vector in place, front to back. No seeking, no writing. The vector must
// outlive the stream and stay unchanged while it is read.
class vector_stream : public std::streambuf {
public:
    // Asserts "!ivec.empty()".
    void set_vector(std::vector<unsigned char> const& ivec);
};

// This platform offers no temporary folder to the game: the call is an assertion failure with the
// expression "false && \"shouldnt be here\"".
std::string get_temp_dir_noslash();

}  // namespace misc

namespace misc::constants {
std::string get_temp_dir();
}
