#pragma once
// The renderers that turn the placed items of one base type (houses, trees, lifts, ...) into
// entities and per-frame render data. The immortal data owns one per base type, in the fixed order
// of kItemRendererOrder.
//
// The calling order is the whole contract; no operation is called at any other moment:
//   1. loading (main): doLoadGL once per process, then SetLoaded();
//   2. new scene (main, worker idle): OnNewSceneLoaded: doEdited with the scene's items of the
//      renderer's base type (an empty list included), entities inserted after each call; the
//      frame driver then calls doFlushGL on every renderer;
//   3. items changed (main, worker idle): RefreshGameItemRenderers: the dynamic renderers' entities
//      are erased and rebuilt by doEdited, the others get doUpdate and keep theirs; then doFlushGL;
//   4. every frame (worker, render-data job): doConstructRenderData once per frame info, then
//      doCreateRenderData into that record every frame.
// doConstructRenderData and doCreateRenderData run on the worker and never call GL; they may read
// renderer state that only the main-thread passes change.
//
// The game's renderers derive from GameItemRenderer<RenderData> (game_item_renderer.h), which makes
// and converts the render-data slot, so that a renderer sees only its own record.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game_src/frame/frame_layers.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/scene/entity_subtypes.h"

namespace boost {
class any;
}
namespace gfx {
class MeshMap;
class TexturePool;
}  // namespace gfx

namespace math {
struct Camera;
}  // namespace math

namespace game {

class EntityTree;
class MiscImmortalData;
class ModelPrefetch;
class SavedGameHolder;
class SceneData;
struct SessionState;
struct Entity;
struct GameItem;
struct SceneProxy;
struct SessionInfo;
struct pending_entity_t;
namespace ns_scene {
struct SceneInfo;
}

// The renderers in the order they are created, dispatched and asked for render data.
inline constexpr std::array<EGameItemBaseType, 16> kItemRendererOrder = {
    EGameItemBaseType::Custom,    EGameItemBaseType::SlalomPole, EGameItemBaseType::Tree,
    EGameItemBaseType::Standing,  EGameItemBaseType::Moving,     EGameItemBaseType::House,
    EGameItemBaseType::NPC,       EGameItemBaseType::Train,      EGameItemBaseType::Ground,
    EGameItemBaseType::Character, EGameItemBaseType::Lift,       EGameItemBaseType::Water,
    EGameItemBaseType::Net,       EGameItemBaseType::Particles,  EGameItemBaseType::Various,
    EGameItemBaseType::Weapon,
};

// Moving, NPC, Ground and Particles rebuild their entities on every items change.
constexpr bool IsDynamicBaseType(EGameItemBaseType base) {
    return base == EGameItemBaseType::Moving || base == EGameItemBaseType::NPC ||
           base == EGameItemBaseType::Ground || base == EGameItemBaseType::Particles;
}

struct GameItemRendererParams_Load {
    gfx::MeshMap& mesh_caches;
    gfx::TexturePool& texture_pool;
    std::map<std::string, std::string>& scratch_map;
    ModelPrefetch* models_ahead = nullptr;  // the model files parsed ahead; null: each parsed on the spot
};

// Built by the dispatcher for each call; the same record goes to doEdited and doUpdate.
struct GameItemRendererParams_Edited {
    SceneProxy const& height_query;
    std::vector<GameItem> const& gameitems;  // every item has the renderer's base type
    ns_scene::SceneInfo const* sceneinfo;     // null before a scene info exists
    gfx::MeshMap* mesh_caches;                // null where the caller has none (tests)
    SavedGameHolder const* saved_game;        // null where the caller has none
    EntityTree& entity_tree;
    SceneData* scenedata;  // null before a scene is installed
    SessionState& session_state;
    std::vector<pending_entity_t>& new_entities;  // inserted into the tree after the call
    // The session's draws of the shared random sequences (random_sequences.h), for what a renderer
    // places at random.
    std::uint64_t& random_cursor;
};

struct GameItemRendererParams_FlushGL {
    SceneData& scenedata;
};

// Built by the render-data job once per renderer per frame; the containers belong to the frame.
struct GameItemRendererParams_CreateRenderData {
    std::vector<std::uint32_t> const& visible;         // nearest first
    std::vector<std::uint32_t> const& occlusion_only;  // ascending
    SessionInfo const& sessioninfo;
    math::Camera const& occlusion_camera;
    boost::any& renderdata;
    material_batches_t& material_batches;
    coloured_batches_t& coloured_batches;
    occlusion_batches_t& occlusion_batches;
    named_quad_batches_t& quad_batches;
    named_quad_batches_t& beam_batches;
    layers_t& layers;
    meshid_batches_t& meshid_batches;
    std::span<Entity const> entities;  // an index from visible or occlusion_only selects one
};

class IGameItemRenderer {
public:
    virtual ~IGameItemRenderer() = default;
    IGameItemRenderer(IGameItemRenderer const&) = delete;
    IGameItemRenderer& operator=(IGameItemRenderer const&) = delete;

