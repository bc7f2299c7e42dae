// Text drawn for real: the six baked fonts are registered the way the font loader does it (glyph
// table from the assets, atlas uploaded as a one-channel texture read as white with the coverage in
// alpha), texts are laid out and drawn into the default framebuffer of a headless context, and the
// pixels are read back. The picture is written to the test output folder as text_draw_six_fonts.png
// for a person to look at.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "gfx_src/font_atlas.h"
#include "gfx_src/font_table.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_draw.h"
#include "gl_src/gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_texture_holder.h"
#include "kestel_src/assets.h"
#include "support/gl_state.h"
#include "support/test_support.h"

namespace {

// The framebuffer, the layout canvas and the pixel arithmetic share these two sizes, so one canvas
// unit is one pixel. Changing the height also has to leave room for the six text lines, the last
// of which starts at y = 8 + 5 * 64 = 328.
constexpr int kWidth = 640;
constexpr int kHeight = 400;

// Decoding wants a lock for reading the assets. This one is local to the call and so excludes no
// other reader, which is enough while the loads run one after another. The upload needs a current
// GL context.
gl::GLTextureHolder load_font_texture(std::string const& font_name) {
    std::mutex asset_read_lock;
    return gfx::UploadFontAtlasGL(gfx::DecodeFontAtlas(font_name, asset_read_lock));
}

// Each test gets a fresh fixture and with it a fresh context. GL state and the font registry live
// outside the fixture, so SetUp and TearDown have to bring them in step with that context.
class TextDraw : public ::testing::Test {
protected:
    // The order matters: the GL bookkeeping is reset and rebuilt before the atlases are uploaded,
    // and the call log is emptied last.
    void SetUp() override {
        test::ResetGLForNewContext();
        test::ConstructGLStateWithShippedPrograms();

        // The registry is static, so fonts left by an earlier test would otherwise stay in front
        // of these and use up its fixed capacity.
        gfx::Fonts::Clear();
        std::mutex asset_read_lock;
        for (std::string_view const name : gfx::kFontLoadOrder)
            gfx::Fonts::Register(gfx::LoadFontTable(name, asset_read_lock), load_font_texture(std::string(name)));

        // The frame's 2D passes blend with straight alpha; the text draw leaves the function alone.
        gl::RenderState& requested = gl::GLGlobalState::instance().requested();
        requested.blend_src = GL_SRC_ALPHA;
        requested.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
        // The blend fields are written directly through the reference, so the state object has to
        // be told that the requested state no longer matches what GL has.
        gl::GLGlobalState::instance().mark_out_of_sync();
        // The background must be exactly zero in red, green and blue, because the stray pixel
        // count takes any channel above 0 as drawn text.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Uploading and clearing make GL calls of their own. Dropping them here lets a test
        // compare the whole log with what its own draws did.
        test::clear_gl_calls();
    }
    void TearDown() override {
        // The registered fonts were handed their atlas textures, so they go first, while the GL
        // state and the context still exist.
        gfx::Fonts::Clear();
        test::TearDownGLState();
    }

