#pragma once
// The title screen, menu page 9 ("splash"): the first page the player sees over the running game,
// and where the bottom bar's Play entry returns to. It shows the logotype, a row of link buttons in
// the top-left corner that open the project's web pages, the sign-in state of the game service under
// the logotype with an invisible tap zone over the middle of the screen that starts the sign-in, a
// "Like us? Rate us!" button on every fifth start from the tenth until it was pressed once, and a
// pulsing banner for the sequel until it was pressed three times.
//
// The buttons are rebuilt by every update in which the page is current and the input still free;
// the page draws through the frame's 2D layers only (layer 1 the status line, layer 2 the backing of
// the link row, layer 3 the rest).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/gamemenu/menu_page.h"
#include "game_src/gamemenu/menu_button.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

struct SplashState {
    float fire_time_ = 0.0f;  // game seconds of the latest fire
    std::vector<MenuButton> buttons_;
    std::optional<math::Rect<float>> held_rect_;
    std::optional<math::Rect<float>> fired_rect_;  // only until the next update that runs
    float logotype_ratio_ = 0.25f;                 // the logotype's height over its width, texels
};

class GameMenuRenderer_Splash final : public MenuPage<SplashState, dummy_t> {
public:
    GameMenuRenderer_Splash() : MenuPage("splash") {}

private:
    // A fresh state; the logotype's size from the texture pool (its loading does not belong here).
    void LoadGL(IGeneralHandler_LoadParams& params, SplashState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                SplashState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, SplashState const& state,
                          dummy_t& renderdata) const override;
};

// The link buttons' textures, left to right.
inline constexpr std::string_view kSplashLinkTextures[] = {"logo_brenholt_r",  "logo_facebook_r", "logo_discord_r",
                                                           "logo_instagram_r", "logo_reddit_r",   "logo_faq_r",
                                                           "logo_spotify_r"};
// The web address a link texture opens; empty for a name that has none.
std::string_view SplashLinkAddress(std::string_view texture);

// The dictionary key of the status line under the logotype for the game service's sign-in state:
// signed in; signing in; signed out with no sign-in view shown yet (`views_shown` below 1), when a
// tap offers the sign-in; or signed out after one was shown, when the sign-in failed or was turned
// down and a tap tries again.
std::string_view SplashStatusKey(bool signed_in, bool auth_running, std::int32_t views_shown);

// Link button i (0..6) for the configured cell size (sx, sy) and the screen's width over height r:
// its cell from x 0.047 i, y 0, sx wide and sy r high, shrunk to 65 % about its centre and moved
// 0.015 right and down.
math::Rect<float> SplashLinkRect(std::size_t i, math::Vec2<float> cell, float r);
// The luminance of an sRGB colour as the eye weighs it, 0 (black) to 1 (white), and the contrast
// ratio of two colours, 1 (none) to 21 (black on white).
float RelativeLuminance(math::Vec3<float> c);
float ContrastRatio(math::Vec3<float> a, math::Vec3<float> b);
// The label colour of a button whose picture pulses between c0 and c1: white or the logotype's deep
// blue, whichever stands out more at the worse end of the pulse. One colour for the whole pulse, so
// the label never flips.
math::Vec3<float> SplashLabelInk(math::Vec4<float> c0, math::Vec4<float> c1);
// Whether the rating button shows for these preference values.
bool ShowsRatingButton(std::uint32_t num_session_starts, bool rating_pressed);
// The logotype's rectangle: `ratio` its height over width in texels, `centre` where it sits, r the
// screen's width over height, s the page's shift in screen widths. 94 % of the width below r = 1.55,
// 70 % from there on.
math::Rect<float> SplashLogoRect(math::Vec2<float> centre, float ratio, float r, float s);
// The alpha the page's texts use for page alpha `a`: fully opaque from 0.4 while the page comes in
// (it is current or a is 1), gone below 0.6 while it goes.
float SplashEasedAlpha(float a, bool current);

}  // namespace game::ns_gamemenu
