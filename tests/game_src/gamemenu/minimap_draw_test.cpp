/*
 * Draws a small flat map through game::RenderMinimap in a headless GL context, then checks sampled
 * pixels and what the cache and a texture record about uploads. The fixture prepares the GL state,
 * render loop data, frame and cache before each drawing test. FlatFieldData supplies a complete
 * input that a test may alter before drawing, and Pixels reads the screen back afterwards. The
 * panel strip tests at the end need no GL and compare the returned width and colour directly.
 */
#include "game_src/render_passes/minimap_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "game_src/frame/frame_info.h"
#include "game_src/gamemenu/minimap_render_data.h"
#include "game_src/scene/minimap.h"
#include "gfx_src/render_loop_data.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_task_list.h"
#include "support/gl_state.h"
#include "support/test_support.h"

namespace {

using math::Vec3;
using math::Vec4;
namespace gm = game::ns_gamemenu;

constexpr int kWidth = 160;
constexpr int kHeight = 90;

// A flat snow field 300 m square at height 100 with a grid of 4 x 4 cells.
std::shared_ptr<game::MiniMap const> FlatMap() {
    auto map = std::make_shared<game::MiniMap>();
    // Four samples a side, 100 units apart, make three quads a side, hence the 300 units. Each
    // grid needs n * n entries to fill its {n, n} shape.
    constexpr int n = 4;
    map->hdata_ = math::marray<float>({n, n}, std::vector<float>(n * n, 100.0f));
    map->mdata_ = math::marray<unsigned char>({n, n}, std::vector<unsigned char>(n * n, 100));
    map->gnormals_ = math::marray<math::Vec2<unsigned char>>(
        {n, n}, std::vector<math::Vec2<unsigned char>>(n * n, math::Vec2<unsigned char>{128, 128}));
    // One triangle strip covers the field: each row of quads pairs the far and near vertex of
    // every column, 8 points a row.
    for (int j = 0; j + 1 < n; ++j) {
        // Repeating the last vertex and the next row's first one joins the rows with triangles of
        // no area. The whole strip has 3 * 8 + 2 * 2 = 28 points.
        if (j > 0) {
            map->points_.push_back(map->points_.back());
            map->points_.push_back({0.0f, (j + 1) * 100.0f, 100.0f});
        }
        for (int i = 0; i < n; ++i) {
            map->points_.push_back({i * 100.0f, (j + 1) * 100.0f, 100.0f});
            map->points_.push_back({i * 100.0f, j * 100.0f, 100.0f});
        }
    }
    map->first_point_ = {0.0f, 0.0f, 1.0f};
    map->second_point_ = {0.0f, 0.0f, 1.0f};
    return map;
}

// Pixels of the default framebuffer by fractions of the screen, y down.
class Pixels {
public:
    // The pixels are copied here once, so construct this after the draw that is to be checked.
    explicit Pixels(test::HeadlessGL const& gl) : gl_(gl), pixels_(gl.read_pixels()) {}
    Vec4<int> at(float fx, float fy) const {
        // The clamp makes a fraction of 1.0 hit the last pixel instead of one past it.
        int const x = std::clamp(static_cast<int>(fx * gl_.width()), 0, gl_.width() - 1);
        int const y = std::clamp(static_cast<int>(fy * gl_.height()), 0, gl_.height() - 1);
        // Rows are stored bottom first with four bytes a pixel, so y is flipped. On the 160 x 90
        // screen, at(0.5, 0.25) gives x 80, y 22, stored row 67 and index (67 * 160 + 80) * 4 =
        // 43200.
        std::size_t const i = (static_cast<std::size_t>(gl_.height() - 1 - y) * gl_.width() + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
    }

private:
    test::HeadlessGL const& gl_;
    std::vector<unsigned char> pixels_;
};

class MinimapDraw : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetGLForNewContext();
        test::ConstructGLStateWithShippedPrograms();
        for (char const* program : {"Minimap_Bkg_Instanced:GFX_QUALITY 3", "MiniMap_Modern:GFX_QUALITY 3",
                                    "SolidColor:GFX_QUALITY 3", "LineShader:GFX_QUALITY 3:MAX_VERTS 120"})
            gl::GLShaderFetcher::load_GL(program);
        loop_ = std::make_unique<gfx::RenderLoopData>();
        loop_->LoadGL();
        // The cache only borrows the loop data; loop_ stays the owner.
        cache_.loop = loop_.get();
        frame_ = std::make_unique<game::FrameInfo>();
        frame_->target_sizes_.drawable = {kWidth, kHeight};
        frame_->target_sizes_.screen = {kWidth, kHeight};
        gl::RenderState& r = gl::GLGlobalState::instance().requested();
        r.viewport_x = 0;
        r.viewport_y = 0;
        r.viewport_width = kWidth;
        r.viewport_height = kHeight;
        // The viewport fields were written directly into the requested state, so it has to be
        // marked as differing from what GL holds.
        gl::GLGlobalState::instance().mark_out_of_sync();
        gl::BindScreen();
        // Black is the baseline for the test that expects no drawing: an untouched pixel has a
        // brightness of 0.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        // The cache goes first because it points into loop_. The GL tasks run once both are gone,
        // but before the global state is torn down.
        cache_ = {};
        loop_.reset();
        gl::detail::run_gl_tasks();
        gl::GLGlobalState::teardown();
    }

