#pragma once
// The privacy policy, menu page 3 ("privacy_policy"): the text of the asset "privacy_policy.txt" as
// a column of lines that scrolls up by itself, fading in at the bottom and out at the top. One finger
// on the page speeds the scrolling up, two or more run it backwards; touches on the bottom tenth,
// where the menu's bar lies, change nothing. Every visit starts again from the top. While the hidden
// flag "konami_code" is set the page is blank and does not scroll by itself.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/gamemenu/menu_page.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

struct PrivacyPolicyState {
    std::vector<std::u32string> lines_;
    float scroll_ = 0.0f;  // line i sits at position i - 2.5 scroll_
    bool hidden_ = false;  // "konami_code" as the last update read it
};

// The lines drawn as headings.
inline constexpr std::array<std::string_view, 9> kPrivacyPolicyHeadings = {
    "Privacy Policy", "Information Collection and Use", "Cookies",           "Service Providers",
    "Security",       "Links to Other Sites",           "Childrens Privacy", "Changes to This Privacy Policy",
    "Contact Us"};

// The page's lines from the plain text: split at line ends (LF, CR or CR LF), each trimmed and wrapped to 90
// characters (an empty line stays one empty line), widened byte by byte.
std::vector<std::u32string> PrivacyPolicyLines(std::string const& text);

// The screen height of line position p for the configured interval (a, b, c, d): p = a at y = c,
// p = b at y = d. An interval with a = b (missing or broken) reads as the shipped one.
float PrivacyPolicyLineY(float p, math::Vec4<float> interval);

// The scroll after one update of `dt` seconds: 0.7 per second unless hidden, plus 6 per second for one
// finger or minus 6 per second for two or more, when every finger is above y 0.9. `finger_y` the
// fingers' heights (screen fractions, y down).
float PrivacyPolicyScroll(float scroll, float dt, bool hidden, std::span<float const> finger_y);

class GameMenuRenderer_PrivacyPolicy final : public MenuPage<PrivacyPolicyState, dummy_t> {
public:
    GameMenuRenderer_PrivacyPolicy() : MenuPage("privacy_policy") {}

private:
    // Reads and unscrambles "privacy_policy.txt"; a missing asset fails the load.
    void LoadGL(IGeneralHandler_LoadParams& params, PrivacyPolicyState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                PrivacyPolicyState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, PrivacyPolicyState const& state,
                          dummy_t& renderdata) const override;
};

}  // namespace game::ns_gamemenu
