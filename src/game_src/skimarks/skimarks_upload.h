#pragma once
// Bringing the ski-mark grid to the GL: the whole grid when a scene (or an imported grid) arrives,
// and every frame only the cells the stamps changed.
//
// The hand-over between the threads:
//   - the full upload reads and may replace the grid, so it runs on the main thread while the
//     worker is idle (the frame driver, before it starts the frame's jobs);
//   - the render-data job (worker) copies the changed cells into the frame's patch and clears the
//     dirty list (CopyDirtyCells); the render pass (main) uploads the patch (UploadDirtyCells)
//     while the worker already stamps the next frame into the grid, which the patch no longer
//     points into.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game_src/skimarks/skimarks_patch.h"

namespace gl {
class GLTextureHolder;
}

namespace game::ns_skimarkshandler {

// The texture size used when the caller knows no hardware limit.
inline constexpr std::int32_t kDefaultTextureLimit = 16384;

// The sizes FullUploadGL tries in turn for a grid of `size` under the texture-size `limit`: the
// grid's own size when it fits, else shrunk to each of the candidate widths {limit, 8192, 6144,
// 4096} that fit, largest first, each side at most the candidate and rounded down to a multiple of 8
// (a side shorter than 8 is kept). Empty for a grid without cells.
std::vector<math::marray_size_t> FullUploadSizes(math::marray_size_t size, std::optional<std::int32_t> limit);

// Main thread with the worker idle (the grid is replaced when it is shrunk). Clears the dirty list
// and uploads the whole grid as an 8-bit red texture with 3 mipmap levels, trying the sizes of
// FullUploadSizes in turn; a size that GL refuses is logged and the next one tried. On success the
// grid is the uploaded one (shrunk when it had to be) and no full upload is pending. Throws
// util::exception listing every size tried and its GL error when all fail. A grid without cells
// is never uploaded: the texture is erased and the pending upload dropped, with a warning.
void FullUploadGL(SkimarksHandler& marks, gl::GLTextureHolder& texture, std::optional<std::int32_t> limit);

// Whether the texture must be uploaded whole: a full upload is pending, or the texture's size is not
// the grid's.
bool NeedsFullUpload(SkimarksHandler const& marks, gl::GLTextureHolder const& texture);

// Worker thread (render-data job): refills `patch` with the cells of every dirty rectangle and
// clears the dirty list. With a full upload pending nothing is copied: that upload brings every
// cell.
void CopyDirtyCells(SkimarksHandler& marks, skimarks_patch_t& patch);

// Main thread: writes the patch's cells into level 0 and regenerates the mipmaps, when the texture
// holds the grid the patch was cut from: `texture_grid_id` is the grid_id_ of the texture's last
// full upload, and the sizes agree. Any other patch is skipped (a full upload of its grid follows
// or has replaced it). Frames dropped unrendered still bring their patch here, so that no stamped
// cell is lost.
void UploadDirtyCells(skimarks_patch_t const& patch, gl::GLTextureHolder const& texture,
                      std::int32_t texture_grid_id);

}  // namespace game::ns_skimarkshandler
