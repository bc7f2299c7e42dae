#pragma once
// The menu pages that show only their title for now, each under the class and page name it keeps
// once it has content: the title in the middle of the screen, fading and sliding with the page.

#include <cstdint>
#include <string>
#include <string_view>

#include "game_src/gamemenu/menu_page.h"

namespace game::ns_gamemenu {

// The page's title, the dictionary key `title_key`, in the middle of the screen in layer 3, faded
// and slid with page `page_id`; nothing while the page's alpha is 0.01 or less. Worker thread.
void DrawPageTitle(SessionInfo const& info, FrameInfoMutator& frame, std::uint8_t page_id,
                   std::string_view title_key);

// The pages keep no state.
class GameMenuRenderer_NamedPage : public MenuPage<dummy_t, dummy_t> {
public:
    std::uint8_t const page_id_;
    std::string_view const title_key_;  // the dictionary key of the title

protected:
    GameMenuRenderer_NamedPage(std::string name, std::uint8_t page_id, std::string_view title_key)
        : MenuPage(std::move(name)), page_id_(page_id), title_key_(title_key) {}

    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, dummy_t const&,
                          dummy_t&) const override;
};

#define ZUV_NAMED_MENU_PAGE(Class, name, id, title)                                     \
    class Class final : public GameMenuRenderer_NamedPage {                             \
    public:                                                                             \
        Class() : GameMenuRenderer_NamedPage(name, id, title) {}                        \
    }


#undef ZUV_NAMED_MENU_PAGE

}  // namespace game::ns_gamemenu
