/*
 * Checks the grid of ski marks and its list of changed rectangles. The grid starts from an image
 * and asks for one full upload; after that, changes are reported through `AddDirtyRect`, which
 * keeps the list short without losing a changed cell. Rectangles are half-open, and the list has a
 * fixed maximum length.
 */
#include "game_src/skimarks/skimarks_handler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using game::ns_skimarkshandler::dirty_rect_t;
using game::ns_skimarkshandler::SkimarksHandler;

TEST(SkimarksHandler, StartsAsTheLoadedImageWithAFullUploadPending) {
    // Three cells wide and two high; the bytes are kept in the order of the image. The list can
    // start empty because the pending full upload covers the whole grid.
    math::marray<unsigned char> const image({3, 2}, {255, 255, 10, 255, 0, 255});
    game::ns_skimarkshandler::SkimarksHandler const h(image);
    EXPECT_EQ(h.size_, (math::marray_size_t{3, 2}));
    EXPECT_EQ(h.marks_, (std::vector<std::uint8_t>{255, 255, 10, 255, 0, 255}));
    EXPECT_TRUE(h.dirty_rects_.empty());
    EXPECT_TRUE(h.needs_full_upload_);
}

TEST(SkimarksHandler, DirtyRectanglesFollowTheListRules) {
    struct case_t {
        char const* what;
        std::vector<dirty_rect_t> listed;
        dirty_rect_t added;
        std::vector<dirty_rect_t> want;
    };
    // The grid is 16 x 16; upper bounds are exclusive.
    std::vector<case_t> const cases = {
        {"appended", {{0, 0, 2, 2}}, {4, 4, 6, 6}, {{0, 0, 2, 2}, {4, 4, 6, 6}}},
        {"zero width is ignored", {}, {3, 3, 3, 8}, {}},
        {"zero height is ignored", {}, {3, 3, 8, 3}, {}},
        {"inverted is ignored", {}, {8, 8, 3, 3}, {}},
        {"the whole grid fits", {}, {0, 0, 16, 16}, {{0, 0, 16, 16}}},
        {"past the right edge is ignored", {}, {10, 0, 17, 4}, {}},
        {"past the top edge is ignored", {}, {0, 10, 4, 17}, {}},
        {"negative origin is ignored", {}, {-1, 0, 4, 4}, {}},
        {"one refused past the grid keeps the listed ones it covers",
         {{1, 1, 3, 3}, {5, 5, 6, 6}},
         {-1, -1, 17, 17},
         {{1, 1, 3, 3}, {5, 5, 6, 6}}},
        {"contained in a listed one is ignored", {{0, 0, 8, 8}}, {2, 2, 4, 4}, {{0, 0, 8, 8}}},
        {"equal to a listed one replaces it", {{2, 2, 4, 4}}, {2, 2, 4, 4}, {{2, 2, 4, 4}}},
        {"containing listed ones replaces them, the others keep their order",
         {{1, 1, 2, 2}, {10, 10, 12, 12}, {3, 3, 4, 4}, {14, 0, 15, 1}},
         {0, 0, 5, 5},
         {{10, 10, 12, 12}, {14, 0, 15, 1}, {0, 0, 5, 5}}},
        {"overlapping is kept beside", {{0, 0, 4, 4}}, {2, 2, 6, 6}, {{0, 0, 4, 4}, {2, 2, 6, 6}}},
    };
    for (case_t const& c : cases) {
        SkimarksHandler h(math::marray<unsigned char>({16, 16}, std::vector<unsigned char>(256, 255)));
        // The list is set directly, so that each case starts from exactly these rectangles,
        // without the rules under test having shaped them.
        h.dirty_rects_ = c.listed;
        // The bounds have to be checked before covered rectangles are dropped. Otherwise a refused
        // rectangle such as (-1, -1, 17, 17) would empty the list and its changes would never be
        // uploaded.
        h.AddDirtyRect(c.added);
        EXPECT_EQ(h.dirty_rects_, c.want) << c.what;
    }
}

TEST(SkimarksHandler, AFullListStillCoversEveryChangedCell) {
    SkimarksHandler h(math::marray<unsigned char>({64, 64}, std::vector<unsigned char>(64 * 64, 255)));
    // 64 single cells along the diagonal fill the list.
    for (std::int32_t i = 0; i < 64; ++i)
        h.AddDirtyRect({i, i, i + 1, i + 1});
    ASSERT_EQ(h.dirty_rects_.size(), SkimarksHandler::kMaxDirtyRects);
    // The 65th joins the listed rectangle whose box grows least, here the cell next to it.
    h.AddDirtyRect({11, 10, 12, 11});
    ASSERT_EQ(h.dirty_rects_.size(), SkimarksHandler::kMaxDirtyRects);
    // Joining the cell at (10, 10) or the one at (11, 11) would each grow a box from 1 cell to 2.
    // On this tie the earlier entry is taken, and the later one stays as it was.
    EXPECT_EQ(h.dirty_rects_[10], (dirty_rect_t{10, 10, 12, 11}));
    EXPECT_EQ(h.dirty_rects_[11], (dirty_rect_t{11, 11, 12, 12}));
}

TEST(SkimarksHandler, OnlyAGridWithCellsCountsAsOne) {
    // A default handler already has cells. One built from an image has none if either side is 0,
    // as with 0 x 5.
    EXPECT_TRUE(SkimarksHandler().HasCells());
    EXPECT_FALSE(SkimarksHandler(math::marray<unsigned char>()).HasCells());
    EXPECT_FALSE(SkimarksHandler(math::marray<unsigned char>({0, 5}, {})).HasCells());
}

}  // namespace
