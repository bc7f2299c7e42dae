/*
 * Resolves asset names to virtual paths and reads the files behind them from the assets folder
 * beside the program. A list file, parsed once on first use, supplies the entries that the find
 * functions scan; the load functions join a virtual path to the folder and read from disk. The
 * "_found" variants chain the two. Failed lookups and reads come back as empty optionals, while a
 * missing or malformed list file raises an assertion.
 */
#include "kestel_src/assets.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "kestel_src/detail/asset_list.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace kestel::assets {
namespace {

constexpr std::string_view filelist_vpath = "gen_kestel_assets_filelist.txt";

// The program's folder + "assets/", asked once: the program does not move while it runs.
std::string const& asset_root() {
    static std::string const root = [] {
        std::string base;
        // SDL allocates this string and ends it with a separator, so "assets/" can be appended
        // directly. On failure the root is the relative "assets/", which depends on the working
        // directory.
        if (char* const p = SDL_GetBasePath()) {
            base = p;
            SDL_free(p);
        } else {
            LOG_W << "SDL_GetBasePath error" << SDL_GetError();
        }
        return base + "assets/";
    }();
    return root;
}

bool ends_at_separator(std::string_view path, std::string_view tail) {
    // Accepts only whole path parts: "a/tree.png" ends "models/a/tree.png", but "ee.png" does not,
    // as no slash precedes it. The strict size test keeps the index from going below zero; equal
    // paths are the caller's case.
    return path.size() > tail.size() && path.ends_with(tail) && path[path.size() - tail.size() - 1] == '/';
}

}  // namespace

namespace detail {

std::vector<asset_entry_t> parse_asset_list(std::string str) {
    KESTEL_ASSERT(!str.empty());
    // Must come before the search for "/assets/", which would miss paths written with backslashes.
    std::replace(str.begin(), str.end(), '\\', '/');
    util::erase_char(str, '\r');
    // Ends the last line, so that the find below succeeds for every line.
    if (str.back() != '\n')
        str += '\n';

    std::vector<std::string> vpaths;
    for (std::size_t left = 0; left < str.size();) {
        std::size_t const right = str.find('\n', left);
        KESTEL_ASSERT(right != std::string::npos);
        std::string_view const line = std::string_view(str).substr(left, right - left);
        left = right + 1;
        // Cuts after the first match: "C:/game/assets/tree/a.png" becomes "tree/a.png", 8 being
        // the length of "/assets/". The capitalised folder is tried only when the lower-case one
        // is absent. A blank line has neither and fails the assertion.
        std::size_t pos = line.find("/assets/");
        if (pos == std::string_view::npos)
            pos = line.find("/Assets/");
        KESTEL_ASSERT_MSG(pos != std::string::npos, "line:" << line);
        vpaths.emplace_back(line.substr(pos + 8));
    }
    // find_vpath_in lets entry order settle ties, so sorting makes its answer independent of the
    // order of lines in the file.
    std::sort(vpaths.begin(), vpaths.end());

    std::vector<asset_entry_t> entries;
    entries.reserve(vpaths.size());
    for (std::string& vpath : vpaths) {
        // The three derived strings are made before vpath is moved from; moving it earlier would
        // leave them built from an unspecified value.
        std::string normalized = util::path_to_forward_slashes(vpath);
        std::string file_normalized = util::basename(normalized);
        std::string file = util::basename(vpath);
        entries.push_back({.path_normalized = std::move(normalized),
                           .vpath = std::move(vpath),
                           .file_normalized = std::move(file_normalized),
                           .file = std::move(file)});
    }
    return entries;
}

// Matches in two ranks. A full path or bare file name returns at once, so the first such entry
// wins; a path suffix is only remembered, so the last one wins. With "a/x/t.png" and "b/x/t.png",
// the name "t.png" gives the first and "x/t.png" the second.
std::optional<std::string> find_vpath_in(std::span<asset_entry_t const> entries, std::string_view name) {
    if (name.empty())
        return std::nullopt;
    std::string const norm = util::path_to_forward_slashes(std::string(name));
    asset_entry_t const* last_exact_suffix = nullptr;
    asset_entry_t const* last_normalized_suffix = nullptr;
    for (asset_entry_t const& e : entries) {
        // These four tests rank equally: an earlier entry that matches only in normalised form
        // beats a later exact one.
        if (e.file == name || e.file_normalized == norm || e.vpath == name || e.path_normalized == norm)
            return e.vpath;
        if (ends_at_separator(e.vpath, name))
            last_exact_suffix = &e;
        if (ends_at_separator(e.path_normalized, norm))
            last_normalized_suffix = &e;
    }
    // An exact suffix is preferred to a normalised one, wherever the two stand in the list.
    if (last_exact_suffix)
        return last_exact_suffix->vpath;
    if (last_normalized_suffix)
        return last_normalized_suffix->vpath;
    return std::nullopt;
}

std::vector<std::string> vpaths_containing_in(std::span<asset_entry_t const> entries,
                                              std::vector<std::string> const& filters) {
    // Empty filters are dropped. If none remain, all_of over the empty list is true and every
    // entry is returned.
    std::vector<std::string> normalized;
    for (std::string const& f : filters)
        if (!f.empty())
            normalized.push_back(util::path_to_forward_slashes(f));
    std::vector<std::string> out;
    for (asset_entry_t const& e : entries) {
        bool const all = std::all_of(normalized.begin(), normalized.end(), [&](std::string const& f) {
            return e.path_normalized.find(f) != std::string::npos;
        });
        if (all)
            out.push_back(e.vpath);
    }
    return out;
}

}  // namespace detail

