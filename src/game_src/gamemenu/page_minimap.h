#pragma once
// The map page, menu page 10 ("minimap"): the viewed mountain (the newest MinimapScene event's, else
// the loaded one) seen from above through the map camera. Its update, in every update in which it is
// the current page, reads the viewed mountain's records without waiting (they load in the background
// while the frames go on; a mountain whose files cannot be read is shown as unavailable), builds the
// left information panel and the page's buttons, runs a tapped button's action, selects the lift,
// challenge, top-trick spot, ski pass or player nearest to a tap and frames it, places and drags the
// map pin, pans and zooms the camera, and eases the camera. The drawing of the map reads the
// `MinimapState` the update leaves.
//
//   viewed_scene_t const viewed = ReadViewedScene(info, info.context_.minimap_database_);
//   if (!viewed.scene_info) return;   // not in yet (a later update finds it) or unavailable

#include <cstdint>
#include <memory>
#include <string>

#include "game_src/gamemenu/menu_services.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/gamemenu/minimap_render_data.h"
#include "game_src/gamemenu/minimap_state.h"
#include "game_src/gamemenu/menu_page.h"

namespace game {
struct MinimapGLCache;
}
namespace game::ns_gamemenu::ns_minimapscreenshots {
struct ScreenshotStore;
}

namespace game::ns_gamemenu {

// The mountain the map shows and its records as far as they are in.
struct viewed_scene_t {
    std::uint64_t index = 0;              // in the scene list
    SceneHeader const* header = nullptr;  // null while the list is not loaded or the index is outside it
    MinimapDatabase::scene_info_ptr scene_info;
    MinimapDatabase::minimap_ptr minimap;
    bool unavailable = false;  // a record of it could not be read; it is not tried again
};

// The viewed mountain (of the newest MinimapScene event, else the loaded one) and its records: the
// scene info, and once that is in, the minimap, both without waiting. A record not cached yet is
// queued once on the database's loader and found by a later call. Worker thread.
viewed_scene_t ReadViewedScene(SessionInfo const& info, MinimapDatabase const& db);

// Shows mountain `sceneidx` of the scene list on the map from the next update on: pushes a
// MinimapScene event whose first flag asks the page to look at the mountain's player position.
// Throws when the index is past the list.
void change_viewed_scene_func(SessionInfo const& info, SessionMutator& mutator, std::uint64_t sceneidx);

// What the page keeps between updates: the map's state and what it knows of the viewed mountain
// after its latest update as the current page.
struct MapPageState {
    MinimapState map_;      // the map's cameras, selection, projection and fog; the map is drawn from them
    std::string mountain_;  // first name; empty before the first such update or without a scene list
    bool ready_ = false;    // scene info and minimap are in
    bool unavailable_ = false;
};

class GameMenuRenderer_MinimapModern final : public MenuPage<MapPageState, MinimapRenderData> {
public:
    GameMenuRenderer_MinimapModern();

private:
    void LoadGL(IGeneralHandler_LoadParams& params, MapPageState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                MapPageState& state, inputhandled_t& handled) const override;
    // The map's overlay, left panel and buttons; until the map shows, the title ("Map") and the
    // mountain's line (dimmed while loading).
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, MapPageState const& state,
                          MinimapRenderData& renderdata) const override;
    // The map itself, from the render data alone.
    void Render(FrameInfo const& frame, MinimapRenderData const& renderdata) const override;

    std::shared_ptr<MinimapGLCache> gl_cache_;  // the map's GL objects; main thread
    // The pictures of locked mountains: listed and decoded on its own queue, scheduled by the
    // update (worker thread), uploaded and drawn by the frame's after-layers function (main thread).
    std::shared_ptr<ns_minimapscreenshots::ScreenshotStore> screenshots_;
};

}  // namespace game::ns_gamemenu
