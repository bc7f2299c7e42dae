/*
 * Checks the loading screen in two layers: first the rules behind it (timing, text, colours,
 * layout fractions) as plain calls with fixed inputs, then whole frames drawn into a small
 * headless GL context and judged by the pixels read back. The drawing tests share a fixture that
 * sets up GL state, programs, fonts and scene headers before each test and releases them
 * afterwards. Each draws with explicit times, takes a Screenshot and samples it by fractions of
 * the screen. Programs and fonts have to be loaded before drawing: without fonts the frame stays
 * untouched, and without its program the picture view returns false.
 */
#include "game_src/loading/loading_screen.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "game_src/events/event_history.h"
#include "util_src/exception.h"

namespace {

// The constructor's argument is a floor-limited estimate: 500 ms is raised to 2000, while values
// above the floor pass unchanged.
TEST(LoadingScreen, ExpectedTimeIsAtLeastTwoSeconds) {
    EXPECT_EQ(game::LoadingScreen(500.0f).ExpectedMs(), 2000.0f);
    EXPECT_EQ(game::LoadingScreen(6000.0f).ExpectedMs(), 6000.0f);
    EXPECT_EQ(game::LoadingScreen(10000.0f).ExpectedMs(), 10000.0f);
}

// Progress is the elapsed time over half the expected time, with that divisor never below 1000 ms,
// and the result held to 0..1. So 1500 of 6000 gives 1500 / 3000 = 0.5, and 500 of 1200 gives 500
// / 1000 = 0.5, because half of 1200 is under the one-second floor.
TEST(LoadingScreen, ProgressIsFullAfterHalfTheExpectedTimeButNotBeforeOneSecond) {
    struct case_t {
        std::int64_t elapsed_ms;
        float expected_ms;
        float progress;
    };
    // The last two rows cover the clamps: a negative elapsed time gives 0 and a very late one
    // gives 1.
    case_t const cases[] = {{0, 2000, 0.0f},    {500, 2000, 0.5f}, {1000, 2000, 1.0f}, {1500, 6000, 0.5f},
                            {3000, 6000, 1.0f}, {500, 1200, 0.5f}, {-5, 2000, 0.0f},   {99999, 2000, 1.0f}};
    for (auto const& c : cases)
        EXPECT_FLOAT_EQ(game::LoadingScreen::Progress(c.elapsed_ms, c.expected_ms), c.progress)
            << c.elapsed_ms << " of " << c.expected_ms;
}

// The text is 16 places wide and the dots stand at places s - 1, s and s + 1 modulo 16. Second 0
// therefore wraps one dot to the far end, second 15 wraps one to the front, and second 17 looks
// like second 1.
TEST(LoadingScreen, SpinnerMovesThreeDotsOnePlacePerSecond) {
    EXPECT_EQ(game::LoadingScreen::Spinner(0), "..             .");
    EXPECT_EQ(game::LoadingScreen::Spinner(1), "...             ");
    EXPECT_EQ(game::LoadingScreen::Spinner(2), " ...            ");
    EXPECT_EQ(game::LoadingScreen::Spinner(15), ".             ..");
    EXPECT_EQ(game::LoadingScreen::Spinner(17), game::LoadingScreen::Spinner(1));
}

// With no stored exception the height is that of an ordinary one. The exception's dynamic type
// makes the difference, so the same text "x" gives 13 or 25.
TEST(LoadingScreen, FailureTextHeightFollowsTheKindOfFailure) {
    EXPECT_EQ(game::LoadingScreen::FailureTextHeight(nullptr), 13);
    EXPECT_EQ(game::LoadingScreen::FailureTextHeight(std::make_exception_ptr(std::runtime_error("x"))), 13);
    EXPECT_EQ(game::LoadingScreen::FailureTextHeight(std::make_exception_ptr(util::obb_exception("x"))),
              25);
}

// With no finished scene load in the history the full screen is used; a finished load turns it
// off, and a ShowLoadingScreen event after it turns it on again. The last check comes before
// another AdvanceFrame on purpose, as the request has to count at once.
TEST(LoadingScreen, TheFullScreenIsForTheFirstSceneOnly) {
    game::EventHistory history;
    history.AdvanceFrame(1.0f);
    EXPECT_TRUE(game::LoadingScreen::UsesFullScreen(history));
    history.PushEmpty(game::EEvent::LoadSceneFinished, 1.0f);
    history.AdvanceFrame(2.0f);
    EXPECT_FALSE(game::LoadingScreen::UsesFullScreen(history));
    history.PushEmpty(game::EEvent::ShowLoadingScreen, 2.0f);
    EXPECT_TRUE(game::LoadingScreen::UsesFullScreen(history));  // waiting in the incoming queue counts
}

}  // namespace

