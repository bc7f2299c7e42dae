/*
 * Checks how a grid of ski mark cells reaches a one-channel GL texture. A full upload sends the
 * whole grid and may first shrink the handler's own cells to fit the size limit. After that,
 * changed rectangles travel in two steps: CopyDirtyCells cuts their cells out of the handler into
 * a patch, and UploadDirtyCells writes the patch into the texture. The flag needs_full_upload_
 * chooses between the two paths, and the grid id and size tie a patch to its grid. The first two
 * tests make no GL context; the others read the texture back and mostly compare it with marks_.
 */
#include "game_src/skimarks/skimarks_upload.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_texture_holder.h"
#include "support/gl_state.h"
#include "support/test_support.h"
#include "texture_red.h"

namespace {

using game::ns_skimarkshandler::dirty_rect_t;
using game::ns_skimarkshandler::SkimarksHandler;
using math::marray_size_t;

// The list is in the order of trying. Each side is cut to the limit on its own, so the aspect
// ratio may change: 20000 x 4000 under 8192 starts at 8192 x 4000. The steps 6144 and 4096 follow
// only where they shrink the grid further, so 3000 x 3000 under 2048 has a single candidate. A
// grid with a zero side has none.
TEST(SkimarksUpload, CandidateSizesShrinkToTheLimitInSteps) {
    struct case_t {
        marray_size_t grid;
        std::optional<std::int32_t> limit;
        std::vector<marray_size_t> want;
    };
    std::vector<case_t> const cases = {
        {{20000, 4000}, 8192, {{8192, 4000}, {6144, 4000}, {4096, 4000}}},
        // Unchanged first; smaller sizes only should GL refuse it.
        {{8000, 8000}, 16384, {{8000, 8000}, {6144, 6144}, {4096, 4096}}},
        {{8000, 8000}, std::nullopt, {{8000, 8000}, {6144, 6144}, {4096, 4096}}},
        {{16, 16}, 8192, {{16, 16}}},
        {{10000, 5003}, 5000, {{5000, 5000}, {4096, 4096}}},   // each side rounded down to a multiple of 8
        {{9000, 3}, 8192, {{8192, 3}, {6144, 3}, {4096, 3}}},  // a side shorter than 8 is kept
        {{3000, 3000}, 2048, {{2048, 2048}}},
        {{5000, 5000}, 0, {{5000, 5000}, {4096, 4096}}},  // no usable limit: the default one
        {{0, 0}, 8192, {}},
        {{0, 100}, 8192, {}},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::ns_skimarkshandler::FullUploadSizes(c.grid, c.limit), c.want)
            << c.grid.width << " x " << c.grid.height;
}

TEST(SkimarksUpload, TheRenderDataTakesTheChangedCellsAndClearsTheList) {
    std::vector<unsigned char> cells(6 * 4);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<unsigned char>(i);
    SkimarksHandler h(math::marray<unsigned char>({6, 4}, std::move(cells)));
    // No upload runs here to clear the flag, and while it is set CopyDirtyCells would leave the
    // patch empty.
    h.needs_full_upload_ = false;
    h.dirty_rects_ = {{1, 1, 3, 3}, {5, 0, 6, 4}};
    game::ns_skimarkshandler::skimarks_patch_t patch;
    patch.cells = {99};  // last frame's leftovers go
    game::ns_skimarkshandler::CopyDirtyCells(h, patch);
    EXPECT_EQ(patch.grid_size, (marray_size_t{6, 4}));
    EXPECT_EQ(patch.rects, (std::vector<dirty_rect_t>{{1, 1, 3, 3}, {5, 0, 6, 4}}));
    // Rectangles are half-open and cells lie row by row, at x + 6 * y. {1, 1, 3, 3} covers x 1 to
    // 2 and y 1 to 2, giving 7, 8, 13, 14; {5, 0, 6, 4} is the last column, giving 5, 11, 17, 23.
    // The patch holds them back to back in rectangle order.
    EXPECT_EQ(patch.cells, (std::vector<std::uint8_t>{7, 8, 13, 14, 5, 11, 17, 23}));
    EXPECT_TRUE(h.dirty_rects_.empty());

    // With a full upload pending the patch stays empty: that upload brings every cell.
    h.needs_full_upload_ = true;
    h.dirty_rects_ = {{0, 0, 1, 1}};
    game::ns_skimarkshandler::CopyDirtyCells(h, patch);
    EXPECT_TRUE(patch.rects.empty());
    EXPECT_TRUE(patch.cells.empty());
}

class SkimarksTexture : public ::testing::Test {
protected:
    // The context is a member, so it is there before SetUp builds the global state on it and
    // outlives the teardown of that state.
    void SetUp() override {
        test::ResetGLForNewContext();
        gl::GLGlobalState::construct(gl::GLHardwareInfo::MakeGL());
    }
    void TearDown() override { gl::GLGlobalState::teardown(); }

    static std::vector<std::uint8_t> ReadBack(gl::GLTextureHolder const& texture) {
        return test::read_texture_red(texture);
    }