    // Placement 0 takes the position from the canvas's top left without centring, and the alpha of
    // 1 lets solid glyph pixels reach the full text colour.
    static gfx::TextDrawItem layout(std::u32string const& text, std::string_view font, math::Vec2<float> position,
                                    math::Vec3<float> colour, float size) {
        gfx::TextDrawItem item;
        gfx::LayoutText(item, text.data(), text.size(), font, position, kWidth, kHeight, colour, size, 1.0f, 0);
        return item;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the GL work in
    // both has a context.
    test::HeadlessGL context_{kWidth, kHeight};
};

struct pixel_t {
    int r = 0, g = 0, b = 0;
    // The strongest channel decides whether a pixel is lit, so a red text and a blue text can be
    // judged by the same threshold.
    int max() const { return std::max({r, g, b}); }
};

// Canvas pixel (x, y), y downwards, from rows read bottom first.
pixel_t canvas_pixel(std::vector<unsigned char> const& rows, int x, int y) {
    // GL's row 0 is the bottom one, hence the flip: canvas pixel (0, 0) is in row 399 and starts
    // at byte 399 * 640 * 4 = 1021440. The coordinates are not checked and must lie on the canvas.
    std::size_t const at = (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {rows[at], rows[at + 1], rows[at + 2]};
}

// The pixel's square [x, x + 1) x [y, y + 1) overlaps the bounds.
bool touches(math::Vec4<float> const& bounds, int x, int y) {
    // In bounds, z and w are the right and bottom edges, whereas in a glyph's screen rectangle
    // they are width and height. The comparisons are strict: with a left edge at 12, pixel 11 only
    // abuts it and does not count, while pixel 12 does.
    return static_cast<float>(x + 1) > bounds.x && static_cast<float>(x) < bounds.z &&
           static_cast<float>(y + 1) > bounds.y && static_cast<float>(y) < bounds.w;
}

TEST_F(TextDraw, EachFontDrawsGlyphPixelsInsideItsBoundsAndNoneOutside) {
    struct line_t {
        std::string_view font;
        std::u32string text;
        math::Vec3<float> colour;
    };
    // Every colour has one channel at 1, so a solid glyph pixel reaches about 255 there and clears
    // the lit threshold whatever the text's hue.
    std::vector<line_t> const lines = {
        {"lobster", U"Lobster: Zuvella Ski", {1.0f, 0.35f, 0.35f}},
        {"contrailone", U"Contrail One 1:02.5 ÅÄÖ", {0.35f, 1.0f, 0.35f}},
        {"staatliches", U"STAATLICHES Best Run", {0.45f, 0.6f, 1.0f}},
        {"oxygenmono", U"oxygenmono {x=42;} é ß", {1.0f, 1.0f, 0.3f}},
        {"raleway", U"Raleway Powder Day ñ", {1.0f, 0.4f, 1.0f}},
        {"mplus", U"M+ Лыжи スキー 雪山 日本語", {0.3f, 1.0f, 1.0f}},
    };
    std::vector<gfx::TextDrawItem> items;
    for (std::size_t i = 0; i < lines.size(); ++i)
        items.push_back(layout(lines[i].text, lines[i].font, {12.0f, 8.0f + 64.0f * static_cast<float>(i)},
                               lines[i].colour, 46.0f));
    for (gfx::TextDrawItem const& item : items)
        gfx::DrawText(item, false, gfx::EShaderQuality::Medium);
    glFinish();
    std::vector<unsigned char> const rows = context_.read_pixels();
    std::string const png = context_.write_png("text_draw_six_fonts");
    // Any failure below also prints where the picture is.
    SCOPED_TRACE("picture: " + png);

    for (std::size_t i = 0; i < items.size(); ++i) {
        gfx::TextDrawItem const& item = items[i];
        SCOPED_TRACE(std::string(lines[i].font));
        ASSERT_EQ(item.screen_rects.size(), item.texture_rects.size());
        // A line narrower than 200 pixels would mean missing glyphs, and one wider than the canvas
        // would lose pixels that the counts below rely on.
        ASSERT_GT(item.bounds.z, item.bounds.x + 200.0f);
        ASSERT_LE(item.bounds.z, static_cast<float>(kWidth));

        // Pixels whose centre lies in one of the item's glyph quads, and how many of those are lit.
        std::vector<char> in_quad(static_cast<std::size_t>(kWidth) * kHeight, 0);
        // The integer ranges are generous and the centre test decides. For x = 12.6 and width 10
        // the loop visits 12 to 22, and 12 drops out because 12.5 is left of the edge. Marking a
        // mask rather than counting here keeps a pixel shared by two overlapping quads from
        // counting twice.
        for (math::Vec4<float> const& r : item.screen_rects)
            for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(kHeight, static_cast<int>(r.y + r.w) + 1); ++y)
                for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(kWidth, static_cast<int>(r.x + r.z) + 1); ++x)
                    if (x + 0.5f > r.x && x + 0.5f < r.x + r.z && y + 0.5f > r.y && y + 0.5f < r.y + r.w)
                        in_quad[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = 1;
        int lit = 0;
        int quad_pixels = 0;
        pixel_t brightest;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (!in_quad[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)])
                    continue;
                ++quad_pixels;
                pixel_t const p = canvas_pixel(rows, x, y);
                // The threshold is about a quarter of full strength, so faint antialiased edges do
                // not count as lit.
                lit += p.max() > 64;
                // Starting from black means that a text which drew nothing fails the colour checks
                // below.
                if (p.r + p.g + p.b > brightest.r + brightest.g + brightest.b)
                    brightest = p;
            }
        }
        // Glyph strokes, not filled quads: a blend or texture-coordinate fault fills them.
        EXPECT_GT(lit, quad_pixels / 10) << "lit " << lit << " of " << quad_pixels;
        // With 4000 quad pixels, between 401 and 2999 of them must be lit.
        EXPECT_LT(lit, quad_pixels * 3 / 4) << "lit " << lit << " of " << quad_pixels;
        // A glyph's solid middle has the text's colour.
        EXPECT_NEAR(brightest.r, item.colour.x * 255.0f, 16.0f);
        // The tolerance is in steps of 255: a green of 0.35 is 89.25, so 74 to 105 pass.
        EXPECT_NEAR(brightest.g, item.colour.y * 255.0f, 16.0f);
        EXPECT_NEAR(brightest.b, item.colour.z * 255.0f, 16.0f);
    }

    // This scan is stricter than the one above, as any non-zero channel counts. It tests against
    // the bounds of every text, because a pixel outside one line may belong to another.
    int stray = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (canvas_pixel(rows, x, y).max() > 0 &&
                std::none_of(items.begin(), items.end(), [&](auto const& item) { return touches(item.bounds, x, y); }))
                ++stray;
    EXPECT_EQ(stray, 0) << "pixels lit outside every text's bounds";
}