// ---- The screens as drawn: a headless GL context with the baked fonts and programs ---------------

#include <array>
#include <mutex>

#include "game_src/scene/scene_header.h"
#include "gfx_src/font.h"
#include "gfx_src/font_table.h"
#include "gfx_src/fonts.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_texture_holder.h"
#include "kestel_src/assets.h"
#include "kestel_src/input_state.h"
#include "misc_src/png_io.h"
#include "support/gl_state.h"
#include "support/test_support.h"

namespace {

// The small fixed size keeps the arithmetic simple: one pixel is 1/640 of the width and 1/400 of
// the height.
constexpr int kWidth = 640;
constexpr int kHeight = 400;

// The choice goes by the screen's shape: 1024 x 768 (about 1.33) still gets the wide logo and 1920
// x 1080 (about 1.78) the narrow one, so the switch lies somewhere between these ratios.
TEST(LoadingScreen, TheLogoIsNarrowerOnWideScreens) {
    EXPECT_EQ(game::LoadingScreen::LogoWidthFraction({750, 1334}), 0.94f);
    EXPECT_EQ(game::LoadingScreen::LogoWidthFraction({1024, 768}), 0.94f);
    EXPECT_EQ(game::LoadingScreen::LogoWidthFraction({1920, 1080}), 0.7f);
}

// A revealed name is a quarter its own colour and three quarters white: a red of 3/255 becomes
// about 0.753. A hidden name takes the mean of the revealed colour's three channels times 0.8, at
// half the opacity.
TEST(LoadingScreen, NamesTakeTheirColourMixedTowardsWhiteOnceRevealedAndAreGreyBefore) {
    auto const first = game::LoadingScreen::NameColour(0, true);
    EXPECT_NEAR(first.x, 3.0f / 255.0f * 0.25f + 0.75f, 1e-6f);
    EXPECT_NEAR(first.z, 138.0f / 255.0f * 0.25f + 0.75f, 1e-6f);
    EXPECT_EQ(first.w, 0.6f);
    EXPECT_EQ(game::LoadingScreen::NameColour(5, true), first);  // five colours, then again
    auto const hidden = game::LoadingScreen::NameColour(0, false);
    EXPECT_NEAR(hidden.x, (first.x + first.y + first.z) / 3.0f * 0.8f, 1e-6f);
    EXPECT_EQ(hidden.x, hidden.y);
    EXPECT_EQ(hidden.w, 0.3f);
}

// Time is passed in, so nothing waits. The first call only starts the count, and a name is added
// when more than 250 ms have passed since the last one: 250 is not enough, 260 is. The interval
// then restarts at 260, so 511 (251 later) adds the second. A long gap adds one name, not several:
// 3000 gives 3, and 3100 is only 100 ms after that.
TEST(LoadingScreen, OneMoreNameIsRevealedPerQuarterSecond) {
    game::LoadingScreen screen(2000.0f);
    auto const t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<std::uint64_t> counts;
    for (int ms : {0, 100, 250, 260, 400, 511, 3000, 3100})
        counts.push_back(screen.AdvanceReveal(t0 + std::chrono::milliseconds(ms)));
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{0, 0, 0, 1, 1, 2, 3, 3}));
}

