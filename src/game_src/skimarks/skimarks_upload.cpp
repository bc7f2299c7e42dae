/*
 * Moves the ski-mark grid into an 8-bit red GL texture, either whole or as a patch of changed
 * rectangles. The whole path walks a list of candidate sizes from largest to smallest, and the
 * first one GL accepts becomes the grid's own size, so later stamps and patches use the texture's
 * coordinates. The patch path has two halves: one packs cells out of the grid, the other unpacks
 * them in the same order without touching the grid. The handler's pending flag, grid id and dirty
 * list keep the two paths from mixing.
 */
#include "game_src/skimarks/skimarks_upload.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <span>
#include <sstream>
#include <utility>

#include "gfx_src/mip_chain.h"
#include "gl_src/gl_errors.h"
#include "gl_src/gl_texture.h"
#include "gl_src/gl_texture_holder.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game::ns_skimarkshandler {
namespace {

constexpr std::int32_t kMipLevels = 3;

std::int32_t RoundDownToEight(std::int32_t side) {
    return side >= 8 ? side / 8 * 8 : side;
}

// Scales each axis on its own, so the proportions may change. The division rounds down, which
// keeps the source index inside the grid: shrinking 10000 columns to 8192, the last x = 8191 reads
// column 9998.
std::vector<std::uint8_t> ResampleNearest(SkimarksHandler const& marks, math::marray_size_t to) {
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(to.product()));
    std::int64_t const w = marks.size_.width;
    std::int64_t const h = marks.size_.height;
    for (std::int64_t y = 0; y < to.height; ++y) {
        std::int64_t const sy = y * h / to.height;
        for (std::int64_t x = 0; x < to.width; ++x) {
            std::int64_t const sx = x * w / to.width;
            cells[static_cast<std::size_t>(x + y * to.width)] =
                marks.marks_[static_cast<std::size_t>(sx + sy * w)];
        }
    }
    return cells;
}

void UploadWhole(gl::GLTextureHolder& texture, math::marray_size_t size, std::uint8_t const* cells,
                 char const* label) {
    // The smaller levels are halved here: the GL's mipmap generation would first compile a blit
    // program on the software renderer, on the player's wait at start-up (mip_chain.h).
    std::span<unsigned char const> const level0(cells, static_cast<std::size_t>(size.product()));
    std::vector<std::vector<unsigned char>> const mips =
        gfx::MakeMipChain(level0, size.width, size.height, 1, kMipLevels);
    gfx::UploadMipChainGL(texture, {size.width, size.height}, cells, mips, GL_RED, GL_R8, label);
}

struct failed_size_t {
    math::marray_size_t size;
    std::string text;
};

}  // namespace

// For a 10000 x 5000 grid under a limit of 8192 the widths left are 8192, 6144 and 4096, giving
// 8192 x 5000, 6144 x 5000 and 4096 x 4096. Sides are clipped separately, so a short side stays
// whole until the candidate drops below it.
std::vector<math::marray_size_t> FullUploadSizes(math::marray_size_t size,
                                                 std::optional<std::int32_t> limit) {
    if (size.width <= 0 || size.height <= 0)
        return {};
    // A limit that could only give empty textures is no limit the hardware has.
    std::int32_t const l = limit && *limit >= 8 ? *limit : kDefaultTextureLimit;
    std::int32_t const m = std::max(size.width, size.height);
    std::vector<std::int32_t> widths;
    // The smaller of l and m passes both tests, so the list has at least one entry. A grid below
    // 4096 that fits the limit gets only its own size.
    for (std::int32_t const c : {l, m, 8192, 6144, 4096})
        if (c <= l && c <= m)
            widths.push_back(c);
    std::sort(widths.begin(), widths.end(), std::greater<>());
    // unique drops only neighbouring duplicates, so it relies on the sort before it; a limit of
    // 8192 would otherwise be tried twice.
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    KESTEL_ASSERT(!widths.empty());
    KESTEL_ASSERT(widths.front() >= widths.back());
    std::vector<math::marray_size_t> sizes;
    for (std::int32_t const c : widths) {
        if (c >= m) {
            sizes.push_back(size);
            continue;
        }
        sizes.push_back(
            {RoundDownToEight(std::min(size.width, c)), RoundDownToEight(std::min(size.height, c))});
    }
    return sizes;
}

