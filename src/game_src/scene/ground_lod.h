#pragma once
// Coarser versions of the blocks of a ground mesh, drawn in place of a block far from the camera.
//
// A coarse version keeps the grid points of the block every `factor` steps inside and every grid
// point along the block's four edges, so it meets its neighbours, coarse or not, without a crack:
// a cell of the coarse grid away from the edges is two triangles; one on an edge is a fan from the
// grid point at its centre to its corners and to every grid point on its edge side(s).
//
//   AddGroundLods(handler);                         // loading thread, before the upload
//   std::size_t const level = GroundLodLevel(block.lods_, distance, kGroundLodErrorPerMetre);
//   // 0: the block's own range of vbo_; k: block.lods_[k - 1] in lod_vbo_, separate triangles

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game_src/scene/ground_block.h"

namespace game::ns_ground {

// Grid steps per coarse step of each coarser version, finest first.
inline constexpr std::array<std::int32_t, 2> kGroundLodFactors = {4, 8};

// Fills handler.lod_vbo_ (in the layout of vbo_) and every block's lods_ with the coarser versions
// of each block whose strip covers the whole rectangle of grid points it spans (a block that shares
// its square with other kinds keeps only its own mesh). A version exists only when its factor
// divides the block's cells in both directions. The vertices are copies of the block's own; the
// ranges of one version follow each other block by block, so neighbouring blocks of a version join
// into one draw. Leaves both empty for a buffer it cannot read (not three floats first).
void AddGroundLods(BlockHandler& handler);

// The version to draw a block in at `distance` metres from the eye: 0 for its own mesh, k for
// lods[k - 1], the coarsest whose error is at most error_per_metre x distance.
std::size_t GroundLodLevel(std::span<GroundBlockLod const> lods, float distance, float error_per_metre);

}  // namespace game::ns_ground