    test::HeadlessGL gl_{16, 16};
};

TEST_F(SkimarksTexture, TheWholeGridThenTheChangedCellsReachTheTexture) {
    std::vector<unsigned char> cells(16 * 16);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<unsigned char>(i % 251);
    SkimarksHandler h(math::marray<unsigned char>({16, 16}, std::vector<unsigned char>(cells)));
    // This rectangle is still waiting when the whole grid goes up; the upload has to drop it, as
    // its cells are already included.
    h.dirty_rects_ = {{0, 0, 2, 2}};
    gl::GLTextureHolder texture;
    EXPECT_TRUE(game::ns_skimarkshandler::NeedsFullUpload(h, texture));

    game::ns_skimarkshandler::FullUploadGL(h, texture, 8192);
    EXPECT_FALSE(h.needs_full_upload_);
    EXPECT_TRUE(h.dirty_rects_.empty());
    EXPECT_EQ(texture.width, 16);
    EXPECT_EQ(texture.height, 16);
    // A full chain for 16 x 16 would have five levels, down to 1 x 1; the upload stops at three.
    EXPECT_EQ(texture.mip_count, 3);
    EXPECT_EQ(texture.internal_format, static_cast<GLenum>(GL_R8));
    EXPECT_FALSE(game::ns_skimarkshandler::NeedsFullUpload(h, texture));
    EXPECT_EQ(ReadBack(texture), std::vector<std::uint8_t>(cells.begin(), cells.end()));

    // A stamp's cells, cut on the worker, written on the main thread.
    for (std::int32_t y = 3; y < 6; ++y)
        for (std::int32_t x = 9; x < 13; ++x)
            h.marks_[static_cast<std::size_t>(x + 16 * y)] = static_cast<std::uint8_t>(x * y);
    // The same 4 x 3 cells as the loops above, with exclusive ends. Each new value x * y is below
    // the old x + 16 * y, so a cell that failed to arrive would show.
    h.AddDirtyRect({9, 3, 13, 6});
    game::ns_skimarkshandler::skimarks_patch_t patch;
    game::ns_skimarkshandler::CopyDirtyCells(h, patch);
    game::ns_skimarkshandler::UploadDirtyCells(patch, texture, h.grid_id_);
    EXPECT_EQ(ReadBack(texture), h.marks_);

    // A patch cut from another grid, or from one of another size, is never written over it.
    patch.cells.assign(patch.cells.size(), 0);
    game::ns_skimarkshandler::UploadDirtyCells(patch, texture, h.grid_id_ + 1);
    patch.grid_size = {32, 32};
    game::ns_skimarkshandler::UploadDirtyCells(patch, texture, h.grid_id_);
    EXPECT_EQ(ReadBack(texture), h.marks_);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SkimarksTexture, AGridLargerThanTheLimitIsShrunkAndReplaced) {
    // 40 x 24 under a limit of 16: 16 x 16, every cell the nearest of the original.
    std::vector<unsigned char> cells(40 * 24);
    // The largest value is 39 + 2 * 23 = 85, so nothing wraps in a byte and the expected cells can
    // be worked out from their source position.
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 40; ++x)
            cells[static_cast<std::size_t>(x + 40 * y)] = static_cast<unsigned char>(x + 2 * y);
    SkimarksHandler h(math::marray<unsigned char>({40, 24}, std::move(cells)));
    gl::GLTextureHolder texture;
    game::ns_skimarkshandler::FullUploadGL(h, texture, 16);
    // The handler's own grid is replaced, not just the texture's copy. These two checks end the
    // test on failure because the indices below rely on 256 cells.
    ASSERT_EQ(h.size_, (marray_size_t{16, 16}));
    ASSERT_EQ(h.marks_.size(), 256u);
    EXPECT_EQ(h.marks_[0], 0);
    EXPECT_EQ(h.marks_[15], 37);           // x 15 * 40 / 16 = 37
    EXPECT_EQ(h.marks_[15 * 16], 2 * 22);  // y 15 * 24 / 16 = 22
    EXPECT_EQ(texture.width, 16);
    EXPECT_EQ(ReadBack(texture), h.marks_);
}

TEST_F(SkimarksTexture, AGridWithoutCellsIsNeverUploaded) {
    SkimarksHandler h(math::marray<unsigned char>({0, 0}, {}));
    gl::GLTextureHolder texture;
    game::ns_skimarkshandler::FullUploadGL(h, texture, 8192);
    // No texture object is made, yet the pending flag is cleared.
    EXPECT_FALSE(texture.texture.has_value());
    EXPECT_EQ(texture.width, 0);
    EXPECT_FALSE(h.needs_full_upload_);
    // Nothing left to do: the frame driver does not try again every frame.
    EXPECT_FALSE(game::ns_skimarkshandler::NeedsFullUpload(h, texture));
}

TEST_F(SkimarksTexture, ATinyGridGetsNoMoreLevelsThanItHas) {
    SkimarksHandler h(math::marray<unsigned char>({2, 1}, {10, 20}));
    gl::GLTextureHolder texture;
    game::ns_skimarkshandler::FullUploadGL(h, texture, std::nullopt);
    // 2 x 1 and 1 x 1 are all the levels there are, fewer than the three a larger grid gets.
    EXPECT_EQ(texture.mip_count, 2);
    EXPECT_EQ(ReadBack(texture), (std::vector<std::uint8_t>{10, 20}));
}

}  // namespace
