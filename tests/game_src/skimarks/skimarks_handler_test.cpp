#include "game_src/skimarks/skimarks_handler.h"

#include <gtest/gtest.h>

namespace {

TEST(SkimarksHandler, StartsAsTheLoadedImageWithAFullUploadPending) {
    util::marray<unsigned char> const image({3, 2}, {255, 255, 10, 255, 0, 255});
    game::ns_skimarkshandler::SkimarksHandler const h(image);
    EXPECT_EQ(h.size_, (util::marray_size_t{3, 2}));
    EXPECT_EQ(h.marks_, (std::vector<std::uint8_t>{255, 255, 10, 255, 0, 255}));
    EXPECT_TRUE(h.dirty_rects_.empty());
    EXPECT_TRUE(h.needs_full_upload_);
}

}  // namespace
