#pragma once
// What the developer's loader makes of a dropped terrain file, image or model (dropped_files.h): pure
// readers and builders, so that a file is read and checked whole before anything of the mountain in
// play changes.
//
//   math::marray<float> const heights = game::ns_dropped::HeightsFromR32(bytes, path);  // throws
//   math::marray_size_t const marks = game::ns_dropped::SkimarkGridSize(HeightMapWorldSize(stem, heights.size()));
//
// File names carry numbers after keys ("terrain_x512_y256_z300.r32", ParseNamedIntInName): the raw
// file's grid size (x, y, read from the whole path), its height range z, the world size w and h
// (metres) and a material threshold th (thousandths). A file that cannot be used throws
// util::exception naming why ("Could not parse size", "Wrong dimensions", ...). Any thread.

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "game_src/scene/ground_block.h"
#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {
class EditorScene;
}

namespace game::ns_dropped {

// The heights of a raw file: little-endian 32-bit floats, row by row, the grid size from the tokens
// "x" and "y" of `path` (one of them may be left out, or not positive: it follows from the count),
// scaled to 0..z metres, z being the token "z" of the file name without its extension (500 when
// absent or negative). A file whose values are all equal gives flat ground at 0. Throws for a length
// that is not a whole number of floats, a size that does not match the count ("Could not parse
// size"), a size larger than an image may be (misc::max_image_side, misc::max_image_pixels), or a
// value that is not finite.
math::marray<float> HeightsFromR32(std::span<unsigned char const> bytes, std::string_view path);

// The heights of a Terrain-RGB image (RGBA in 0..1): (R 255 65536 + G 255 256 + B 255) 0.1 - 10000
// metres per pixel, the grid the image's size.
math::marray<float> HeightsFromTerrainRgb(math::marray<math::Vec4<float>> const& image);

// The world a new height grid spans (metres): the tokens "w" and "h" of `stem` (the file name
// without its extension) when both are positive, else 0.5 m per cell.
math::Vec2<float> HeightMapWorldSize(std::string_view stem, math::marray_size_t grid);

// The ground meshes a dropped terrain is drawn with: every material as its ground kind (no lake bed
// is known here, so every other material is drawn as it stands), over every grid point or, for a
// grid of more than ns_ground::kMaxGroundMeshPoints points, every step-th. A material grid of another
// size is read at the cell over each height point; an empty one is snow. Throws util::exception for
// a terrain no ground can be made of (fewer than 2 points a side, a height that is not finite, ...).
// Made off the main thread, at load.
std::map<EGroundMaterial, ns_ground::BlockHandler> GroundOfTerrain(math::marray<float> const& heights,
                                                                   math::marray<unsigned char> const& materials,
                                                                   math::Vec2<float> world_min,
                                                                   math::Vec2<float> world_max);

// The ski-mark grid of a world of `world_size` metres: 0.11 m per cell, shrunk by 0.999 steps until
// neither side passes 15360 and the cells number at most 2^27, sides cut to whole multiples of 8.
math::marray_size_t SkimarkGridSize(math::Vec2<float> world_size);

// A fresh ski-mark grid of untouched snow, 192..255 per cell from the shared random floats read from
// `first` on (one per cell, row by row).
math::marray<unsigned char> FreshSkimarkGrid(math::marray_size_t size, std::uint64_t first);

// The threshold of a material map: 0.01 for a raw file, 0.5 for an image, or the token "th" of
// `stem` divided by 1000 and clamped to 0..1.
float MaterialThreshold(std::string_view stem, bool image);

// The material grid a map makes of values over `grid` cells (row by row): 200 (water) where a value
// is at most `threshold`, else 100 (snow). Throws "Wrong dimensions" when the counts differ.
math::marray<unsigned char> MaterialsFromValues(std::span<float const> values, math::marray_size_t grid,
                                                float threshold);
// A raw material file's values (little-endian floats); an image's are max(R, G, B) per pixel. Both
// throw "Wrong dimensions" unless they cover exactly `grid`.
std::vector<float> MaterialValuesFromR32(std::span<unsigned char const> bytes, math::marray_size_t grid);
std::vector<float> MaterialValuesFromImage(math::marray<math::Vec4<float>> const& image, math::marray_size_t grid);

// An image as grey bytes: (R + G + B) / 3 of 0..1 floats, times 255, clamped and truncated.
math::marray<unsigned char> GreyFromRgba(math::marray<math::Vec4<float>> const& image);

// The stored ski-mark image with `image` tiled over it from (0, 0), then `image` at half its size
// (nearest) tiled again from (width / 2, 0); each copy clipped at the border. An empty image or an
// empty stored image comes back unchanged.
math::marray<unsigned char> TileSkimarkImage(math::marray<unsigned char> stored,
                                             math::marray<unsigned char> const& image);

// Box mapping: every cell of a ski-mark grid of `size` over the scene's ski-mark rectangle takes
// the three bilinear samples of `image` (0..1, wrapped) at (wy, wz), (wz, wx) and (wx, wy) of its
// terrain point, times `mul`, weighted by n.x^k, n.y^k, n.z^k of the terrain normal there (signed
// powers for a whole k; for any other k the absolute values, whose powers are always defined; weights
// that sum to 0 leave the top view's sample alone), and is mapped to 0..255, rounded half away from
// zero.
math::marray<unsigned char> BoxMapSkimarkImage(math::marray_size_t size, math::marray<unsigned char> const& image,
                                               EditorScene const& scene, float k, float mul);

// Where the ray from `near` to `far` (world points) first meets the terrain of `scene`: marched in
// 1000 steps, then refined backwards in steps of 1/20000 of the ray to the first point where the
// ground is not above the ray. Without a hit, the far point. The point is clamped to the world
// rectangle; its z is the ground's height there.
math::Vec3<float> PickTerrainPoint(EditorScene const& scene, math::Vec3<float> near, math::Vec3<float> far);

}  // namespace game::ns_dropped