// Information pairs are joined with a dash and come first, then the two fixed flags, then a line
// for each key not at rest, in index order. A phase value without a name still gets a line, as
// UnknownEnum.
TEST(LoadingScreen, TheDebugColumnListsInformationAndKeysThatAreNotAtRest) {
    std::array<kestel::einput_phase, 256> keys{};
    keys[9] = kestel::einput_phase::held;
    keys[86] = kestel::einput_phase::began_ended;
    keys[200] = static_cast<kestel::einput_phase>(3);
    EXPECT_EQ(game::LoadingScreen::DebugLines({{"Build#", "today"}, {"als_start", "1"}}, &keys),
              (std::vector<std::string>{"Build#-today", "als_start-1", "IS LAPTOP: false", "ARROWKEY PRESSED: true",
                                        "KEY PRESSED 9 - pressed", "KEY PRESSED 86 - down_up",
                                        "KEY PRESSED 200 - UnknownEnum"}));
    // Without information pairs the two flags are the first lines, so index 1 is the arrow key
    // flag.
    keys = {};
    keys[7] = kestel::einput_phase::began;  // went down this frame: not yet held
    EXPECT_EQ(game::LoadingScreen::DebugLines({}, &keys)[1], "ARROWKEY PRESSED: false");
}

// The failed step's name stays in view above a message of any length: the error list as the loading
// queue and the frame callback leave it, a stack trace included.
TEST(LoadingScreen, TheFailedStepIsNamedBeforeTheMessagesAndTheirTraces) {
    // Each entry of errors may hold several lines; it is split at its line breaks, and the errtask
    // entry is moved to the front while the others keep their order.
    struct case_t {
        std::vector<std::string> errors;
        std::vector<std::string> lines;
    };
    std::vector<case_t> const cases = {
        {{"errmsg:no file\nStacktrace\n#0 a\n#1 b", "errtask:Localization", "errtype:kestel::exception",
          "Expression: [x]\n#0 a"},
         {"errtask:Localization", "errmsg:no file", "Stacktrace", "#0 a", "#1 b", "errtype:kestel::exception",
          "Expression: [x]", "#0 a"}},
        // No step failed (an exception escaped a frame): the list's lines in order.
        {{"bad frame\n#0 a", "second"}, {"bad frame", "#0 a", "second"}},
        {{}, {}},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::LoadingScreen::FailureErrorLines(c.errors), c.lines) << c.errors.size();
}

// Uploads a font's image as the 8-bit RGBA texture that Fonts::Register takes beside the glyph
// table. A missing asset is recorded as a failure without stopping here, since a fatal gtest
// assertion cannot be used in a function that returns a value; the upload then runs with an empty
// image.
gl::GLTextureHolder LoadFontTexture(std::string const& font_name) {
    auto bytes = kestel::assets::load_raw_found(font_name + "_rgba.png");
    EXPECT_TRUE(bytes.has_value()) << font_name;
    std::vector<unsigned char> rgba;
    math::marray<math::Vec4<float>> pixels;
    if (bytes)
        pixels = misc::load_png_rgba_f(std::move(*bytes));
    // The decoder gives floats, so each channel is scaled back to a byte. Adding 0.5 rounds to the
    // nearest value, where the bare cast would cut 254.99 down to 254.
    for (auto const& p : pixels.data())
        for (float c : {p.x, p.y, p.z, p.w})
            rgba.push_back(static_cast<unsigned char>(c * 255.0f + 0.5f));
    gl::GLTextureHolder texture;
    texture.upload_impl(0, {pixels.size().width, pixels.size().height}, GL_UNSIGNED_BYTE, rgba.data(), GL_RGBA,
                        GL_RGBA8, GL_TEXTURE_2D, font_name + "_rgba");
    return texture;
}