TEST_F(TextDraw, FiftyGlyphsTakeThreeInstancedDraws) {
    gfx::TextDrawItem const item = layout(std::u32string(50, U'x'), "oxygenmono", {0, 0}, {1, 1, 1}, 10.0f);
    // Confirms one quad per character, without which the batch sizes below would not follow from
    // the text length.
    ASSERT_EQ(item.screen_rects.size(), 50u);
    gfx::DrawText(item, false, gfx::EShaderQuality::Low);
    std::vector<test::gl_call_t> const draws = test::gl_calls_named("glDrawArraysInstanced");
    ASSERT_EQ(draws.size(), 3u) << test::to_string(draws);
    // The arguments are mode, first vertex, vertex count and instance count. Six vertices make the
    // two triangles of one glyph quad, and a batch holds at most 24 glyphs, so 50 split into 24,
    // 24 and 2.
    EXPECT_EQ(draws[0].args, (std::vector<double>{GL_TRIANGLES, 0, 6, 24}));
    EXPECT_EQ(draws[1].args, (std::vector<double>{GL_TRIANGLES, 0, 6, 24}));
    EXPECT_EQ(draws[2].args, (std::vector<double>{GL_TRIANGLES, 0, 6, 2}));
}

TEST_F(TextDraw, NothingToDrawMakesNoGLCall) {
    gfx::TextDrawItem const empty = layout(U"  ", "lobster", {10, 10}, {1, 1, 1}, 20.0f);
    ASSERT_TRUE(empty.screen_rects.empty());
    gfx::DrawText(empty, false, gfx::EShaderQuality::Low);
    // The log was emptied at the end of SetUp, so this covers the layout as well as the draw.
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());

    // A font registered without a texture is skipped the same way.
    gfx::Font untextured_font;
    untextured_font.name = "untextured";
    untextured_font.line_height = 10.0f;
    untextured_font.glyphs = {{65, 0, 0, 4, 4, 0, 0, 5}};
    gfx::Fonts::AddFont(std::move(untextured_font));
    gfx::TextDrawItem const untextured = layout(U"A", "untextured", {10, 10}, {1, 1, 1}, 20.0f);
    // The quad exists, so it is the missing texture and not an empty list that stops the draw
    // below.
    ASSERT_EQ(untextured.screen_rects.size(), 1u);
    test::clear_gl_calls();
    gfx::DrawText(untextured, false, gfx::EShaderQuality::Low);
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
}

