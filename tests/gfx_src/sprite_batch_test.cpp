// The sprite batch: grouping on the worker side, then drawing into a headless context, watched
// through the GL call log and read back as pixels. The picture is written to the test output
// folder as sprite_batch.png for a person to look at.

#include "gfx_src/sprite_batch.h"

#include <gtest/gtest.h>

#include <array>
#include <numbers>
#include <string>
#include <vector>

#include "gfx_src/texture_pool.h"
#include "gl_draw_fixture.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_vbo_holder.h"

namespace {

// The defaults draw the whole texture, corners 0,0 to 1,1, in white, which leaves the texel
// colours as they are. Rotation is not a parameter; tests that turn a sprite set it on the
// returned item.
gfx::SpriteItem sprite(std::string_view texture, math::Rect<float> destination,
                       math::Vec4<float> color = {1, 1, 1, 1}, math::Rect<float> source = {0, 0, 1, 1}) {
    return {.texture = texture, .source = source, .destination = destination, .color = color};
}

// A group in a form that can be written as a literal, compared whole and printed. first indexes
// the per-sprite arrays and count is the length of the run, so the groups of one batch follow each
// other without gaps: A A B A gives 0 and 2, 2 and 1, 3 and 1.
struct group_t {
    std::string texture;
    std::uint64_t first;
    std::uint64_t count;
    bool operator==(group_t const&) const = default;
};

std::vector<group_t> groups_of(gfx::SpriteBatch const& batch) {
    std::vector<group_t> out;
    for (gfx::SpriteGroup const& g : batch.groups)
        out.push_back({std::string(g.texture.view()), g.first, g.count});
    return out;
}

// GoogleTest finds this function through the namespace of group_t, so the two must stay together.
// A failed comparison then shows a@0x2 for two sprites of texture a from index 0.
void PrintTo(group_t const& g, std::ostream* out) {
    *out << g.texture << "@" << g.first << "x" << g.count;
}

TEST(SpriteBatch, ConsecutiveSpritesOfOneTextureShareAGroupInInputOrder) {
    std::string const long_a(40, 'a');
    std::string const long_b = std::string(39, 'a') + "b";  // same stored prefix and length as long_a
    struct case_t {
        char const* what;
        std::vector<std::string> textures;
        std::vector<group_t> groups;
    };
    // Only neighbours merge, so a texture that comes back later opens a new group and the drawing
    // order is kept. The two 40-character names differ only beyond the 39 stored characters and
    // therefore share a group. In the last case the stored text is equal, but the lengths 40 and
    // 39 differ, which keeps the groups apart.
    std::vector<case_t> const cases = {
        {"nothing", {}, {}},
        {"one", {"a"}, {{"a", 0, 1}}},
        {"A A B A", {"a", "a", "b", "a"}, {{"a", 0, 2}, {"b", 2, 1}, {"a", 3, 1}}},
        {"a prefix is another name", {"ab", "abc", "abc"}, {{"ab", 0, 1}, {"abc", 1, 2}}},
        {"overlong names of one prefix and length", {long_a, long_b}, {{std::string(39, 'a'), 0, 2}}},
        {"overlong and fitting name of one prefix",
         {long_a, std::string(39, 'a')},
         {{std::string(39, 'a'), 0, 1}, {std::string(39, 'a'), 1, 1}}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<gfx::SpriteItem> items;
        for (std::string const& t : c.textures)
            items.push_back(sprite(t, {0, 0, 1, 1}));
        gfx::SpriteBatch spare;
        gfx::SpriteBatch batch;
        gfx::SpriteBatch::Build(batch, items, spare);
        EXPECT_EQ(groups_of(batch), c.groups);
        // Merging shortens the list of groups, not the per-sprite arrays; a group's first and
        // count are positions in these arrays, so one entry per input sprite is needed.
        EXPECT_EQ(batch.src_rects.size(), items.size());
        EXPECT_EQ(batch.rotations.size(), items.size());
    }
}

TEST(SpriteBatch, CornersBecomeCornerAndExtentAndTheRestIsKeptPerSprite) {
    gfx::SpriteItem item =
        sprite("a", {0.25f, 0.5f, 0.75f, 0.625f}, {0.1f, 0.2f, 0.3f, 0.4f}, {10, 20, 30, 60});
    item.rotation = 1.5f;
    gfx::SpriteItem flipped = sprite("a", {0.5f, 0.5f, 0.25f, 0.25f}, {1, 1, 1, 1}, {1, 1, 0, 0});
    gfx::SpriteBatch spare;
    gfx::SpriteBatch batch;
    std::vector<gfx::SpriteItem> const items = {item, flipped};
    gfx::SpriteBatch::Build(batch, items, spare);

    ASSERT_EQ(batch.src_rects.size(), 2u);
    // Two opposite corners go in, one corner and the extent come out: 30 - 10 = 20 wide and 60 -
    // 20 = 40 high. The values and differences of both rectangles are exact in binary, so plain
    // equality is enough.
    EXPECT_EQ(batch.src_rects[0], (math::Vec4<float>{10, 20, 20, 40}));
    EXPECT_EQ(batch.dst_rects[0], (math::Vec4<float>{0.25f, 0.5f, 0.5f, 0.125f}));
    EXPECT_EQ(batch.colors[0], (math::Vec4<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(batch.rotations[0], 1.5f);
    // Corners given the other way round mirror the sprite: negative extents.
    EXPECT_EQ(batch.src_rects[1], (math::Vec4<float>{1, 1, -1, -1}));
    EXPECT_EQ(batch.dst_rects[1], (math::Vec4<float>{0.5f, 0.5f, -0.25f, -0.25f}));
}

TEST(SpriteBatch, BuildingTakesOverTheSpareStorageAndDropsItsContent) {
    gfx::SpriteBatch spare;
    std::vector<gfx::SpriteItem> const old_items(30, sprite("old", {0, 0, 1, 1}));
    gfx::SpriteBatch scratch;
    gfx::SpriteBatch::Build(spare, old_items, scratch);  // last frame's batch, now the spare
    // The addresses are noted before Build takes the storage out of the spare. Room for thirty
    // sprites is plenty for the single new one; if the arrays had to grow, they would move and the
    // comparisons below would fail.
    math::Vec4<float> const* const storage = spare.src_rects.data();
    gfx::SpriteGroup const* const group_storage = spare.groups.data();

    gfx::SpriteBatch batch;
    std::vector<gfx::SpriteItem> const items = {sprite("new", {0, 0, 1, 1})};
    gfx::SpriteBatch::Build(batch, items, spare);
    EXPECT_EQ(batch.src_rects.data(), storage);
    EXPECT_EQ(batch.groups.data(), group_storage);
    // The memory is the old one, but none of the thirty old sprites may show through.
    EXPECT_EQ(groups_of(batch), (std::vector<group_t>{{"new", 0, 1}}));
    EXPECT_EQ(batch.colors.size(), 1u);
}

TEST(SpriteTextureName, NamesOfUpTo39CharactersFit) {
    struct case_t {
        std::size_t length;
        bool fits;
        std::size_t stored;
    };
    // length() gives the length of the name as passed in, view() at most its first 39 characters:
    // 200 characters give a length of 200 and a view of 39. fits() turns false at 40, the first
    // length that loses text.
    for (case_t const c :
         {case_t{0, true, 0}, {1, true, 1}, {39, true, 39}, {40, false, 39}, {200, false, 39}}) {
        std::string const name(c.length, 'x');
        gfx::SpriteTextureName const stored(name);
        EXPECT_EQ(stored.fits(), c.fits) << c.length;
        EXPECT_EQ(stored.length(), c.length);
        EXPECT_EQ(stored.view(), name.substr(0, c.stored));
    }
}

TEST(SpriteBatch, TheProgramFollowsTheKindAndTheQuality) {
    using gfx::EShaderQuality;
    using gfx::ESpriteKind;
    struct case_t {
        ESpriteKind kind;
        int quality;
        std::string_view program;
    };
    // Values outside the known ones still give a usable name: kind 9 takes the alpha program, and
    // the qualities 4 and 0 are written as 3.
    std::vector<case_t> const cases = {
        {ESpriteKind::Rgba, 3, "SimpleTexturePlaced_Instanced:GFX_QUALITY 3"},
        {ESpriteKind::Rgba, 5, "SimpleTexturePlaced_Instanced:GFX_QUALITY 5"},
        {ESpriteKind::Rgba, 7, "SimpleTexturePlaced_Instanced:GFX_QUALITY 7"},
        {ESpriteKind::Red, 5, "GlyphTextureRed_Instanced:GFX_QUALITY 5"},
        {ESpriteKind::Alpha, 7, "GlyphTextureAlpha_Instanced:GFX_QUALITY 7"},
        {static_cast<ESpriteKind>(9), 3, "GlyphTextureAlpha_Instanced:GFX_QUALITY 3"},
        {ESpriteKind::Red, 4, "GlyphTextureRed_Instanced:GFX_QUALITY 3"},
        {ESpriteKind::Rgba, 0, "SimpleTexturePlaced_Instanced:GFX_QUALITY 3"},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(gfx::SpriteProgramName(c.kind, static_cast<EShaderQuality>(c.quality)), c.program)
            << int(c.kind) << " " << c.quality;
}

// ---- Drawing -------------------------------------------------------------------------------------

class SpriteDraw : public test::GLDrawTest<256, 192> {
protected:
    // The base class comes first because the buffers and textures below need its context. The call
    // log is cleared last, so a test sees only the calls it causes itself.
    void SetUp() override {
        GLDrawTest::SetUp();
        // The corners go round the square, as GL_TRIANGLE_FAN needs; listed row by row, the two
        // triangles would overlap and leave part of the square empty.
        std::vector<math::Vec2<float>> const corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad_ = gl::GLVBOHolder(
            gl::VertexData{.vertex_count = 4, .streams = {{corners.data(), 8, 2, GL_FLOAT, 4}}});
        quad_.flush_raw_dataGL_();
        // Quadrants of 2 x 2 texels: red, green / blue, white.
        std::vector<unsigned char> checker;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Integer division picks the quadrant: x = 3, y = 1 gives 0 * 2 + 1 = 1, green,
                // and x = 0, y = 2 gives 2, blue. With two texels a side, the centre of a quadrant
                // lies between equal texels and reads its pure colour even under linear filtering.
                int const quadrant = (y / 2) * 2 + x / 2;
                unsigned char const rgba[4][4] = {
                    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
                checker.insert(checker.end(), rgba[quadrant], rgba[quadrant] + 4);
            }
        add("checker", test::make_texture_from(4, 4, GL_RGBA, checker));
        add("white", test::make_texture_from(1, 1, GL_RGBA, {255, 255, 255, 255}));
        add("left_half_r", test::make_texture_from(2, 1, GL_RED, {255, 0}));
        test::clear_gl_calls();
    }
    // The members would otherwise live until the fixture object is destroyed, after the base class
    // has been torn down. Assigning empty ones releases the textures and the quad before that.
    void TearDown() override {
        pool_ = gfx::TexturePool();
        quad_ = gl::GLVBOHolder();
        GLDrawTest::TearDown();
    }

    void add(std::string_view name, gl::GLTextureHolder texture) {
        gfx::TexturePool::InsertOrAssign(pool_, name, texture);
    }

    gfx::SpriteBatch build(std::vector<gfx::SpriteItem> const& items) {
        gfx::SpriteBatch spare;
        gfx::SpriteBatch batch;
        gfx::SpriteBatch::Build(batch, items, spare);
        return batch;
    }

    // The canvas size is an argument apart from the real framebuffer, so a test can ask for
    // another ratio without a second context. The quality is Medium for the drawing tests.
    void draw(gfx::SpriteBatch const& batch, gfx::ESpriteKind kind = gfx::ESpriteKind::Rgba,
              math::Vec2<float> canvas = {kWidth, kHeight}) {
        gfx::SpriteBatch::Draw(canvas, quad_, pool_, kind, batch, gfx::EShaderQuality::Medium);
    }

    // Recorded uploads to the uniform of that name in the current program.
    static std::vector<test::gl_call_t> uploads(char const* call, std::string_view uniform, GLenum type) {
        // The location is looked up in the program that is current now, so call this after the
        // draw under test. Locations are unique only within one program: the log should hold the
        // calls of a single program when it is filtered this way.
        GLint const location = state().current_program_holder_->uniform_location(uniform, type);
        std::vector<test::gl_call_t> out;
        for (test::gl_call_t const& c : test::gl_calls_named(call))
            if (c.args[0] == location)
                out.push_back(c);
        return out;
    }

    gl::GLVBOHolder quad_;
    gfx::TexturePool pool_;
};

TEST_F(SpriteDraw, FiftySpritesTakeThreeDrawsWithTheirArraysOffsetBy24) {
    std::vector<gfx::SpriteItem> items;
    for (int i = 0; i < 50; ++i) {
        items.push_back(sprite("white", {0, 0, 0.1f, 0.1f}, {1, 1, 1, 1}, {float(i), 0, float(i) + 1, 1}));
        items.back().rotation = float(i);
    }
    draw(build(items));

    std::vector<test::gl_call_t> const draws = test::gl_calls_named("glDrawArraysInstanced");
    ASSERT_EQ(draws.size(), 3u) << test::to_string(draws);
    // The arguments are mode, first vertex, vertex count and instance count. Fifty sprites of one
    // texture form one group, split as 24 + 24 + 2. The first vertex stays 0 because each run
    // uploads its own slice of the arrays.
    EXPECT_EQ(draws[0].args, (std::vector<double>{GL_TRIANGLE_FAN, 0, 4, 24}));
    EXPECT_EQ(draws[1].args, (std::vector<double>{GL_TRIANGLE_FAN, 0, 4, 24}));
    EXPECT_EQ(draws[2].args, (std::vector<double>{GL_TRIANGLE_FAN, 0, 4, 2}));

    // Source x and rotation hold the sprite's index: each run starts at sprite 0, 24 and 48.
    std::vector<test::gl_call_t> const sources = uploads("glUniform4fv", "uSrcRects", GL_FLOAT_VEC4);
    std::vector<test::gl_call_t> const rotations = uploads("glUniform1fv", "uRotations", GL_FLOAT);
    ASSERT_EQ(sources.size(), 3u);
    ASSERT_EQ(rotations.size(), 3u);
    for (std::size_t run = 0; run < 3; ++run) {
        double const first = 24.0 * run;
        double const count = run < 2 ? 24 : 2;
        EXPECT_EQ(sources[run].args[1], count);
        EXPECT_EQ(sources[run].args[2], first) << "run " << run;
        // The values begin at argument 2, after location and count, with four numbers per sprite.
        // In the last run the second sprite starts at 2 + 4 * 1 = 6 and must hold 48 + 2 - 1 = 49.
        EXPECT_EQ(sources[run].args[2 + 4 * (count - 1)], first + count - 1) << "run " << run;
        EXPECT_EQ(rotations[run].args[2], first) << "run " << run;
    }
    EXPECT_EQ(uploads("glUniform4fv", "uDstRects", GL_FLOAT_VEC4).size(), 3u);
    EXPECT_EQ(uploads("glUniform4fv", "uColors", GL_FLOAT_VEC4).size(), 3u);
}

TEST_F(SpriteDraw, TheRatioUniformIsCanvasWidthOverHeight) {
    draw(build({sprite("white", {0, 0, 1, 1})}), gfx::ESpriteKind::Rgba, {2048, 1536});
    std::vector<test::gl_call_t> const ratio = uploads("glUniform1f", "uScreenRatioWDivH", GL_FLOAT);
    ASSERT_EQ(ratio.size(), 1u);
    // The log keeps its arguments as doubles, so the expected float is widened and compared
    // exactly.
    EXPECT_EQ(ratio[0].args[1], double(1.3333334f));
}

TEST_F(SpriteDraw, ABatchWithoutSpritesMakesNoGLCall) {
    gfx::SpriteBatch empty_groups = build({sprite("white", {0, 0, 1, 1})});
    // The second kind of empty batch: its arrays still hold a sprite, but its groups count none,
    // so the counts and not the array sizes have to decide.
    empty_groups.groups.front().count = 0;
    empty_groups.groups.push_back({.texture = gfx::SpriteTextureName("checker"), .first = 1, .count = 0});
    for (gfx::SpriteBatch const& batch : {build({}), std::move(empty_groups)}) {
        draw(batch);
        // Stricter than counting draws: binding a program or setting state for nothing fails here
        // too.
        EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
    }
}

TEST_F(SpriteDraw, SpritesOfATextureMissingFromThePoolAreSkippedWithOneWarning) {
    // This name has 18 + 30 = 48 characters, of which 39 are stored: the prefix and 21 times z.
    // The pool gets a texture under exactly that shortened name, so a lookup by stored text would
    // succeed and draw the wrong picture. The group must be skipped instead, because its name did
    // not fit.
    std::string const overlong = "sprite_batch_test_" + std::string(30, 'z');
    gfx::SpriteTextureName const overlong_name(overlong);
    add(overlong_name.view(), test::make_texture_from(1, 1, GL_RGBA, {1, 2, 3, 255}));  // its stored prefix
    test::clear_gl_calls();
    gfx::SpriteBatch const batch =
        build({sprite("white", {0, 0, 0.5f, 0.5f}), sprite("sprite_batch_test_missing", {0.5f, 0, 1, 0.5f}),
               sprite(overlong, {0, 0.5f, 0.5f, 1}), sprite("checker", {0.5f, 0.5f, 1, 1})});
    ASSERT_EQ(batch.groups.size(), 4u);
    // The batch is drawn twice to tell draws from warnings: the two groups found in the pool give
    // 2 * 2 = 4 draws, while each skipped name is reported once, not once per draw.
    draw(batch);
    draw(batch);

    // The two groups whose textures are in the pool are drawn, each with its own texture.
    std::vector<test::gl_call_t> const draws = test::gl_calls_named("glDrawArraysInstanced");
    EXPECT_EQ(draws.size(), 4u) << test::to_string(draws);
    EXPECT_EQ(log_.lines_with("sprite_batch_test_missing").size(), 1u) << log_.text();
    EXPECT_EQ(log_.lines_with("sprite_batch_test_zzz").size(), 1u) << log_.text();
    // No warning beyond the two named above.
    EXPECT_EQ(log_.lines_with("(w)").size(), 2u) << log_.text();

    // From an empty pool nothing is drawn, and nothing else goes wrong.
    pool_ = gfx::TexturePool();
    test::clear_gl_calls();
    draw(batch);
    EXPECT_EQ(test::gl_call_count("glDrawArraysInstanced"), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SpriteDraw, TheRequestedRenderStateIsPutBackAfterTheDraw) {
    gl::RenderState& want = state().requested();
    // Each setting differs from what the sprite draw uses, so the draw has to change all four.
    // Applying them first makes GL really hold this state before the log is cleared.
    want.mask = "rgbad";
    want.blend = false;
    want.cull = true;
    want.depth_test = true;
    // requested() returns a reference and the fields were written through it, so the change has to
    // be announced before it is applied.
    state().mark_out_of_sync();
    state().apply_render_state();
    gl::RenderState const before = want;
    test::clear_gl_calls();

    draw(build({sprite("white", {0, 0, 1, 1})}));
    // The mask rgb switches the three colour channels on and alpha off.
    EXPECT_EQ(test::gl_calls_named("glColorMask").at(0).args, (std::vector<double>{1, 1, 1, 0}));
    EXPECT_EQ(state().applied_.mask, "rgb");
    EXPECT_EQ(state().applied_.blend, true);
    EXPECT_EQ(state().applied_.cull, false);
    EXPECT_EQ(state().applied_.depth_test, false);
    EXPECT_EQ(state().requested(), before);
    // The draw leaves its own state applied in GL and gives back only the request. Being out of
    // sync is what tells the next apply_render_state that there is work to do.
    EXPECT_FALSE(state().in_sync_);
}

// Thirty sprites in the first five rows of a 6 x 6 grid: 26 tinted sprites of one texture (two runs of the
// instanced draw, 24 and 2), among them a half-transparent and a turned one; then the whole checker texture,
// a sprite of a missing texture and two checker quadrants; and in the last row a red-channel sprite of the
// second kind.
TEST_F(SpriteDraw, SpritesArePlacedTexturedTintedAndTurnedOnScreen) {
    // Over black, a blended sprite shows simply its colour times its alpha, which the expected
    // values below rely on.
    clear({0, 0, 0, 1});
    std::array<math::Vec4<float>, 5> const tints = {
        {{1, 1, 1, 1}, {1, 0.5f, 0, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}}};
    // Cells of 1/6 x 1/6 of the canvas; each sprite covers the middle 60 % of its cell.
    auto const cell = [](int i) {
        // The remainder is the column and the integer quotient the row: sprite 8 sits in column 2,
        // row 1, so x0 = 2.2 / 6 and y0 = 1.2 / 6 = 0.2.
        float const x0 = (float(i % 6) + 0.2f) / 6.0f;
        float const y0 = (float(i / 6) + 0.2f) / 6.0f;
        return math::Rect<float>{x0, y0, x0 + 0.6f / 6.0f, y0 + 0.6f / 6.0f};
    };
    std::vector<gfx::SpriteItem> items;
    // Neighbours differ in tint, so a wrong array offset in the second run would show: sprites 24
    // and 25 should be magenta and white, but would come out white and orange if the run started
    // again at 0.
    for (int i = 0; i < 26; ++i)
        items.push_back(sprite("white", cell(i), tints[static_cast<std::size_t>(i % 5)]));
    items[8].color.w = 0.5f;                             // half transparent
    items[20].rotation = std::numbers::pi_v<float> / 4;  // an eighth turn
    items.push_back(sprite("checker", cell(26)));
    items.push_back(sprite("sprite_batch_test_not_in_pool", cell(27)));
    items.push_back(sprite("checker", cell(28), {1, 1, 1, 1}, {0, 0.5f, 0.5f, 1}));  // bottom-left quadrant
    items.push_back(sprite("checker", cell(29), {1, 1, 1, 1}, {0.5f, 0, 1, 0.5f}));  // top-right quadrant
    gfx::SpriteBatch const batch = build(items);
    // The white sprites, the first checker, the missing texture and the last two checkers: the
    // missing one separates sprites that would otherwise share a group.
    ASSERT_EQ(batch.groups.size(), 4u);
    ASSERT_EQ(batch.groups[0].count, 26u);
    draw(batch);

    // A batch of its own, since the kind holds for a whole Draw call. The bar lies in the sixth
    // row, which the grid above leaves free.
    std::vector<gfx::SpriteItem> const red_items = {
        sprite("left_half_r", {0.2f, 5.2f / 6, 0.8f, 5.8f / 6}, {0, 1, 0, 1})};
    draw(build(red_items), gfx::ESpriteKind::Red);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glFinish();
    std::string const png = context_.write_png("sprite_batch");
    SCOPED_TRACE("picture: " + png);
    std::vector<unsigned char> const rows = context_.read_pixels();

    // The pixel at fractions (fx, fy) of the rectangle.
    auto const at = [](math::Rect<float> const& r, float fx, float fy) {
        // Destination fractions are scaled to the canvas and cut down to whole pixels, with y
        // growing downwards as in the sprite rectangles.
        return std::array<int, 2>{int((r.x0 + (r.x1 - r.x0) * fx) * kWidth),
                                  int((r.y0 + (r.y1 - r.y0) * fy) * kHeight)};
    };
    auto const expect_colour = [&](std::array<int, 2> xy, std::array<int, 3> want, std::string const& what) {
        std::array<int, 4> const got = pixel(rows, xy[0], xy[1]);
        // Alpha is not compared, as the draw's colour mask does not write it. The tolerance of 3
        // leaves room for rounding in blending.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c], 3) << what << " channel " << c;
    };
    auto const byte = [](float v) { return int(v * 255.0f + 0.5f); };

    for (std::size_t i = 0; i < 26; ++i) {
        math::Vec4<float> const t = items[i].color;
        // Sprite 8 is yellow at half alpha, so 0.5 * 255 + 0.5 gives 128 for red and green. The
        // centre also suits sprite 20, whose turn leaves its middle in place.
        expect_colour(at(items[i].destination, 0.5f, 0.5f),
                      {byte(t.x * t.w), byte(t.y * t.w), byte(t.z * t.w)},
                      "tinted sprite " + std::to_string(i));
    }
    math::Rect<float> const whole = items[26].destination;
    expect_colour(at(whole, 0.25f, 0.25f), {255, 0, 0}, "checker top left");
    expect_colour(at(whole, 0.75f, 0.25f), {0, 255, 0}, "checker top right");
    expect_colour(at(whole, 0.25f, 0.75f), {0, 0, 255}, "checker bottom left");
    expect_colour(at(whole, 0.75f, 0.75f), {255, 255, 255}, "checker bottom right");
    // The cell stays black, and the sprites after it still get their own rectangles: a skipped
    // group must not shift the indices of the next one.
    expect_colour(at(items[27].destination, 0.5f, 0.5f), {0, 0, 0}, "sprite of a missing texture");
    expect_colour(at(items[28].destination, 0.5f, 0.5f), {0, 0, 255}, "bottom-left quadrant");
    expect_colour(at(items[29].destination, 0.5f, 0.5f), {0, 255, 0}, "top-right quadrant");

    // Every cell's margin stays clear.
    for (int i = 0; i < 30; ++i)
        expect_colour({int((float(i % 6) + 0.05f) / 6 * kWidth), int((float(i / 6) + 0.05f) / 6 * kHeight)},
                      {0, 0, 0}, "margin of cell " + std::to_string(i));
    // The turned sprite: its unturned corners are empty, the tip of the turned square lies above the
    // unturned box.
    math::Rect<float> const turned = items[20].destination;
    expect_colour(at(turned, 0.03f, 0.03f), {0, 0, 0}, "turned sprite's unturned corner");
    std::array<int, 2> const top = at(turned, 0.5f, 0.0f);
    // The box is 0.1 * 192 = 19.2 pixels high, so it ends 9.6 above its centre. Turned by an
    // eighth, the sprite reaches about 9.6 * 1.414 = 13.6 in the middle column, which puts a point
    // 2 pixels above the box well inside it.
    expect_colour({top[0], top[1] - 2}, {255, 255, 255}, "turned sprite's top tip");

    // The red-channel sprite is green where the texture's red is set (left half) and empty elsewhere.
    math::Rect<float> const bar = red_items[0].destination;
    // Both samples keep away from the middle of the bar, where filtering could mix the two texels.
    expect_colour(at(bar, 0.1f, 0.5f), {0, 255, 0}, "red-channel texel set");
    expect_colour(at(bar, 0.9f, 0.5f), {0, 0, 0}, "red-channel texel clear");
}

}  // namespace