// Pixels of the default framebuffer by fractions of the screen, y down.
class Screenshot {
public:
    // The pixels are copied once, at construction, so later drawing does not change an existing
    // Screenshot. The context is held by reference for its size and has to outlive this object.
    explicit Screenshot(test::HeadlessGL const& gl) : gl_(gl), pixels_(gl.read_pixels()) {}
    math::Vec4<int> at(float fx, float fy) const {
        // A fraction of 1.0 would land one past the edge (640 of 640), so both coordinates are
        // clamped to the last pixel.
        int const x = std::clamp(static_cast<int>(fx * gl_.width()), 0, gl_.width() - 1);
        int const y = std::clamp(static_cast<int>(fy * gl_.height()), 0, gl_.height() - 1);
        // GL stores rows from the bottom up, hence the flip. At 640 x 400, (0.1, 0.5) is x = 64, y
        // = 200, which is stored row 199 and byte (199 * 640 + 64) * 4 = 509696.
        std::size_t const i = (static_cast<std::size_t>(gl_.height() - 1 - y) * gl_.width() + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
    }
    // The share of pixels in the rectangle that differ from `background` by more than 24 in a channel.
    float CoverageAgainst(math::Rect<float> r, math::Vec3<int> background) const {
        int differ = 0;
        int all = 0;
        // Steps of one pixel in screen fractions visit the rectangle; its right and bottom edges
        // are excluded.
        for (float y = r.y0; y < r.y1; y += 1.0f / gl_.height())
            for (float x = r.x0; x < r.x1; x += 1.0f / gl_.width()) {
                auto const p = at(x, y);
                ++all;
                // One channel beyond the tolerance is enough, and a pixel adds at most 1. Alpha is
                // not compared.
                differ += std::abs(p.x - background.x) > 24 || std::abs(p.y - background.y) > 24 ||
                          std::abs(p.z - background.z) > 24;
            }
        // An empty rectangle has no pixels to divide by and counts as uncovered.
        return all ? static_cast<float>(differ) / static_cast<float>(all) : 0.0f;
    }

private:
    test::HeadlessGL const& gl_;
    std::vector<unsigned char> pixels_;
};

class LoadingScreenDraw : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetGLForNewContext();
        test::ConstructGLStateWithShippedPrograms();
        // As the loading sequence preloads them.
        for (char const* program : {"Text_Blit:GFX_QUALITY 3", "GlyphTextureAlpha_Instanced:GFX_QUALITY 3",
                                    "GlyphTextureRed_Instanced:GFX_QUALITY 3", "SimpleTexturePlaced_Instanced:GFX_QUALITY 3"})
            gl::GLShaderFetcher::load_GL(program);
        // Fonts are global and outlive a single test, so any left from before are dropped before
        // registering those of this context.
        gfx::Fonts::Clear();
        std::mutex asset_read_lock;
        for (std::string_view const name : gfx::kFontLoadOrder)
            gfx::Fonts::Register(gfx::LoadFontTable(name, asset_read_lock), LoadFontTexture(std::string(name)));
        for (char const* name : {"hirschalm", "waldtal", "elnakka", "dalarna", "rotkamm", "saint_luvette",
                                 "passo_grolla", "ben_ailig", "mount_fairview", "pinecone_peaks", "agpat_island",
                                 "firnhorn"})
            headers_.emplace_back(name);
    }
    void TearDown() override {
        // Textures and fonts are let go first, then the pending GL tasks run, and only then is the
        // global state torn down. The context itself still exists throughout, because members are
        // destroyed after TearDown.
        pool_ = gfx::TexturePool();
        gfx::Fonts::Clear();
        gl::detail::run_gl_tasks();
        gl::GLGlobalState::teardown();
    }

    // Declared first, so it is destroyed last, after the pool and the headers.
    test::HeadlessGL gl_{kWidth, kHeight};
    gfx::TexturePool pool_;
    std::vector<game::SceneHeader> headers_;
};

