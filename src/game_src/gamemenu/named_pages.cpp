#include "game_src/gamemenu/named_pages.h"

#include <boost/any.hpp>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/session_info.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"
#include "math_src/remap.h"

namespace game::ns_gamemenu {

void GameMenuRenderer_NamedPage::doLoadGL(IGeneralHandler_LoadParams&, boost::any&) {}

void GameMenuRenderer_NamedPage::doUpdate(SessionInfo const&, SessionMutator&, kestel::input_state const&,
                                          boost::any&, inputhandled_t&) const {}

void GameMenuRenderer_NamedPage::doCreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                    boost::any const&, boost::any&) const {
    float const a = PageAlpha(info.game_data_.menu_page_fades_, page_id_);
    if (a <= 0.01f)
        return;
    float const dx = GetPageSlideOffset(info, page_id_);
    std::u32string const title = ns_game_texts::Translate(title_key_);
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    AddTextToLayer(frame.frame, title.data(), title.size(), util::font_for_language(language, "contrailone"), 3, 0,
                   static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), 0.5f + dx, 0.45f, 0.09f, 1.0f, 1.0f, 1.0f,
                   a, {2, 2});
}

void GameMenuRenderer_NamedPage::doRender(FrameInfo const&, boost::any const&) const {}

boost::any GameMenuRenderer_NamedPage::doConstructRenderData() const {
    return boost::any(dummy_t{});
}

}  // namespace game::ns_gamemenu