void FullUploadGL(SkimarksHandler& marks, gl::GLTextureHolder& texture, std::optional<std::int32_t> limit) {
    // The whole upload carries every cell, so rectangles recorded so far are redundant; after a
    // shrink their coordinates would no longer match the grid.
    marks.dirty_rects_.clear();
    math::marray_size_t const original = marks.size_;
    if (!marks.HasCells()) {
        LOG_W << "Skimarks upload skipped: the grid has no cells" << original.width << original.height;
        texture.erase();
        marks.needs_full_upload_ = false;
        return;
    }
    std::int32_t const l = limit.value_or(kDefaultTextureLimit);
    LOG_I << "Uploading skimarks"
          << "Original size" << original.width << original.height << "HW Max Width" << l;
    std::vector<failed_size_t> failures;
    for (math::marray_size_t const& size : FullUploadSizes(original, limit)) {
        try {
            if (size != original) {
                // Each attempt samples the untouched original, since the grid is replaced only
                // after UploadWhole returns. A refused size therefore costs no detail in the next
                // one.
                std::vector<std::uint8_t> cells = ResampleNearest(marks, size);
                UploadWhole(texture, size, cells.data(), "skimarks_rescaled");
                marks.marks_ = std::move(cells);
                marks.size_ = size;
            } else {
                UploadWhole(texture, size, marks.marks_.data(), "skimarks_original_size");
            }
            marks.needs_full_upload_ = false;
            return;
        } catch (gl::GLException const& e) {
            LOG_W << "Skimarks upload exception"
                  << "> Original size:" << original.width << original.height
                  << "Candidate size:" << size.width << size.height << "> " << e.what();
            failures.push_back({size, e.what()});
        }
    }
    std::ostringstream text;
    text << "Skimarks upload GL\n> Original size: " << original.width << ' ' << original.height
         << "\n> Hardware limit: " << l << '\n';
    for (failed_size_t const& f : failures)
        text << "> Size: " << f.size.width << ' ' << f.size.height << "\n>> " << f.text << '\n';
    throw util::exception(text.str());
}

bool NeedsFullUpload(SkimarksHandler const& marks, gl::GLTextureHolder const& texture) {
    return marks.needs_full_upload_ || texture.width != marks.size_.width ||
           texture.height != marks.size_.height;
}

// The patch is emptied even when nothing is copied, so an old one is not uploaded twice. On the
// early return the dirty list stays, and FullUploadGL clears it.
void CopyDirtyCells(SkimarksHandler& marks, skimarks_patch_t& patch) {
    patch.clear();
    if (marks.needs_full_upload_ || !marks.HasCells())
        return;
    patch.grid_size = marks.size_;
    patch.grid_id = marks.grid_id_;
    for (dirty_rect_t const& r : marks.dirty_rects_) {
        patch.rects.push_back(r);
        // Rectangles are half-open and their rows are packed without gaps: a 3 x 2 rectangle
        // followed by a 4 x 1 one fills cells 0 to 5, then 6 to 9.
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
            auto const row = marks.marks_.begin() + (std::ptrdiff_t{y} * marks.size_.width + r.x0);
            patch.cells.insert(patch.cells.end(), row, row + (r.x1 - r.x0));
        }
    }
    marks.dirty_rects_.clear();
}

void UploadDirtyCells(skimarks_patch_t const& patch, gl::GLTextureHolder const& texture,
                      std::int32_t texture_grid_id) {
    if (patch.rects.empty() || !texture.texture || patch.grid_id != texture_grid_id ||
        texture.width != patch.grid_size.width || texture.height != patch.grid_size.height)
        return;
    std::size_t offset = 0;
    for (dirty_rect_t const& r : patch.rects) {
        math::Vec2<std::int32_t> const size{r.x1 - r.x0, r.y1 - r.y0};
        texture.upload_region({r.x0, r.y0}, size, GL_UNSIGNED_BYTE, patch.cells.data() + offset, GL_RED,
                              "skimarks_dirty");
        // Must advance exactly as CopyDirtyCells packed the cells, or every later rectangle would
        // read the wrong ones.
        offset += static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
    }
    // Runs once after all rectangles, so the smaller levels are rebuilt a single time per patch.
    texture.generate_mipmaps("skimarks_dirty");
}

}  // namespace game::ns_skimarkshandler
