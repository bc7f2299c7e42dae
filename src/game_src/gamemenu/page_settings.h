#pragma once
// The settings page, menu page 7 ("settings"): the device settings as a two-column grid of section
// headers and rows. A press on a row (a touch going down and coming up on that same row, or the
// controller's click released over it) cycles the setting to its next value, writes it into the
// local preferences and plays the menu click; a few rows start an action instead (the game
// service's sign-in, its leaderboards, a cloud synchronisation).
//
// The rows are rebuilt by every update that sees the page and the input still free; their texts come
// from the preferences when the frame's render data is built, so a change shows on the next frame in
// the language then current. Ten presses on the reverse-turn row in one visit flip "konami_code".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game_src/gamemenu/menu_page.h"
#include "math_src/vec.h"

namespace game {
class PreferencesLocal;
}

namespace game::ns_gamemenu {

struct SettingsState;

// What a row shows: its label, the choices after it and which of them are selected.
struct settingsbutton_render_t {
    std::u32string text_;
    boost::container::small_vector<std::u32string, 10> options_;
    boost::container::small_vector<std::uint64_t, 4> selected_;
};

// "Disabled" and "Enabled" (translated) after the label, the second selected when `enabled`.
settingsbutton_render_t MakeDisabledEnabledRender(std::u32string text, bool enabled);

using settings_render_fn =
    std::function<settingsbutton_render_t(SessionInfo const&, PreferencesLocal const&, SettingsState const&)>;
using settings_action_fn = std::function<void(SessionInfo const&, SessionMutator&, PreferencesLocal&)>;

// One row of the grid: a header when it has no action (headers take no input).
struct settingsbutton_t {
    math::Rect<float> rect_;
    math::Vec4<float> color_{1.0f, 1.0f, 1.0f, 1.0f};
    settings_render_fn render_;
    settings_action_fn action_;
};

struct SettingsState {
    std::optional<math::Rect<float>> pressed_;    // the row the current touch went down on
    std::optional<math::Rect<float>> highlight_;  // the row under one finger or the cursor; kNoRow for none
    std::uint64_t reverse_turn_taps_ = 0;         // presses on the reverse-turn row in this visit
    std::vector<settingsbutton_t> buttons_;
};

// The rectangle that stands for "no row" in `highlight_`.
inline constexpr math::Rect<float> kNoSettingsRow{0.0f, 0.0f, -1.0f, 0.0f};

// Row k of a column: 0.06 high from y 0.035; the left column from x `left` (0.06 on a screen with a
// notch, else 0.03), the right one from 0.53, both 0.4 wide.
math::Rect<float> SettingsCell(bool right_column, int k, bool notch);

// The presses the reverse-turn row counts before it flips "konami_code".
inline constexpr std::uint64_t kKonamiTaps = 10;

class GameMenuRenderer_Settings final : public MenuPage<SettingsState, dummy_t> {
public:
    GameMenuRenderer_Settings() : MenuPage("settings") {}

private:
    void LoadGL(IGeneralHandler_LoadParams& params, SettingsState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                SettingsState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, SettingsState const& state,
                          dummy_t& renderdata) const override;
};

// The cloud synchronisation the settings page offers while signed in: whether one is running, and
// starting one for this update's session. Both belong to the saved game's cloud handling.
bool CloudSynchronisationBusy(SessionInfo const& info);
void StartCloudSynchronisation(SessionInfo const& info);

}  // namespace game::ns_gamemenu
