/*
 * Draws the two text screens shown around loading and holds the small rules behind them. Each draw
 * sets the viewport in the shared GL state, flags that state as out of sync, picks a clear colour,
 * clears the screen and then stacks lines of text downwards. DrawLine does the stacking by moving
 * the position its caller hands in. The static helpers work from their arguments alone, except
 * that the spinner keeps one table for the whole run.
 */
#include "game_src/loading_screen.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "game_src/event_history.h"
#include "gfx_src/fonts.h"
#include "gfx_src/render_context.h"
#include "gfx_src/text_draw.h"
#include "gfx_src/text_layout.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "util_src/exception.h"

namespace game {
namespace {

constexpr std::string_view kStatusFont = "oxygenmono";
constexpr std::string_view kTextProgram = "Text_Blit:GFX_QUALITY 3";
constexpr math::Vec3<float> kStatusColour{187.0f / 255.0f, 91.0f / 255.0f, 5.0f / 255.0f};

// Text needs the font and the shader together. While either is missing, DrawLoading stops after
// its clear and DrawFailure returns before it touches any GL state.
bool CanDrawText() {
    return gfx::Fonts::Has(kStatusFont) && gl::GLShaderFetcher::HasShader(kTextProgram);
}

void DrawLine(std::string_view text, math::Vec2<float>& position, kestel::int2 size, math::Vec3<float> colour,
              float height) {
    gfx::TextDrawItem item;
    gfx::LayoutTextNarrow(item, text, kStatusFont, position, size.x, size.y, colour, height, 1.0f);
    gfx::DrawText(item, false, gfx::EShaderQuality::Low);
    position.y += height + 2.0f;
}

}  // namespace

// With the floor of 2000 ms, half the expected time is at least the 1000 ms that Progress uses as
// its own minimum.
LoadingScreen::LoadingScreen(float expected_ms)
    : expected_ms_(std::max(expected_ms, 2000.0f)), start_(std::chrono::steady_clock::now()) {}

// An expected time of 6000 ms is full after 3000 ms, so 1500 ms gives 0.5. An expected 500 ms
// would be full after 250 ms, which is raised to 1000. The clamp also turns a negative elapsed
// time into 0.
float LoadingScreen::Progress(std::int64_t elapsed_ms, float expected_ms) {
    float const full_after = std::max(1000.0f, expected_ms * 0.5f);
    return std::clamp(static_cast<float>(elapsed_ms) / full_after, 0.0f, 1.0f);
}

// Event times are not compared: as long as the history still yields a ShowLoadingScreen event the
// answer stays true, even if a scene has finished since.
bool LoadingScreen::UsesFullScreen(EventHistory const& history) {
    return history.Newest(EEvent::ShowLoadingScreen) != nullptr ||
           history.IncomingHas(EEvent::ShowLoadingScreen) ||
           history.Newest(EEvent::LoadSceneFinished) == nullptr;
}

// The table is built on the first call and lives until exit, so the returned view stays valid.
std::string_view LoadingScreen::Spinner(std::int64_t whole_seconds) {
    static std::array<std::string, 16> const spinners = [] {
        std::array<std::string, 16> s;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Entry 0 wraps round the end: its dots land at 15, 0 and 1.
            std::string line(16, ' ');
            // Entry 1 starts the run of three dots at position 0; each entry moves it one place.
            for (std::size_t d = 0; d < 3; ++d)
                line[(i + 15 + d) % 16] = '.';
            s[i] = line;
        }
        return s;
    }();
    // The remainder of a negative number is negative in C++, so 16 is added before the second
    // modulo: -1 becomes 15, a valid index.
    return spinners[static_cast<std::size_t>(((whole_seconds % 16) + 16) % 16)];
}

// The type inside an exception_ptr can only be learned by rethrowing it. Null is handled first
// because rethrowing null is not allowed. DrawFailure also uses the height to choose its message.
int LoadingScreen::FailureTextHeight(std::exception_ptr const& stored) {
    if (!stored)
        return 13;
    try {
        std::rethrow_exception(stored);
    } catch (kestel::obb_exception const&) {
        return 25;
    } catch (...) {
        return 13;
    }
}

void LoadingScreen::DrawLoading(kestel::int2 size, std::string const& status) {
    auto& gls = gl::GLGlobalState::instance();
    gls.requested().viewport_x = 0;
    gls.requested().viewport_y = 0;
    gls.requested().viewport_width = size.x;
    gls.requested().viewport_height = size.y;
    gls.mark_out_of_sync();
    gls.set_clear_colour({0.0f, 0.0f, 0.0f, 0.0f});
    gl::BindScreenAndClear();
    if (!CanDrawText())
        return;
    // Counted from the clock's own epoch, not from start_, so a new LoadingScreen does not restart
    // the spinner.
    auto const seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    float const height = 0.03f * static_cast<float>(size.y);
    // The top margin works out as 2.5% of the width plus 0.5% of the height: 1920 x 1080 starts
    // the text at x 105.6, y 53.4. The max avoids a division by zero for an empty size.
    float const aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1));
    math::Vec2<float> position{0.055f * static_cast<float>(size.x),
                               (0.025f * aspect + 0.005f) * static_cast<float>(size.y)};
    DrawLine(status + " " + std::string(Spinner(seconds)), position, size, kStatusColour, height);
}

void LoadingScreen::DrawFailure(kestel::int2 size, std::exception_ptr const& stored,
                                std::vector<std::string> const& errors) {
    if (!CanDrawText())
        return;
    int const text_height = FailureTextHeight(stored);
    auto& gls = gl::GLGlobalState::instance();
    gls.requested().viewport_width = size.x;
    gls.requested().viewport_height = size.y;
    gls.mark_out_of_sync();
    gls.set_clear_colour({0.0f, 0.0f, 0.2f, 1.0f});
    gl::BindScreenAndClear();
    auto const height = static_cast<float>(text_height);
    math::Vec2<float> position{height * 0.5f, height * 0.5f};
    math::Vec3<float> const white{1.0f, 1.0f, 1.0f};
    std::vector<std::string_view> const resource = {"Zuvella resource loading failure",
                                                    "",
                                                    "In order to resolve this:",
                                                    "- Restart your phone and try again",
                                                    "- Free up phone space.",
                                                    "- Uninstall and reinstall the game.",
                                                    "",
                                                    "Sorry for the inconvenience",
                                                    "/Brenholt AB",
                                                    "",
                                                    ""};
    std::vector<std::string_view> const plain = {"Zuvella Loading failure",
                                                 "Try to restart your phone and relaunch the game.", ""};
    // Here 25 stands for a resource failure, so a new height in FailureTextHeight must be matched
    // in this test.
    for (std::string_view line : text_height == 25 ? resource : plain)
        DrawLine(line, position, size, white, height);
    // A message may hold several lines; each gets its own DrawLine call.
    for (std::string const& message : errors) {
        std::istringstream lines(message);
        for (std::string line; std::getline(lines, line);)
            DrawLine(line, position, size, white, height);
    }
}

}  // namespace game
