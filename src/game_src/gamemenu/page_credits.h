#pragma once
// The credits, menu page 4 ("credits"): the lines of the text asset "credits.txt" roll upward
// across the screen at 2.5 lines a second while the page shows, seven times as fast while a finger
// rests above the bottom bar. Lines marked "_header_" show the text before the marker in the
// display font. The roll starts over whenever the page has faded out completely.
//
// The asset is stored scrambled (misc_src/scramble.h); a missing or unreadable asset leaves the
// roll empty and logs an error, the game goes on.

#include <string>
#include <string_view>
#include <vector>

#include "game_src/gamemenu/menu_page.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

struct CreditsState {
    std::vector<std::u32string> lines_;  // in file order, comments dropped, headers with their marker
    float scroll_ = 0.0f;                // seconds of roll time
};

class GameMenuRenderer_Credits final : public MenuPage<CreditsState, dummy_t> {
public:
    GameMenuRenderer_Credits() : MenuPage("credits") {}

private:
    // A fresh state with the lines of "credits.txt". Main thread.
    void LoadGL(IGeneralHandler_LoadParams& params, CreditsState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                CreditsState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, CreditsState const& state,
                          dummy_t& renderdata) const override;
};

// The roll's lines from the stored (scrambled) bytes of "credits.txt": split at LF and at CR (a CR LF
// pair gives an extra empty line), each line trimmed, lines holding "//" dropped, every byte widened
// on its own.
std::vector<std::u32string> ParseCredits(std::string stored);

// The marker of a header line; the line shows the text before it.
inline constexpr std::u32string_view kCreditsHeaderMarker = U"_header_";

// Roll time added in a frame of `dt` seconds: dt, or 7 dt while the pointer is held at y below 0.9.
float CreditsScrollStep(float dt, bool pointer_held, float pointer_y);

}  // namespace game::ns_gamemenu
