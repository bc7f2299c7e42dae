#pragma once
// The application's read-only assets, addressed by virtual paths (vpaths): paths relative to the asset
// root (the program's folder + "assets/"), with forward slashes, as the generated asset list
// "gen_kestel_assets_filelist.txt" names them. Bare file names resolve to vpaths through that list.
//
//   auto text = kestel::assets::load_text("config/camera.yaml");      // by vpath
//   auto bytes = kestel::assets::load_raw_found("lobster.fnt");       // by file name
//
// Whole files only, read into memory; nothing streams. Every operation may run on any thread: the
// asset list is built once under a guard (on first use, or explicitly by the application entry) and
// only read afterwards; reads open their own streams.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestel::assets {

// One asset of the list.
struct asset_entry_t {
    std::string path_normalized;  // vpath with "\" turned into "/" and ASCII upper case into lower case
    std::string vpath;            // as listed
    std::string file_normalized;  // path_normalized after its last "/"
    std::string file;             // vpath after its last "/"
};

// The asset root + vpath.
std::string asset_path(std::string_view vpath);
// False for an empty vpath, a folder or a file that cannot be opened for reading.
bool is_vpath_in_assets(std::string_view vpath);

// The whole file; none when it is not in the assets or a read comes up short (logged).
std::optional<std::vector<unsigned char>> load_raw(std::string_view vpath);
// `load_raw` as text, bytes unchanged (no line-end or encoding conversion).
std::optional<std::string> load_text(std::string_view vpath);

// A file name or a partial path to the vpath of one asset. In order:
//  1. the first entry (in list order) whose file name or whole vpath equals `name`, exactly or
//     ignoring ASCII case and separator kind;
//  2. else the last entry whose vpath ends in "/" + `name`, exactly, else ignoring case ("b/x.png"
//     finds "a/b/x.png", never "a/bb/x.png");
//  3. else none. An empty name finds nothing, and an arbitrary substring never matches
//     ("tree.obj" does not find "big_tree.obj").
std::optional<std::string> find_vpath(std::string_view name);
bool can_find_vpath(std::string_view name);
std::optional<std::vector<unsigned char>> load_raw_found(std::string_view name);
std::optional<std::string> load_text_found(std::string_view name);

// In list order, every vpath whose normalised form contains every non-empty normalised filter (a
// substring test: this is a filter, not a lookup). Only empty filters give every vpath.
std::vector<std::string> get_vpaths_containing(std::vector<std::string> const& filters);

// The asset list, sorted byte-wise by vpath, built on the first call. A missing or empty list file, or
// a line without "/assets/" or "/Assets/", is an assertion failure; the next call tries again.
std::vector<asset_entry_t> const& portable_get_all_vpaths_in_assets();

// Exactly `size` bytes from the stream's current position; none (a "Short read" warning naming
// `what`) when fewer arrive. Every whole-file read of the assets and of file_io goes through it.
std::optional<std::vector<unsigned char>> read_exact(std::istream& in, std::uint64_t size,
                                                     std::string_view what);

}  // namespace kestel::assets