std::optional<std::vector<unsigned char>> read_exact(std::istream& in, std::uint64_t size,
                                                     std::string_view what) {
    // A size of 0 gives an empty vector, not an empty optional, so callers can tell an empty file
    // from a failed read.
    std::vector<unsigned char> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    auto const got = static_cast<std::uint64_t>(in.gcount());
    if (got != size) {
        LOG_W << "Short read" << what << "expected:" << size << "got:" << got;
        return std::nullopt;
    }
    return bytes;
}

std::string asset_path(std::string_view vpath) {
    return asset_root() + std::string(vpath);
}

bool is_vpath_in_assets(std::string_view vpath) {
    if (vpath.empty())
        return false;
    std::string const path = asset_path(vpath);
    // A folder opens as a stream too, and then reports a size of 2^63 - 1.
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream f(path, std::ios::binary);
    return f.is_open();
}

std::optional<std::vector<unsigned char>> load_raw(std::string_view vpath) {
    if (vpath.empty())
        return std::nullopt;
    // One look at the path and one open: is_vpath_in_assets would open the file a second time.
    std::string const path = asset_path(vpath);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    // Opening at the end makes tellg give the file's size; the seek back to the start must then
    // come before the read.
    std::ifstream file_stream(path, std::ios::binary | std::ios::ate);
    if (!file_stream.is_open())
        return std::nullopt;
    std::streamoff const size = file_stream.tellg();
    // tellg gives -1 on failure, which would become an enormous unsigned size in the cast below.
    if (size < 0) {
        LOG_W << "Cannot tell the size of" << vpath;
        return std::nullopt;
    }
    file_stream.seekg(0, std::ios::beg);
    return read_exact(file_stream, static_cast<std::uint64_t>(size), vpath);
}

std::optional<std::string> load_text(std::string_view vpath) {
    if (vpath.empty())
        return std::nullopt;
    std::optional<std::vector<unsigned char>> const bytes = load_raw(vpath);
    if (!bytes)
        return std::nullopt;
    // Bytes are copied as they are, so carriage returns remain; parse_asset_list removes them
    // itself.
    return std::string(bytes->begin(), bytes->end());
}

std::vector<asset_entry_t> const& portable_get_all_vpaths_in_assets() {
    // An initialiser that throws leaves the list unbuilt; the next caller tries again.
    static std::vector<asset_entry_t> const list = [] {
        // Reads by direct path, not through the find functions: those call back into this
        // function, and re-entering the initialisation of a static is undefined.
        KESTEL_ASSERT(kestel::assets::is_vpath_in_assets(filelist_vpath));
        std::optional<std::string> const str_ptr = load_text(filelist_vpath);
        KESTEL_ASSERT(str_ptr.has_value());
        return detail::parse_asset_list(*str_ptr);
    }();
    return list;
}

std::optional<std::string> find_vpath(std::string_view name) {
    // The first call reads and parses the list file; later calls only scan the list, from its
    // start.
    return detail::find_vpath_in(portable_get_all_vpaths_in_assets(), name);
}

bool can_find_vpath(std::string_view name) {
    return find_vpath(name).has_value();
}

std::optional<std::vector<unsigned char>> load_raw_found(std::string_view name) {
    std::optional<std::string> const vpath = find_vpath(name);
    // Being listed does not prove the file is on disk, so load_raw can still come back empty.
    return vpath ? load_raw(*vpath) : std::nullopt;
}

std::optional<std::string> load_text_found(std::string_view name) {
    std::optional<std::string> const vpath = find_vpath(name);
    return vpath ? load_text(*vpath) : std::nullopt;
}

std::vector<std::string> get_vpaths_containing(std::vector<std::string> const& filters) {
    return detail::vpaths_containing_in(portable_get_all_vpaths_in_assets(), filters);
}

}  // namespace kestel::assets
