#pragma once
// The scene info part file ("sceneinfo"/"pbin"): the members of game::ns_scene::SceneInfo in
// declaration order, after the archive's byte-order flag. A list is a u64 count and its elements, a
// string a u64 length and its bytes, a UTF-32 string a u64 count of 32-bit units, an optional a
// presence byte (1: the value follows; anything else: absent), a Mat4 its 16 floats in memory order.
// Records follow their field order; a challenge keeps the first four of its thresholds, a repeated
// rolling-trigger key or cable-grid cell keeps its first entry.

#include <iosfwd>
#include <string>
#include <vector>

#include "game_src/scene/scene_info.h"

namespace game::ns_serialization {

// Counts larger than the bytes that remain fail naming the file before anything is sized. After
// reading, entries the game could not use are dropped, each with a warning naming the file and the
// entry: a lift or power line with fewer than two poles or smoothed points or not one up vector per
// pole, a challenge without gates or without beam-light gates, an avalanche, ground path, centre line,
// off-piste path, water area, shaper path or car lane of fewer than two points. The rest of the file
// loads as stored.
ns_scene::SceneInfo ReadSceneInfoFile(std::istream& in, std::string const& file);
std::vector<unsigned char> WriteSceneInfoFile(ns_scene::SceneInfo const& info);

}  // namespace game::ns_serialization
