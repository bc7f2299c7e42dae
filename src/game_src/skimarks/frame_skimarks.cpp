/*
 * Moves changed parts of the ski-mark grid to its texture in two steps that meet in a staging
 * block. StageSkiMarkRegions takes dirty rectangles from the front of the handler's list, cuts
 * them out of the grid, shrinks them into up to three mip levels and appends the pixels with one
 * region record per level. UploadSkiMarkRegions then replays those records without touching the
 * handler, provided the grid id and size still match. Rectangles that find no room stay in the
 * dirty list.
 */
#include "game_src/skimarks/frame_skimarks.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "game_src/frame/frame_info.h"
#include "game_src/skimarks/skimarks_handler.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"

namespace game {
namespace {

constexpr int kLevels = 3;

struct level_size_t {
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::size_t bytes() const { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h); }
};

// The sizes of levels 0, 1, 2; a level of width or height 0 and every level after it are empty.
std::array<level_size_t, kLevels> LevelSizes(std::int32_t w, std::int32_t h) {
    std::array<level_size_t, kLevels> sizes{};
    for (int level = 0; level < kLevels; ++level) {
        // For example, 6 x 2 gives 6 x 2 and 3 x 1; the next halving would be 1 x 0, so level 2
        // stays empty.
        if (w <= 0 || h <= 0)
            break;
        sizes[level] = {w, h};
        w /= 2;
        h /= 2;
    }
    return sizes;
}

// Each texel the truncated mean of the 2 x 2 block below it, indices clamped to the image.
void HalveInto(std::vector<std::uint8_t> const& src, level_size_t from, std::vector<std::uint8_t>& dst,
               level_size_t to) {
    dst.resize(to.bytes());
    for (std::int32_t y = 0; y < to.h; ++y) {
        std::int32_t const y0 = std::min(2 * y, from.h - 1);
        // With sizes from LevelSizes the clamps never bite, since 2 * y + 1 stays below the source
        // height.
        std::int32_t const y1 = std::min(2 * y + 1, from.h - 1);
        for (std::int32_t x = 0; x < to.w; ++x) {
            std::int32_t const x0 = std::min(2 * x, from.w - 1);
            std::int32_t const x1 = std::min(2 * x + 1, from.w - 1);
            // Summed in a wider type because four texels can reach 1020. Texels 10, 20, 30 and 41
            // sum to 101 and give 25.
            unsigned const sum = src[y0 * from.w + x0] + src[y0 * from.w + x1] + src[y1 * from.w + x0] +
                                 src[y1 * from.w + x1];
            dst[y * to.w + x] = static_cast<std::uint8_t>(sum / 4);
        }
    }
}

}  // namespace

