#pragma once
// The minimap part file ("minimap"/"pbin"). After the archive's byte-order flag, three grids, each
// as width and height (i32), cell count (u64) and the cells row by row, x fastest: the ground normals
// (two bytes a cell), the heights (f32) and the materials (one byte); then the point count (u64), the
// points (three f32 each), and two more points.

#include <iosfwd>
#include <string>
#include <vector>

#include "game_src/scene/minimap.h"

namespace game::ns_serialization {

// A grid whose size disagrees with its cell count fails "Error deserializing marray"; counts larger
// than the bytes that remain fail naming the file before anything is sized.
MiniMap ReadMinimapFile(std::istream& in, std::string const& file);
std::vector<unsigned char> WriteMinimapFile(MiniMap const& minimap);

}  // namespace game::ns_serialization
