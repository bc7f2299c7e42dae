#pragma once
// The screens the frame driver draws while the loading queue still has work: the loading screen
// (logo, progress line with the player's name riding on it, the mountain names appearing one by
// one, the loading status with a spinner), and the failure screen once loading failed or the
// platform collected errors. Main thread only; they use only GL, fonts and textures.
//
//   screen.DrawLoading(size, {.status = loading.get_status(), .player_name = name,
//                             .scene_headers = headers, .textures = &pool}, std::chrono::steady_clock::now());
//
// Nothing is drawn before the fonts are loaded: the loading sequence brings them in. A texture the
// screen wants ("zuv_logotype_rgba", "loadingline_rgba") is loaded from the assets into the texture
// pool the first time it is missing; without a logo texture among the assets the logo is the game's
// name set in its display font.

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gl_src/gl_vbo_holder.h"
#include "kestel_src/basic_types.h"
#include "math_src/vec.h"

namespace gfx {
class TexturePool;
struct TextDrawItem;
}  // namespace gfx
namespace gl {
class GLTextureHolder;
}  // namespace gl
namespace kestel {
enum class einput_phase : std::uint8_t;
}

namespace game {

class EventHistory;
struct SceneHeader;

// What one loading frame shows besides the progress.
struct loading_view_t {
    std::string status;                                       // the loading queue's current step
    std::string player_name;                                  // "local_playername"; empty: none
    std::vector<SceneHeader> const* scene_headers = nullptr;  // null until the scene list is loaded
    gfx::TexturePool* textures = nullptr;                     // null: no logo or line sprites
};

// What the failure screen shows.
struct failure_view_t {
    std::exception_ptr stored;                 // the loading queue's stored exception, if any
    std::vector<std::string> errors;           // the platform's error list
    std::map<std::string, std::string> info;   // the platform's information entries
    std::array<kestel::einput_phase, 256> const* keys = nullptr;  // key states; null: none pressed
};

class LoadingScreen {
public:
    // `expected_ms`: how long loading is expected to take, at least 2000 ms.
    explicit LoadingScreen(float expected_ms);
    ~LoadingScreen();

    float ExpectedMs() const { return expected_ms_; }
    std::chrono::steady_clock::time_point StartTime() const { return start_; }

    // The progress line's length in [0, 1]: full after half the expected time, never sooner than
    // after one second.
    static float Progress(std::int64_t elapsed_ms, float expected_ms);
    // The full loading screen is shown for the first scene (no LoadSceneFinished event yet) and
    // whenever a ShowLoadingScreen event was raised; later scene loads show the last frame instead.
    static bool UsesFullScreen(EventHistory const& history);
    // The status text and spinner: 16 strings of a run of three dots moving one place per second.
    static std::string_view Spinner(std::int64_t whole_seconds);
    // Text height of the failure screen: 25 for a resource failure, 13 for anything else.
    static int FailureTextHeight(std::exception_ptr const& stored);
    // The logo's width as a fraction of the screen's: narrower on wide screens.
    static float LogoWidthFraction(kestel::int2 size);
    // The mountain name at list position `index`: its colour of the table mixed 75 % towards white,
    // opacity 0.6 once revealed; before that grey at opacity 0.3. RGBA in [0, 1].
    static math::Vec4<float> NameColour(std::size_t index, bool revealed);
    // The failure screen's debug column: every information entry as "key - value", then whether
    // this is a laptop, whether an arrow key (codes 7 to 10) is held, and every key not at rest.
    static std::vector<std::string> DebugLines(std::map<std::string, std::string> const& info,
                                               std::array<kestel::einput_phase, 256> const* keys);
    // The failure screen's lines of the platform's error list, one per line of its messages: the
    // lines naming the failed step ("errtask:") first, so that a long message or stack trace cannot
    // push them off the screen, then every other line in the list's order.
    static std::vector<std::string> FailureErrorLines(std::vector<std::string> const& errors);

    // Names revealed so far: one more whenever over 250 ms have passed since the last one, counting
    // from the first call.
    std::uint64_t AdvanceReveal(std::chrono::steady_clock::time_point now);

    // Binds and clears the default framebuffer, then draws what the loaded fonts and programs allow.
    void DrawLoading(kestel::int2 size, loading_view_t const& view, std::chrono::steady_clock::time_point now);
    // The view of a later scene load: the last frame's picture (`screen`, the render loop's scene
    // colour) through the program "PostProcess_NiceLoading:GFX_QUALITY 3" onto the default framebuffer,
    // the full-screen quad `quad`; `seconds` since the loading queue's current work started. Draws
    // nothing and answers false when `screen` has no texels or the program is not loaded.
    bool DrawPostProcessedView(kestel::int2 size, gl::GLTextureHolder const& screen, gl::GLVBOHolder const& quad,
                               float seconds);
    // A dark blue screen with the debug column, the failure message and the lines of the platform's
    // error list (FailureErrorLines), in the font "oxygenmono". A failure before the fonts or the
    // programs were loaded (the dictionary's step comes first) loads that font and the text program
    // itself, once; when that fails too, nothing is drawn.
    void DrawFailure(kestel::int2 size, failure_view_t const& view);

private:
    struct name_layout_t;
    void DrawSprites(kestel::int2 size, loading_view_t const& view, float progress);
    void DrawNames(kestel::int2 size, loading_view_t const& view, std::chrono::steady_clock::time_point now);

    float expected_ms_;
    bool failure_text_tried_ = false;  // the failure screen's own font and program load ran
    std::chrono::steady_clock::time_point start_;
    std::optional<std::chrono::steady_clock::time_point> reveal_clock_;
    std::uint64_t revealed_ = 0;
    std::vector<gfx::TextDrawItem> names_;  // laid out once, in list order without "agpat_island"
    std::vector<std::size_t> name_index_;   // each name's position in the scene list
    float logo_bottom_ = 0.45f;             // the logo's lower edge, fraction of the height
    float logo_height_ = 0.1f;              // fraction of the height
    gl::GLVBOHolder quad_;                  // the unit square the sprites are drawn from
};

}  // namespace game