void StageSkiMarkRegions(ns_skimarkshandler::SkimarksHandler& marks, skimarks_staging_t& staging) {
    staging.grid_size = {marks.size_.width, marks.size_.height};
    staging.grid_id = marks.grid_id_;
    // Cleared before the early return, so regions staged by an earlier call are not uploaded
    // again.
    staging.length = 0;
    staging.region_count = 0;
    if (marks.needs_full_upload_ || !marks.HasCells())
        return;
    auto& rects = marks.dirty_rects_;
    std::size_t handled = 0;
    for (; handled < rects.size(); ++handled) {
        ns_skimarkshandler::dirty_rect_t r = rects[handled];
        // Clamping to the grid keeps the row copies below inside marks_.
        r.x0 = std::max(r.x0, 0);
        r.y0 = std::max(r.y0, 0);
        r.x1 = std::min(r.x1, marks.size_.width);
        r.y1 = std::min(r.y1, marks.size_.height);
        if (r.x1 <= r.x0 || r.y1 <= r.y0)
            continue;  // empty: nothing to upload
        std::array<level_size_t, kLevels> const sizes = LevelSizes(r.x1 - r.x0, r.y1 - r.y0);
        std::size_t bytes = 0;
        std::size_t regions = 0;
        for (level_size_t const& s : sizes)
            if (s.bytes() != 0) {
                bytes += s.bytes();
                ++regions;
            }
        // Tested before the room check: a rectangle that can never fit would otherwise block the
        // front of the list on every call.
        if (bytes > skimarks_staging_t::kMaxBytes) {
            // Too large for any frame: the whole grid goes up instead (on the main thread before the
            // next frame's jobs), which also empties the dirty list.
            marks.needs_full_upload_ = true;
            return;
        }
        // All levels of a rectangle go in together or not at all, so the texture's levels do not
        // get out of step.
        if (staging.region_count + regions > skimarks_staging_t::kMaxRegions ||
            staging.length + bytes > skimarks_staging_t::kMaxBytes)
            break;  // this rectangle and the rest wait for the next frame
        auto& level0 = staging.scratch[0];
        level0.resize(sizes[0].bytes());
        // Grid rows are size_.width apart, but the staged rows are packed tightly, hence one copy
        // per row.
        for (std::int32_t y = 0; y < sizes[0].h; ++y)
            std::memcpy(level0.data() + static_cast<std::size_t>(y) * sizes[0].w,
                        marks.marks_.data() + static_cast<std::size_t>(r.y0 + y) * marks.size_.width + r.x0,
                        static_cast<std::size_t>(sizes[0].w));
        for (int level = 0; level < kLevels && sizes[level].bytes() != 0; ++level) {
            if (level > 0)
                HalveInto(staging.scratch[level - 1], sizes[level - 1], staging.scratch[level], sizes[level]);
            auto const& pixels = staging.scratch[level];
            std::memcpy(staging.bytes.data() + staging.length, pixels.data(), sizes[level].bytes());
            // An 8 x 4 rectangle at (8, 4) in an empty block gives 8 x 4 at (8, 4), 4 x 2 at (4,
            // 2) and 2 x 1 at (2, 1), with offsets 0, 32 and 40.
            staging.regions[staging.region_count++] = skimarks_region_t{.offset = staging.length,
                                                                         .level = level,
                                                                         .x = r.x0 >> level,
                                                                         .y = r.y0 >> level,
                                                                         .width = sizes[level].w,
                                                                         .height = sizes[level].h};
            staging.length += sizes[level].bytes();
        }
    }
    // Drops the staged and the empty rectangles; the one that stopped the loop becomes the first
    // for the next call.
    rects.erase(rects.begin(), rects.begin() + static_cast<std::ptrdiff_t>(handled));
}

// Counts level 0 only, as the smaller levels cover the same cells again.
std::uint32_t StagedSkiMarkCells(skimarks_staging_t const& staging) {
    std::uint32_t cells = 0;
    for (std::size_t i = 0; i < staging.region_count && i < staging.regions.size(); ++i)
        if (staging.regions[i].level == 0)
            cells += static_cast<std::uint32_t>(staging.regions[i].width * staging.regions[i].height);
    return cells;
}

void UploadSkiMarkRegions(skimarks_staging_t const& staging, gl::GLTextureHolder const& texture,
                          std::int32_t texture_grid_id) {
    // Pixels cut from another grid or size would land in the wrong place, so the whole block is
    // skipped.
    if (staging.region_count == 0 || !texture.texture || staging.grid_id != texture_grid_id ||
        texture.width != staging.grid_size.x || texture.height != staging.grid_size.y)
        return;
    for (std::size_t i = 0; i < staging.region_count; ++i) {
        skimarks_region_t const& region = staging.regions[i];
        // The texture may have fewer levels than were staged.
        if (region.level >= texture.mip_count)
            continue;
        texture.upload_region({region.x, region.y}, {region.width, region.height}, GL_UNSIGNED_BYTE,
                              staging.bytes.data() + region.offset, GL_RED, "skimarks_regions", region.level);
    }
}

}  // namespace game