    // The flat field seen from straight above its centre, the fog cleared everywhere.
    gm::MinimapRenderData FlatFieldData() const {
        gm::MinimapRenderData data;
        data.alpha_ = 1.0f;
        data.height_scale_ = 0.6f;
        data.minimap_ = FlatMap();
        data.viewed_header_ = game::SceneHeader("flatfield");
        data.viewed_visited_ = 1;
        data.min_corner_ = {0.0f, 0.0f, 100.0f};
        data.max_corner_ = {300.0f, 300.0f, 100.0f};
        data.fowholder_.version_ = 1;
        data.fowholder_.fowptr_ = std::make_shared<math::marray<unsigned char> const>(
            math::marray_size_t{64, 64}, std::vector<unsigned char>(64 * 64, 255));
        // The view runs straight down z, so up has to be y; a z up vector would be parallel to the
        // view. Aiming at (150, 150) puts the field's centre in the middle of the screen.
        data.camera_.SetPerspective({kWidth, kHeight}, {10.0f, 5000.0f}, {150.0f, 150.0f, 1000.0f},
                                    {150.0f, 150.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 30.0f);
        return data;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    test::HeadlessGL gl_{kWidth, kHeight};
    std::unique_ptr<gfx::RenderLoopData> loop_;
    std::unique_ptr<game::FrameInfo> frame_;
    game::MinimapGLCache cache_;
};

// Sums the colour channels, 0 to 765, and ignores alpha.
int Brightness(Vec4<int> p) { return p.x + p.y + p.z; }

TEST_F(MinimapDraw, TheTerrainLiesOverTheBackdropAndTheLinesOverTheTerrain) {
    gm::MinimapRenderData data = FlatFieldData();
    // A red line across the field at the map height of the terrain, (100 + 10) x 0.6.
    gm::MapLine& line = data.lines_.emplace_back();
    line.colour_ = {1.0f, 0.0f, 0.0f, 1.0f};
    line.width_ = 3.0f;
    line.points_ = {Vec3<float>{0.0f, 150.0f, 66.0f}, Vec3<float>{300.0f, 150.0f, 66.0f}};
    game::RenderMinimap(*frame_, data, cache_);
    gl_.write_png("minimap_flat_field");
    Pixels const px(gl_);

    Vec4<int> const backdrop = px.at(0.02f, 0.05f);
    // The line crosses the middle of the screen, so a sample a quarter of the way down hits bare
    // terrain.
    Vec4<int> const field = px.at(0.5f, 0.25f);
    Vec4<int> const on_line = px.at(0.5f, 0.5f);
    // Snow in full light is bright and whiter than the dark blue backdrop.
    EXPECT_GT(Brightness(field), 500) << field.x << " " << field.y << " " << field.z;
    EXPECT_GT(Brightness(field), Brightness(backdrop) + 150);
    EXPECT_GT(on_line.x, 200);
    EXPECT_LT(on_line.y, 100);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MinimapDraw, AnAlphaOfAHundredthDrawsNothing) {
    gm::MinimapRenderData data = FlatFieldData();
    data.alpha_ = 0.01f;
    game::RenderMinimap(*frame_, data, cache_);
    Pixels const px(gl_);
    EXPECT_EQ(Brightness(px.at(0.5f, 0.25f)), 0);
    // The header is not recorded either, so a skipped draw does not pass for a finished upload.
    EXPECT_FALSE(cache_.uploaded_header == data.viewed_header_);
}

TEST_F(MinimapDraw, TheMapIsUploadedOnceForAMountainAndAgainForTheNext) {
    gm::MinimapRenderData data = FlatFieldData();
    game::RenderMinimap(*frame_, data, cache_);
    auto const generation = loop_->GetTexture("doRender", 3208).generation;
    game::RenderMinimap(*frame_, data, cache_);
    // An unchanged generation shows that the second draw with the same header left the texture
    // alone.
    EXPECT_EQ(loop_->GetTexture("doRender", 3208).generation, generation);
    data.viewed_header_ = game::SceneHeader("otherfield");
    data.minimap_ = FlatMap();
    game::RenderMinimap(*frame_, data, cache_);
    EXPECT_TRUE(cache_.uploaded_header == data.viewed_header_);
}

TEST(MinimapPanelStrip, GrowsWithTheBlendUpToThePanelsEdge) {
    EXPECT_EQ(game::MinimapPanelStripRight(0.0f, 0.4f), 0.0f);
    EXPECT_FLOAT_EQ(game::MinimapPanelStripRight(0.5f, 0.4f), 0.2f);
    // A blend above 1 counts as 1, so the strip stops at the panel's 0.4 instead of reaching 0.6.
    EXPECT_FLOAT_EQ(game::MinimapPanelStripRight(1.5f, 0.4f), 0.4f);
}

TEST(MinimapPanelStrip, ItsColourIsTheLightPulledTowardTheConfiguredColour) {
    Vec3<float> const sun{1.0f, 0.0f, 0.0f};
    Vec3<float> const sky{0.0f, 1.0f, 0.0f};
    Vec3<float> const indirect{0.0f, 0.0f, 1.0f};
    // Only the sky weighs; a left colour of alpha 0 leaves the light as it is.
    Vec4<float> const light = game::MinimapPanelStripColour({0, 2, 0, 0}, {1, 1, 1, 0}, sun, sky, indirect, 1.0f);
    // The sky weight of 2 does not push the channel past the sky's own 1.0.
    EXPECT_FLOAT_EQ(light.y, 1.0f);
    EXPECT_FLOAT_EQ(light.x, 0.0f);
    EXPECT_FLOAT_EQ(light.w, 0.7f);
    // Alpha 1 gives the left colour whatever the light.
    Vec4<float> const left =
        game::MinimapPanelStripColour({1, 1, 1, 0}, {0.2f, 0.3f, 0.4f, 1}, sun, sky, indirect, 1.0f);
    EXPECT_FLOAT_EQ(left.x, 0.2f);
    EXPECT_FLOAT_EQ(left.z, 0.4f);
}

}  // namespace
