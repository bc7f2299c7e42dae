/*
 * Reads whole files through binary streams, splits path texts and points a stream buffer at bytes
 * already in memory. A whole-file read goes through three steps, each opening the file anew: check
 * that it opens, measure it, then read exactly the measured number of bytes. Missing files give an
 * empty optional there, whereas asking for the size of one is an assertion failure.
 */
#include "misc_src/file_io.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "kestel_src/assets.h"
#include "util_src/exception.h"

namespace misc::file_io {

bool file_exists(std::string const& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    // Being a regular file is not enough: one without read permission passes the type check but
    // does not open.
    std::ifstream f(path, std::ios::binary);
    return f.is_open();
}

std::uint64_t file_size(std::string const& ipath) {
    KESTEL_ASSERT_MSG(file_exists(ipath), ipath);
    std::ifstream f(ipath, std::ios::binary);
    KESTEL_ASSERT_MSG(f.is_open(), ipath);
    std::uint64_t size = 0;
    if (f.good()) {
        f.seekg(0, std::ios::beg);
        std::streamoff const begin = f.tellg();
        f.seekg(0, std::ios::end);
        std::streamoff const end = f.tellg();
        // A failed tellg returns -1, in which case the size stays 0.
        if (begin >= 0 && end >= begin)
            size = static_cast<std::uint64_t>(end - begin);
    }
    f.close();
    KESTEL_ASSERT_MSG(!f.is_open(), ipath);
    return size;
}

std::optional<std::vector<unsigned char>> file_to_ubytevec(std::string const& path) {
    if (!file_exists(path))
        return std::nullopt;
    std::uint64_t const n = file_size(path);
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return std::nullopt;
    // The size was measured through an earlier stream, so a file that has shrunk since then comes
    // up short here.
    std::optional<std::vector<unsigned char>> bytes = kestel::assets::read_exact(file, n, path);
    file.close();
    KESTEL_ASSERT_MSG(!file.is_open(), path);
    return bytes;
}

}  // namespace misc::file_io

namespace misc {

// Both ends are stripped before "/" is converted, so the stripping acts on "\" only: "/a//b.txt"
// becomes "\a\b.txt", with folder "\a\".
path_parts parse_path(std::string p) {
    p += '\\';
    while (!p.empty() && p.back() == '\\')
        p.pop_back();
    std::size_t const first = p.find_first_not_of('\\');
    p.erase(0, first == std::string::npos ? p.size() : first);
    for (char& c : p)
        if (c == '/')
            c = '\\';
    // Each pass drops one separator of a pair and searches again, so a run of three takes two
    // passes.
    for (std::size_t pos = p.find("\\\\"); pos != std::string::npos; pos = p.find("\\\\"))
        p.erase(pos, 1);

    path_parts parts;
    std::size_t const slash = p.rfind('\\');
    parts.folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    parts.filename = slash == std::string::npos ? p : p.substr(slash + 1);
    // A name that starts with its only dot, such as ".cfg", has an empty stem and the extension
    // "cfg".
    std::size_t const dot = parts.filename.rfind('.');
    parts.stem = dot == std::string::npos ? parts.filename : parts.filename.substr(0, dot);
    parts.extension = dot == std::string::npos ? std::string() : parts.filename.substr(dot + 1);
    parts.first_name = parts.stem.substr(0, parts.stem.find('.'));
    parts.stem_and_extension = {parts.stem, parts.extension};
    return parts;
}

// Sets the read position to the first byte, so a second call starts over, on the same or another
// vector.
void vector_stream::set_vector(std::vector<unsigned char> const& ivec) {
    KESTEL_ASSERT(!ivec.empty());
    // The get area only reads; std::streambuf wants non-const pointers.
    char* const begin = const_cast<char*>(reinterpret_cast<char const*>(ivec.data()));
    setg(begin, begin, begin + ivec.size());
}

std::string get_temp_dir_noslash() {
    KESTEL_ASSERT(false && "shouldnt be here");
    return {};
}

}  // namespace misc

namespace misc::constants {
std::string get_temp_dir() {
    return misc::get_temp_dir_noslash();
}
}  // namespace misc::constants