    // An empty render-data record of the renderer's own type; independent of the scene.
    virtual boost::any doConstructRenderData() const = 0;
    // Reads only the lists, the entities, the session info and the renderer's own data; writes only
    // into params.renderdata and the frame containers. Resets what it fills: the record is reused.
    virtual void doCreateRenderData(GameItemRendererParams_CreateRenderData& params) = 0;
    virtual void doLoadGL(GameItemRendererParams_Load&) {}
    // Rebuilds everything scene-specific from params.gameitems.
    virtual void doEdited(GameItemRendererParams_Edited& params) = 0;
    // The items-changed hook of non-dynamic renderers, whose entities stay.
    virtual void doUpdate(GameItemRendererParams_Edited&) {}
    // Main thread: uploads what doEdited left in the scene data.
    virtual void doFlushGL(GameItemRendererParams_FlushGL&) {}

    bool IsLoaded() const { return (is_loaded_ & 1) != 0; }
    void SetLoaded() { is_loaded_ = 1; }
    EGameItemBaseType BaseType() const { return basetype_; }
    bool IsDynamic() const { return is_dynamic_ != 0; }

protected:
    explicit IGameItemRenderer(EGameItemBaseType base)
        : basetype_(base), is_dynamic_(IsDynamicBaseType(base) ? 1 : 0) {}

private:
    std::uint8_t is_loaded_ = 0;
    EGameItemBaseType basetype_;
    std::uint8_t is_dynamic_;
};

using item_renderers_t = std::vector<std::unique_ptr<IGameItemRenderer>>;

// What the dispatcher hands renderers beside the session; either may be null.
struct item_renderer_resources_t {
    gfx::MeshMap* meshes = nullptr;
    SavedGameHolder const* saved_game = nullptr;
};

// The new-scene pass (main thread, worker idle): clears the entity tree (and the session's queue of
// removals, whose ids were the old entities'), groups the scene's items by base type and, in list
// order, requires each renderer to be loaded, calls doEdited with its group and inserts what it
// produced. Throws util::exception at a renderer that is not loaded (its base type's name in the
// message); the renderers before it keep their entities.
void OnNewSceneLoaded(item_renderers_t& renderers, MiscImmortalData& immortal,
                      item_renderer_resources_t const& resources = {});
// The items-changed pass (main thread, worker idle): the entities queued for removal go, every
// entity of a dynamic renderer's base type is erased; then in list order doEdited (dynamic) or
// doUpdate (the others), inserting what each produced.
void RefreshGameItemRenderers(item_renderers_t& renderers, MiscImmortalData& immortal,
                              item_renderer_resources_t const& resources = {});
// doFlushGL on every renderer in list order; nothing without scene data.
void FlushGameItemRenderers(item_renderers_t& renderers, MiscImmortalData& immortal);

}  // namespace game
