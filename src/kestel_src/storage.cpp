#include "kestel_src/storage.h"

#include <SDL.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>

#include "util_src/log.h"
#include "util_src/string_util.h"

namespace kestel::storage {
namespace {

// Names come from the game's own constants and scene names; still, none may leave the folder.
bool is_safe_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    std::string forward(name);
    std::replace(forward.begin(), forward.end(), '\\', '/');
    auto const parts = util::split(forward, "/");
    return std::none_of(parts.begin(), parts.end(), [](std::string const& p) { return p == ".."; });
}

std::string path_in(std::string folder, std::string_view name) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += name;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

}  // namespace

std::optional<std::string> get_pref_dir() {
    char* const p = SDL_GetPrefPath("brenholt", "zuvella");
    if (!p) {
        LOG_W << "SDL_GetPrefPath error" << SDL_GetError();
        return std::nullopt;
    }
    std::string dir(p);
    SDL_free(p);
    return dir;
}

bool write(std::string_view name, std::vector<unsigned char> const& bytes) {
    std::optional<std::string> const folder = get_pref_dir();
    if (!folder) {
        LOG_W << "Could not find pref dir";
        return false;
    }
    if (!is_safe_name(name)) {
        LOG_W << "Refusing storage file name" << name;
        return false;
    }
    std::string const path = path_in(*folder, name);
    std::string const temp = path + ".tmp";

    std::FILE* const f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    std::size_t const written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    // On disc before the rename, so a crash leaves either the old file or the whole new one.
    bool ok = written == bytes.size() && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

std::optional<std::vector<unsigned char>> read(std::string_view name) {
    std::optional<std::string> const folder = get_pref_dir();
    if (!folder) {
        LOG_W << "Could not find pref dir";
        return std::nullopt;
    }
    if (!is_safe_name(name)) {
        LOG_W << "Refusing storage file name" << name;
        return std::nullopt;
    }
    std::string const path = path_in(*folder, name);
    std::FILE* const f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    unsigned char chunk[1024];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // A read error ends the loop like the end of the file does: a partial file is no file.
    bool const read_error = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || read_error)
        return std::nullopt;
    return bytes;
}

}  // namespace kestel::storage
