/*
 * Checks how StageSkiMarkRegions moves dirty rectangles from a marks grid into a staging buffer of
 * limited size. Grid supplies cells with predictable values, a test fills dirty_rects_, and
 * staging turns each rectangle into regions at successively halved levels with their bytes. What
 * does not fit in one frame has to stay in the list, so StageAll repeats the call until the list
 * is empty. A rectangle that could never fit sets needs_full_upload_ instead.
 */
#include "game_src/skimarks/frame_skimarks.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

#include "game_src/frame/frame_info.h"
#include "game_src/skimarks/skimarks_handler.h"

namespace {

using game::ns_skimarkshandler::dirty_rect_t;
using game::ns_skimarkshandler::SkimarksHandler;

// A 256 x 256 grid whose cell (x, y) holds (x + 3y) mod 256, with no upload pending.
SkimarksHandler Grid() {
    SkimarksHandler marks;
    marks.size_ = {256, 256};
    marks.marks_.resize(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            marks.marks_[y * 256 + x] = static_cast<std::uint8_t>((x + 3 * y) & 0xFF);
    // No regions are staged while a full upload is pending, so the flag must be down for the
    // rectangles to be staged at all.
    marks.needs_full_upload_ = false;
    return marks;
}

using level0_t = std::tuple<int, int, int, int>;  // x, y, width, height of a staged level-0 region

std::set<level0_t> StagedLevel0(game::skimarks_staging_t const& staging) {
    std::set<level0_t> out;
    for (std::size_t i = 0; i < staging.region_count; ++i)
        if (staging.regions[i].level == 0)
            out.insert({staging.regions[i].x, staging.regions[i].y, staging.regions[i].width,
                        staging.regions[i].height});
    return out;
}

// Stages frame after frame until the dirty list is empty; every rectangle must reach a frame.
std::set<level0_t> StageAll(SkimarksHandler& marks, game::skimarks_staging_t& staging, int& frames) {
    std::set<level0_t> all;
    frames = 0;
    // The bound of 100 frames ends the loop even if staging stops making progress; the caller's
    // comparison then fails on the missing rectangles.
    while (!marks.dirty_rects_.empty() && frames < 100) {
        game::StageSkiMarkRegions(marks, staging);
        EXPECT_LE(staging.region_count, game::skimarks_staging_t::kMaxRegions);
        EXPECT_LE(staging.length, game::skimarks_staging_t::kMaxBytes);
        for (level0_t const& r : StagedLevel0(staging))
            all.insert(r);
        ++frames;
    }
    return all;
}

TEST(SkiMarkRegions, ARectangleIsStagedWithTwoHalvedLevels) {
    SkimarksHandler marks = Grid();
    marks.dirty_rects_ = {{.x0 = 10, .y0 = 20, .x1 = 13, .y1 = 23}};  // 3 x 3
    auto staging = std::make_unique<game::skimarks_staging_t>();
    game::StageSkiMarkRegions(marks, *staging);
    ASSERT_EQ(staging->region_count, 2u);  // 3 x 3, 1 x 1, then nothing
    game::skimarks_region_t const& l0 = staging->regions[0];
    game::skimarks_region_t const& l1 = staging->regions[1];
    EXPECT_EQ(std::tie(l0.level, l0.x, l0.y, l0.width, l0.height), std::make_tuple(0, 10, 20, 3, 3));
    // Position and size are halved with truncation: 10 / 2 = 5, 20 / 2 = 10 and 3 / 2 = 1.
    EXPECT_EQ(std::tie(l1.level, l1.x, l1.y, l1.width, l1.height), std::make_tuple(1, 5, 10, 1, 1));
    // 9 bytes for the 3 x 3 level and 1 for the 1 x 1 level.
    EXPECT_EQ(staging->length, 10u);
    // Staged rows are packed at the region's own width of 3, while the grid's rows are 256 cells
    // apart.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(staging->bytes[y * 3 + x], marks.marks_[(20 + y) * 256 + 10 + x]);
    // The truncated mean of the 2 x 2 block at the rectangle's corner: 70, 71, 73, 74.
    EXPECT_EQ(staging->bytes[l1.offset], (70 + 71 + 73 + 74) / 4);
    EXPECT_TRUE(marks.dirty_rects_.empty());
}

TEST(SkiMarkRegions, RectanglesBeyondOneFrameWaitForTheNextInsteadOfBeingLost) {
    // min_frames is a lower bound. In the second case two rectangles need 2 * 2100 = 4200 bytes,
    // over the 4096 limit, so each of the six takes a frame of its own.
    struct case_t {
        char const* what;
        int count;
        int side;
        int min_frames;
    } const cases[] = {
        {"more than 32 records", 40, 1, 2},           // one region each
        {"more than 4096 bytes", 6, 40, 6},            // 1600 + 400 + 100 bytes each
        {"both limits in turn", 30, 16, 2},            // 3 regions and 336 bytes each
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        SkimarksHandler marks = Grid();
        std::set<level0_t> expected;
        for (int i = 0; i < c.count; ++i) {
            // Corners are 50 apart across and 20 apart down, so no two entries of the expected set
            // coincide. The furthest right edge, 200 + 40 = 240, stays inside the grid.
            int const x = (i % 5) * 50;
            int const y = (i / 5) * 20;
            marks.dirty_rects_.push_back({.x0 = x, .y0 = y, .x1 = x + c.side, .y1 = y + c.side});
            expected.insert({x, y, c.side, c.side});
        }
        auto staging = std::make_unique<game::skimarks_staging_t>();
        int frames = 0;
        EXPECT_EQ(StageAll(marks, *staging, frames), expected);
        EXPECT_GE(frames, c.min_frames);
        EXPECT_FALSE(marks.needs_full_upload_);
    }
}

TEST(SkiMarkRegions, ARectangleTooLargeForAnyFrameAsksForAFullUpload) {
    SkimarksHandler marks = Grid();
    // The 64 x 64 rectangle takes 4096 bytes at level 0 alone, and its halved levels add 1024 and
    // 256, so even an empty staging buffer cannot hold it.
    marks.dirty_rects_ = {{.x0 = 0, .y0 = 0, .x1 = 2, .y1 = 2}, {.x0 = 100, .y0 = 100, .x1 = 164, .y1 = 164}};
    auto staging = std::make_unique<game::skimarks_staging_t>();
    game::StageSkiMarkRegions(marks, *staging);
    EXPECT_TRUE(marks.needs_full_upload_);
    // Nothing more is staged while the full upload is pending: it brings every cell.
    game::StageSkiMarkRegions(marks, *staging);
    EXPECT_EQ(staging->region_count, 0u);
}

}  // namespace
