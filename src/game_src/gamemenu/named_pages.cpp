/*
 * Draws a menu page that consists of its title alone: CreateRenderData hands the page's id and
 * dictionary key to DrawPageTitle, which adds one translated text to the frame.
 */
#include "game_src/gamemenu/named_pages.h"

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/session_info.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"
#include "math_src/remap.h"

namespace game::ns_gamemenu {

// An explicit instantiation compiles the members of this base class here; a second one for the
// same types elsewhere in the program would break the one-definition rule.
template class MenuPage<dummy_t, dummy_t>;

void DrawPageTitle(SessionInfo const& info, FrameInfoMutator& frame, std::uint8_t page_id,
                   std::string_view title_key) {
    float const a = PageAlpha(info.game_data_.menu_page_fades_, page_id);
    if (a <= 0.01f)
        return;
    // The slide offset is added to the centre: an offset of 0.25 puts the title at x = 0.75.
    float const dx = GetPageSlideOffset(info, page_id);
    std::u32string const title = ns_game_texts::Translate(title_key);
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    AddTextToLayer(frame.frame, title.data(), title.size(), ns_loc::font_for_language(language, "contrailone"), 3, 0,
                   static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), 0.5f + dx, 0.45f, 0.09f, 1.0f, 1.0f, 1.0f,
                   a, {2, 2});
}

void GameMenuRenderer_NamedPage::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                  dummy_t const&, dummy_t&) const {
    DrawPageTitle(info, frame, page_id_, title_key_);
}

}  // namespace game::ns_gamemenu