TEST_F(LoadingScreenDraw, ShowsLogoProgressLineNamesAndStatus) {
    game::LoadingScreen screen(6000.0f);
    auto const start = screen.StartTime();
    // A second into a load expected to take six: the line is a third long.
    for (int ms = 0; ms <= 1000; ms += 100)
        screen.DrawLoading({kWidth, kHeight},
                           {.status = "Loading scene", .player_name = "Ada", .scene_headers = &headers_, .textures = &pool_},
                           start + std::chrono::milliseconds(ms));
    glFinish();
    std::string const path = gl_.write_png("loading_screen");
    Screenshot const shot(gl_);
    math::Vec3<int> const black{0, 0, 0};

    EXPECT_GT(shot.CoverageAgainst({0.2f, 0.35f, 0.8f, 0.55f}, black), 0.1f) << "logo, " << path;
    // Progress is 1000 / 3000, a third of the width, so the line must fill the sampled strip up to
    // 0.3 and leave the one from 0.75 on black.
    EXPECT_GT(shot.CoverageAgainst({0.01f, 0.71f, 0.3f, 0.75f}, black), 0.9f) << "progress line, " << path;
    EXPECT_EQ(shot.CoverageAgainst({0.75f, 0.70f, 0.99f, 0.76f}, black), 0.0f) << "beyond the line, " << path;
    EXPECT_GT(shot.CoverageAgainst({0.34f, 0.72f, 0.5f, 0.77f}, black), 0.05f) << "the player's name, " << path;
    EXPECT_GT(shot.CoverageAgainst({0.02f, 0.45f, 0.98f, 0.66f}, black), 0.02f) << "mountain names, " << path;
    EXPECT_GT(shot.CoverageAgainst({0.05f, 0.04f, 0.5f, 0.09f}, black), 0.02f) << "status line, " << path;
    EXPECT_EQ(shot.CoverageAgainst({0.0f, 0.85f, 1.0f, 1.0f}, black), 0.0f) << "below, " << path;
    // The pool started empty, so drawing itself must have put the line's texture there.
    EXPECT_TRUE(gfx::TexturePool::Contains(pool_.names(), "loadingline_rgba"));
}

TEST_F(LoadingScreenDraw, BeforeTheFontsNothingIsDrawn) {
    gfx::Fonts::Clear();
    // Green is a colour the loading screen would not leave behind: were the frame cleared or drawn
    // over, the middle pixel would show it.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    game::LoadingScreen screen(2000.0f);
    screen.DrawLoading({kWidth, kHeight}, {.status = "x", .scene_headers = &headers_, .textures = &pool_},
                       screen.StartTime());
    glFinish();
    EXPECT_EQ(Screenshot(gl_).at(0.5f, 0.5f), (math::Vec4<int>{0, 255, 0, 255}));
}

