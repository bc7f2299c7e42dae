#pragma once
// The controller help, menu page 5 ("joypad_help"): a picture of a game controller with fourteen
// labels that name what each control does; a label grows and takes the active colour while its
// control is in use, so the player can try the controls here. Without a controller the page says
// "No joypad connected" and dims the picture. The page only shows: it consumes no input.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/gamemenu/menu_page.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

struct JoypadHelpLabel {
    math::Vec2<float> anchor;  // on the picture, fractions of its width and height from the top left
    std::u32string text;       // in the current language
    bool active = false;       // the control is in use in this update
};

struct JoypadHelpState {
    std::vector<JoypadHelpLabel> labels_;  // the fourteen of the latest update, in table order
    bool joypad_connected_ = false;
};

// The label texts' dictionary keys, joined as shown ("Camera", " ", "Front", "/", "Behind"), and the
// configuration key of each label's anchor.
struct joypad_help_row_t {
    std::array<std::string_view, 5> words;  // translated one by one; separators are kept as they are
    std::string_view anchor_key;
};
extern std::array<joypad_help_row_t, 14> const kJoypadHelpRows;

// Which of the fourteen controls are in use in `input`, in table order.
std::array<bool, 14> JoypadHelpActive(kestel::input_state const& input);

// The controller picture: a square 0.6 of the longer side, centred, moved `s` screen widths.
math::Rect<float> JoypadHelpPicture(math::Vec2<float> screen, float s);

class GameMenuRenderer_JoypadHelp final : public MenuPage<JoypadHelpState, dummy_t> {
public:
    GameMenuRenderer_JoypadHelp() : MenuPage("joypad_help") {}

private:
    // A fresh state; the picture loads with the game's other interface textures.
    void LoadGL(IGeneralHandler_LoadParams& params, JoypadHelpState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                JoypadHelpState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, JoypadHelpState const& state,
                          dummy_t& renderdata) const override;
};

}  // namespace game::ns_gamemenu
