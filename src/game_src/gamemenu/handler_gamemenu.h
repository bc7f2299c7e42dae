#pragma once
// The general handler "gamemenu", fourth in the handler list: the game menu over the running game.
// It owns the menu's pages (the bottom bar, the title screen and the other pages; menu_pages.h) and
// drives them through the frame, and keeps what the pages share: the fade of each page, the
// controller cursor (the only thing it draws itself) and whether a controller was ever used. It
// also publishes how fully its pages cover the screen, so that the frames skip the 3D scene behind
// the map.
//
// The menu is open and closed only through the history's MenuOpened and MenuClosed events; nothing
// updates or draws while the menu's fade is 0.01 or less. Every page is updated every frame the menu
// shows, current or not, in creation order with the bottom bar first.
//
// Update and render data on the worker thread, GL load and render on the main thread.

#include <memory>

#include "game_src/general_handlers/general_handler.h"

namespace game {

namespace ns_gamemenu {
struct GameMenuState;
// The handler's render data: each page's render data and the menu's alpha.
struct GamemenuRenderdatas;
}  // namespace ns_gamemenu

class Handler_GameMenu final : public GeneralHandler<ns_gamemenu::GamemenuRenderdatas> {
public:
    // Creates the thirteen pages.
    Handler_GameMenu();
    ~Handler_GameMenu() override;

    void impl_load_gl(IGeneralHandler_LoadParams& params) override;
    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;
    void impl_render(FrameInfo const& frame) override;
    // While the menu alpha the frame was built with is above 0.01.
    bool impl_wants_render(FrameInfo const& frame) const override;

    // The pages and their states, for tests.
    ns_gamemenu::GameMenuState const& State() const { return *state_; }

private:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                          ns_gamemenu::GamemenuRenderdatas& all) override;

    std::unique_ptr<ns_gamemenu::GameMenuState> state_;
};

}  // namespace game
