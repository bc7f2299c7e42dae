#pragma once
// What a general handler may load its GL data into: the long-lived resources of the globals. Built
// afresh by the loading step of each handler (main thread), never kept beyond impl_load_gl.

namespace gfx {
class MeshMap;
class TexturePool;
}  // namespace gfx

namespace gfx {
struct RenderLoopData;
}  // namespace gfx

namespace game {

class MinimapDatabase;
class MiscImmortalData;
class PreferencesLocal;
class SavedGameHolder;

struct IGeneralHandler_LoadParams {
    gfx::TexturePool& texture_pool;
    gfx::MeshMap& mesh_caches;
    gfx::RenderLoopData& render_loop_data;
    PreferencesLocal& preferences;
    SavedGameHolder& saved_game;
    MiscImmortalData& immortal;
    MinimapDatabase& minimap_database;
};

}  // namespace game
