#pragma once
// The developer's loader for files dropped on the game's window. Only the first dropped path counts;
// what it is follows from its name and extension (DroppedFileKind). A dropped editor scene
// ("<folder>/<name>.scene.json", beside the scene's part files) is read on a thread of its own and
// installed as the session's mountain: the steps "Loading scene" (own thread), "Installing scene",
// "Restart", "Flush GL" (main thread). A height map ("Loading height data...", main thread, then
// "Building ground", own thread, then "Installing height data", "Restart", "Flush GL") replaces the
// heights of a grid of its size in place, else becomes a new mountain of bare terrain, with a ground
// built from its heights either way; a material map ("Loading material data...") marks water and
// snow; an image ("Skimarking", own thread, then "Installing ski marks") becomes the ski marks; a
// model is placed at once where the pointer shows the terrain; an overlay is decoded, logged and not
// imported. The readers: dropped_terrain.h.
//
//   env.drop_files_cb() = [](std::vector<std::string> const& files) { game::OnDroppedFiles(files); };
//
// A dropped path comes from outside the game: it is checked first (CheckDroppedPath), and a path that
// fails the check, or a file that fails to load, is logged and leaves the current session as it is:
// every file is read and checked whole before the mountain in play changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

enum class ESceneBuildQuality : std::int32_t;
class GlobalsImpl;

enum class EDroppedFileKind : std::uint8_t {
    Nothing,       // "yaml" files and anything not listed below
    Scene,         // the path holds ".scene.json"
    Overlay,       // "png" whose file name holds "overlay"
    HeightMap,     // "r32", or "png" whose file name holds "mapbox"; the file name not holding "material"
    MaterialMap,   // "r32" or "png" whose file name holds "material"
    SkiMarkImage,  // any other "png", "jpg" or "jpeg"
    Model,         // "blend"
};

// The first rule that matches, by the file name (without its folder) and the extension (the text
// after the file name's last '.', compared as it stands).
EDroppedFileKind DroppedFileKind(std::string_view path);

// The integer after `key` in the first "_"-separated part of `text` that starts with `key` and goes
// on with a base-10 number (leading digits, optionally signed; what follows them is ignored): "z"
// in "terrain_x512_z300.r32" is 300. None when no part has one, or the number does not fit.
std::optional<std::int64_t> ParseNamedIntInName(std::string_view text, std::string_view key);

// Why a dropped path cannot be used, or none: it is empty, holds a NUL, is longer than 4096 bytes,
// names nothing, or names something other than a regular file (a folder, a device, ...), or a file
// larger than 1 GiB.
std::optional<std::string> CheckDroppedPath(std::string const& path);

// Checks the path, decides its kind and queues the steps of that kind on the globals' loading queue.
// Main thread, during the platform's event handling.
void LoadPathOfAnyType(ESceneBuildQuality quality, std::string const& path, GlobalsImpl& g);

// The platform's dropped-files callback: the first path at build quality 1; an empty list does
// nothing. Main thread.
void OnDroppedFiles(std::vector<std::string> const& files);

}  // namespace game
