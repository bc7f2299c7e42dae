#pragma once
// The block handler part file ("blockhandlers"/"pbin"): the ground meshes, one handler per ground
// material. After the archive's byte-order flag: handler count (u64), then per handler the material
// (u8), block count (u64), the blocks, and the vertex buffer: stride (u32), target and usage (each a
// presence byte, 1: a u32 follows), attribute count (u64) and the attribute records (four u32 each:
// offset, GL type, component count, byte size), vertex count (u32), vertex byte count (u64), the
// vertex bytes. A block: a 32-bit value, the bounding-box record, two 32-bit values, a byte, point
// count (u64) and the points (three f32 each).

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "game_src/scene/ground_block.h"

namespace game::ns_serialization {

using blockhandlers_t = std::map<EGroundMaterial, ns_ground::BlockHandler>;

// A repeated material keeps its first handler. Counts larger than the bytes that remain, a vertex
// byte count other than vertex count x stride, an attribute that does not fit in the stride, and a
// buffer target or usage GL does not know for vertex data fail naming the file. The holder keeps the
// file's stride, target and usage (an absent target or usage stays absent: array buffer and static
// drawing at the upload).
blockhandlers_t ReadBlockHandlerFile(std::istream& in, std::string const& file);

// Writes each handler's blocks and its holder's stride, target, usage, layout, vertex count and the
// raw bytes it still holds (a holder already uploaded has none left to write).
std::vector<unsigned char> WriteBlockHandlerFile(blockhandlers_t const& handlers);

}  // namespace game::ns_serialization
