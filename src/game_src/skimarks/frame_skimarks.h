#pragma once
// The ski-mark texels one frame changed, carried by the frame info from the worker to the texture.
//
// The render-data job (worker) copies each changed rectangle of the session's ski-mark grid, with
// two half-size mipmap levels of it, into the frame's staging bytes (StageSkiMarkRegions); the render
// pass (main) writes them into the ski-mark texture (UploadSkiMarkRegions). One frame carries at
// most 32 regions and 4096 bytes: rectangles that do not fit stay in the grid's dirty list for the
// next frame, and a rectangle that could never fit asks for a full upload of the grid instead, so no
// stamp is lost.

#include <cstdint>

namespace gl {
class GLTextureHolder;
}

namespace game {

struct skimarks_staging_t;
namespace ns_skimarkshandler {
struct SkimarksHandler;
}

// Worker thread. Refills `staging` from the grid's dirty rectangles in order and removes the ones it
// staged (and the empty ones) from the dirty list. Nothing is staged while a full upload is pending:
// that upload brings every texel and clears the list.
void StageSkiMarkRegions(ns_skimarkshandler::SkimarksHandler& marks, skimarks_staging_t& staging);

// The full-size cells the staging holds (its level-0 regions), for the statistics.
std::uint32_t StagedSkiMarkCells(skimarks_staging_t const& staging);

// Main thread. Writes every staged region into its level of the texture when the texture holds the
// grid the regions were cut from (`texture_grid_id` is the grid id of its last full upload and the
// sizes agree); any other staging is skipped, a full upload of its grid follows or has replaced it.
// Once per frame: the frame driver calls it for a frame it drops, the render passes for a frame
// they draw.
void UploadSkiMarkRegions(skimarks_staging_t const& staging, gl::GLTextureHolder const& texture,
                          std::int32_t texture_grid_id);

}  // namespace game
