#pragma once
// The map page, menu page 10 ("minimap"). For now it shows its title and, under it, the mountain it
// views: the mountain's name, or that the mountain is unavailable when its map data could not be
// read. It already asks for the viewed mountain's map data as the full map will: in every update in
// which it is the current page, without waiting, so the records load in the background while the
// frames go on. Each mountain is read at most once; switching mountains (a MinimapScene event)
// makes the page ask for the next one.
//
//   viewed_scene_t const viewed = ReadViewedScene(info, info.context_.minimap_database_);
//   if (!viewed.scene_info) return;   // not in yet (a later update finds it) or unavailable

#include <cstdint>
#include <string>

#include "game_src/gamemenu/menu_services.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/gamemenu/menu_page.h"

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

// What the page knows of the viewed mountain after its latest update as the current page.
struct MapPageState {
    std::string mountain_;  // first name; empty before the first such update or without a scene list
    bool ready_ = false;    // scene info and minimap are in
    bool unavailable_ = false;
};

class GameMenuRenderer_MinimapModern final : public MenuPage<MapPageState, dummy_t> {
public:
    GameMenuRenderer_MinimapModern() : MenuPage("minimap") {}

private:
    void LoadGL(IGeneralHandler_LoadParams& params, MapPageState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                MapPageState& state, inputhandled_t& handled) const override;
    // The title ("Map") as the named pages draw theirs, and the mountain's line under it.
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, MapPageState const& state,
                          dummy_t& renderdata) const override;
};

}  // namespace game::ns_gamemenu
