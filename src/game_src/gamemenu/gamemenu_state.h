#pragma once
// The game menu handler's own record: its pages in creation order and each page's state slot.
// Included by the handler and by tests that look into a page's state; not a header for the rest of
// the game (it brings Boost's any and flat_map).

#include <memory>
#include <vector>

#include <boost/any.hpp>
#include <boost/container/flat_map.hpp>

#include "game_src/gamemenu/igamemenu_renderer.h"

namespace game::ns_gamemenu {

struct GameMenuState {
    std::vector<std::shared_ptr<IGameMenuRenderer>> renderers_;  // creation order = update order
    // Each page's state, created empty on first use; keyed by the page's address.
    boost::container::flat_map<IGameMenuRenderer const*, boost::any> states_;
    // Set the first time an update of the open menu sees a controller as the active input.
    bool joypad_used_ = false;

    // The page named `name`, or null.
    IGameMenuRenderer const* Find(std::string const& name) const {
        for (auto const& page : renderers_)
            if (page->name_ == name)
                return page.get();
        return nullptr;
    }
};

}  // namespace game::ns_gamemenu