// A later mountain's load shows the last frame's picture, its colour draining over the first second; a
// picture without texels, or a missing program, draws nothing.
TEST_F(LoadingScreenDraw, ALaterLoadShowsTheLastFramesPictureFading) {
    gfx::RenderLoopData loop;
    loop.LoadGL();
    // The last frame: red on the left half, blue on the right.
    std::array<unsigned char, 8> const texels = {255, 0, 0, 255, 0, 0, 255, 255};
    gl::GLTextureHolder picture;
    picture.upload_impl(1, {2, 1}, GL_UNSIGNED_BYTE, texels.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "picture");
    gl::GLTextureHolder const empty;
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    game::LoadingScreen screen(2000.0f);
    math::Vec4<int> const green{0, 255, 0, 255};

    // The fixture leaves this program out of its preloads, so this call has to come before the
    // load below to see the refusal.
    EXPECT_FALSE(screen.DrawPostProcessedView({kWidth, kHeight}, picture, loop.postprocess_quad, 0.0f))
        << "the program is not loaded yet";
    gl::GLShaderFetcher::load_GL("PostProcess_NiceLoading:GFX_QUALITY 3");
    EXPECT_FALSE(screen.DrawPostProcessedView({kWidth, kHeight}, empty, loop.postprocess_quad, 0.0f));
    glFinish();
    EXPECT_EQ(Screenshot(gl_).at(0.1f, 0.5f), green);

    ASSERT_TRUE(screen.DrawPostProcessedView({kWidth, kHeight}, picture, loop.postprocess_quad, 0.0f));
    glFinish();
    Screenshot const fresh(gl_);
    // The samples lie well away from the middle, where filtering may mix the two texels.
    math::Vec4<int> const left = fresh.at(0.1f, 0.5f);
    math::Vec4<int> const right = fresh.at(0.9f, 0.5f);
    EXPECT_GT(left.x, 200);
    EXPECT_LT(left.z, 60);
    EXPECT_GT(right.z, 200);
    EXPECT_LT(right.x, 60);

    ASSERT_TRUE(screen.DrawPostProcessedView({kWidth, kHeight}, picture, loop.postprocess_quad, 2.0f));
    glFinish();
    math::Vec4<int> const drained = Screenshot(gl_).at(0.1f, 0.5f);
    // Darkening alone would keep red far above blue, so the gap is checked too. From a pure red of
    // 255, red must fall below 215 and the red-blue gap below 127.
    EXPECT_LT(drained.x, left.x - 40) << "darker";
    EXPECT_LT(drained.x - drained.z, (left.x - left.z) / 2) << "greyer";
    gl_.write_png("loading_later_view");
}

TEST_F(LoadingScreenDraw, AFailedStepShowsThePlainMessageTheErrorsAndTheDebugColumn) {
    game::LoadingScreen screen(2000.0f);
    std::array<kestel::einput_phase, 256> keys{};
    screen.DrawFailure({kWidth, kHeight},
                       {.stored = std::make_exception_ptr(std::runtime_error("short read")),
                        .errors = {"firnhorn: short read\nsecond line"},
                        .info = {{"Build#", "today"}, {"als_start", "1"}},
                        .keys = &keys});
    glFinish();
    std::string const path = gl_.write_png("failure_screen");
    Screenshot const shot(gl_);
    math::Vec3<int> const blue{0, 0, 51};
    // A point clear of all text, so it shows the bare background colour that the coverage checks
    // compare with.
    EXPECT_EQ(shot.at(0.5f, 0.9f), (math::Vec4<int>{0, 0, 51, 255})) << path;
    // Five lines of 13 pixels from the top left: message, hint, blank, two error lines.
    EXPECT_GT(shot.CoverageAgainst({0.0f, 0.0f, 0.3f, 36.0f / kHeight}, blue), 0.05f) << "message, " << path;
    EXPECT_GT(shot.CoverageAgainst({0.0f, 46.0f / kHeight, 0.2f, 76.0f / kHeight}, blue), 0.03f) << "errors, " << path;
    // The rectangle stops at 0.65 of the width to keep out of the debug column, which is sampled
    // from 0.7.
    EXPECT_EQ(shot.CoverageAgainst({0.0f, 80.0f / kHeight, 0.65f, 1.0f}, blue), 0.0f) << "below, " << path;
    EXPECT_GT(shot.CoverageAgainst({0.7f, 0.0f, 0.99f, 0.1f}, blue), 0.02f) << "debug column, " << path;
    // Glyph edges blend with the background, so no fixed point is sure to be white. The scan
    // covers the first line's area in steps of about a pixel and needs a single white hit.
    bool white = false;
    for (float x = 0.0f; x < 0.3f; x += 0.002f)
        for (float y = 0.0f; y < 0.04f; y += 0.002f) {
            auto const p = shot.at(x, y);
            white = white || (p.x > 200 && p.y > 200 && p.z > 200);
        }
    EXPECT_TRUE(white) << "the message is white";
}

}  // namespace
