#include "game_src/gamemenu/page_minimap.h"

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/gamemenu/named_pages.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"

namespace game::ns_gamemenu {

template class MenuPage<MapPageState, dummy_t>;

viewed_scene_t ReadViewedScene(SessionInfo const& info, MinimapDatabase const& db) {
    viewed_scene_t viewed;
    viewed.index = SessionInfo::CurrentMinimapScene(info.event_history_, info.CurrentSceneIndex());
    auto const& headers = info.GetAllSceneHeaders();
    if (viewed.index >= headers.size())
        return viewed;
    viewed.header = &headers[viewed.index];
    viewed.scene_info = db.get_sceneinfo(*viewed.header, ESceneBuildQuality::GQ3, EReadPolicy::NoWait);
    if (viewed.scene_info)
        viewed.minimap = db.get_minimap(*viewed.header, ESceneBuildQuality::GQ3, EReadPolicy::NoWait);
    viewed.unavailable = db.sceneinfo_state(*viewed.header) == EMapRecordState::Unavailable ||
                         db.minimap_state(*viewed.header) == EMapRecordState::Unavailable;
    return viewed;
}

void GameMenuRenderer_MinimapModern::LoadGL(IGeneralHandler_LoadParams&, MapPageState& state) {
    state = MapPageState{};
}

void GameMenuRenderer_MinimapModern::Update(SessionInfo const& info, SessionMutator&,
                                            kestel::input_state const&, MapPageState& s,
                                            inputhandled_t&) const {
    if (SessionInfo::CurrentMenuPage(info.event_history_) != kPageMinimap)
        return;
    viewed_scene_t const viewed = ReadViewedScene(info, info.context_.minimap_database_);
    s.mountain_ = viewed.header ? viewed.header->firstname_ : std::string();
    s.ready_ = viewed.scene_info && viewed.minimap;
    s.unavailable_ = viewed.unavailable;
}

void GameMenuRenderer_MinimapModern::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                      MapPageState const& s, dummy_t&) const {
    DrawPageTitle(info, frame, kPageMinimap, "Map");
    float const a = PageAlpha(info.game_data_.menu_page_fades_, kPageMinimap);
    if (a <= 0.01f || s.mountain_.empty())
        return;
    std::u32string const line = s.unavailable_ ? ns_game_texts::Translate("Mountain not available")
                                               : ns_game_texts::Translate(s.mountain_);
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    float const dx = GetPageSlideOffset(info, kPageMinimap);
    // Dimmed while the records are still loading.
    float const alpha = s.ready_ || s.unavailable_ ? a : 0.5f * a;
    AddTextToLayer(frame.frame, line.data(), line.size(), ns_loc::font_for_language(language, "staatliches"), 3, 0,
                   static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), 0.5f + dx, 0.56f, 0.05f, 1.0f, 1.0f, 1.0f,
                   alpha, {2, 2});
}

}  // namespace game::ns_gamemenu
