#pragma once
// Whole files in the per-user preference folder (SDL_GetPrefPath for "brenholt" / "zuvella"; it honours
// XDG_DATA_HOME). No state: every call asks for the folder again. Calls are independent of each other;
// callers that write the same file serialise themselves (the preference and saved-game writers run on
// their own queues).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestel::storage {

// The folder (ending in "/"), or none with the warning "SDL_GetPrefPath error" and SDL's text.
std::optional<std::string> get_pref_dir();

// Replaces the file `name` in the folder with `bytes`: written to "<name>.tmp", flushed to disc and
// renamed over the old file, so a failed write leaves the old file whole. False on any failure, with
// the warning "Could not find pref dir" when there is no folder. `name` may hold sub-folders but no
// ".." part and must not be absolute.
bool write(std::string_view name, std::vector<unsigned char> const& bytes);

// The whole file; none when there is no folder (warning), the file does not exist (no log line) or it
// cannot be read completely.
std::optional<std::vector<unsigned char>> read(std::string_view name);

}  // namespace kestel::storage