TEST_F(TextDraw, QualityPicksTheProgramVariant) {
    struct case_t {
        gfx::EShaderQuality quality;
        char const* program;
    };
    // The last case casts 4 to the enum and expects the same program as Low.
    case_t const cases[] = {
        {gfx::EShaderQuality::Low, "Text_Blit:GFX_QUALITY 3"},
        {gfx::EShaderQuality::Medium, "Text_Blit:GFX_QUALITY 5"},
        {gfx::EShaderQuality::High, "Text_Blit:GFX_QUALITY 7"},
        {static_cast<gfx::EShaderQuality>(4), "Text_Blit:GFX_QUALITY 3"},
    };
    gfx::TextDrawItem const item = layout(U"Q", "staatliches", {10, 10}, {1, 1, 1}, 20.0f);
    for (case_t const& c : cases) {
        // Fetching a program also makes it current, so each draw starts with a program other than
        // its own.
        gl::GLShaderFetcher::Get("SimpleTexturePlaced_Instanced:GFX_QUALITY 3");  // another program current
        gfx::DrawText(item, false, c.quality);
        // Asked before the next line fetches the same program, since the fetch could itself make
        // it ready.
        EXPECT_TRUE(gl::GLShaderFetcher::IsShaderReady(c.program)) << c.program;
        EXPECT_EQ(gl::GLGlobalState::instance().current_program_holder_, &gl::GLShaderFetcher::Get(c.program))
            << c.program;
    }
}

TEST_F(TextDraw, RequestedRenderStateIsRestoredAfterTheDraw) {
    gl::GLGlobalState& gs = gl::GLGlobalState::instance();
    // These three values are the opposite of what the text draw uses, so a missing restore would
    // show.
    gs.requested().cull = true;
    gs.requested().depth_test = true;
    gs.requested().blend = false;
    gs.mark_out_of_sync();
    // A copy, not a reference, or the comparisons below would compare the state with itself.
    gl::RenderState const before = gs.requested();
    gfx::TextDrawItem const item = layout(U"Hi", "raleway", {10, 10}, {1, 1, 1}, 20.0f);

    gfx::DrawText(item, false, gfx::EShaderQuality::Low);
    EXPECT_EQ(gs.requested(), before);
    // The draw puts back the requested state but not the applied one: GL keeps the draw's values
    // until the requested state is applied again.
    EXPECT_EQ(gs.applied_.blend, std::optional<bool>(true));  // what the draw itself ran with
    EXPECT_EQ(gs.applied_.cull, std::optional<bool>(false));
    EXPECT_EQ(gs.applied_.depth_test, std::optional<bool>(false));

    // With the caller's state, the draw changes nothing of it.
    gs.apply_render_state();
    test::clear_gl_calls();
    // Passing true makes the draw run with the state as it stands, so blending stays off here. The
    // call count shows that the draw still happened.
    gfx::DrawText(item, true, gfx::EShaderQuality::Low);
    EXPECT_EQ(gs.requested(), before);
    EXPECT_EQ(gs.applied_.blend, std::optional<bool>(false));
    EXPECT_EQ(test::gl_call_count("glDrawArraysInstanced"), 1u);
}

}  // namespace
