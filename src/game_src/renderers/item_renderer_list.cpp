/*
 * Creates the item renderers in dispatch order, loads them one at a time and lists the model files
 * that can be parsed ahead. The list owns the renderers through unique pointers; beside it, one
 * atomic pointer names the current house renderer, so code without access to the list can reach
 * its models. Creation publishes that pointer, and withdrawal clears it before the object goes.
 * Creation has to come first, then loading, because a renderer is published while it is still
 * unloaded.
 */
#include "game_src/renderers/item_renderer_list.h"

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/custom_renderer.h"
#include "game_src/renderers/ground_renderer.h"
#include "game_src/renderers/house_renderer.h"
#include "game_src/renderers/lift_renderer.h"
#include "game_src/renderers/moving_renderer.h"
#include "game_src/renderers/net_renderer.h"
#include "game_src/renderers/npc_renderer.h"
#include "game_src/renderers/particle_renderer.h"
#include "game_src/renderers/slalom_pole_renderer.h"
#include "game_src/renderers/standing_renderer.h"
#include "game_src/renderers/train_renderer.h"
#include "game_src/renderers/tree_renderer.h"
#include "game_src/renderers/various_renderer.h"
#include "game_src/renderers/water_renderer.h"
#include "game_src/renderers/weapon_renderer.h"
#include "game_src/scene/game_item.h"

namespace game {

// The render data of the renderers not written yet: nothing.
struct placeholder_renderdata_t {};

// These explicit instantiations emit the base template's members here, where its implementation
// header is included.
template class GameItemRenderer<placeholder_renderdata_t>;
template class GameItemRenderer<ns_framedata::CustomRenderData>;

namespace {

// Written on the main thread when the renderers are made and destroyed; read by loading threads.
std::atomic<IGameItemRenderer*> g_house_renderer{nullptr};

class PlaceholderItemRenderer final : public GameItemRenderer<placeholder_renderdata_t> {
public:
    explicit PlaceholderItemRenderer(EGameItemBaseType base) : GameItemRenderer(base) {}
    // Harmless for other base types, since withdrawing does nothing unless this very object is the
    // published one.
    ~PlaceholderItemRenderer() override { WithdrawHouseRenderer(this); }
    void doEdited(GameItemRendererParams_Edited&) override {}

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData&, placeholder_renderdata_t&) override {}
};

}  // namespace

IGameItemRenderer* PublishedHouseRenderer() {
    // The acquire pairs with the release store at creation, so a reader that sees the pointer also
    // sees the constructed renderer.
    return g_house_renderer.load(std::memory_order_acquire);
}

void WithdrawHouseRenderer(IGameItemRenderer* renderer) {
    IGameItemRenderer* expected = renderer;
    // Compare and clear in one atomic step: if a newer list has already published its own
    // renderer, the end of the older one must not wipe it. The exchange overwrites its first
    // argument on failure, hence the local copy.
    g_house_renderer.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

std::unique_ptr<IGameItemRenderer> MakePlaceholderItemRenderer(EGameItemBaseType base) {
    return std::make_unique<PlaceholderItemRenderer>(base);
}

void LoadGameItemRenderer(IGameItemRenderer& renderer, gfx::MeshMap& meshes, gfx::TexturePool& textures,
                          ModelPrefetch* ahead) {
    // A second call for the same renderer skips the load and just sets the flag again.
    if (!renderer.IsLoaded()) {
        std::map<std::string, std::string> scratch;
        GameItemRendererParams_Load params{
            .mesh_caches = meshes, .texture_pool = textures, .scratch_map = scratch, .models_ahead = ahead};
        renderer.doLoadGL(params);
    }
    // Comes after the load, so an exception from doLoadGL leaves the flag unset and a later call
    // tries again.
    renderer.SetLoaded();
}

std::vector<model_file_t> ItemRendererModelFiles() {
    std::vector<model_file_t> files;
    // Follows the dispatch order. The custom, ground, water and particle renderers contribute no
    // files here.
    for (auto const& renderer_files :
         {SlalomPoleRenderer::ModelFiles(), TreeRenderer::ModelFiles(), StandingRenderer::ModelFiles(),
          MovingRenderer::ModelFiles(), HouseRenderer::ModelFiles(), NPCRenderer::ModelFiles(),
          TrainRenderer::ModelFiles(), CharacterRenderer::ModelFiles(), LiftRenderer::ModelFiles(),
          NetRenderer::ModelFiles(), VariousRenderer::ModelFiles(), WeaponRenderer::ModelFiles()})
        files.insert(files.end(), renderer_files.begin(), renderer_files.end());
    return files;
}

item_renderers_t CreateGameItemRenderers() {
    item_renderers_t renderers;
    renderers.reserve(kItemRendererOrder.size());
    // One line per renderer, in kItemRendererOrder; a written renderer replaces its placeholder line.
    renderers.push_back(std::make_unique<CustomRenderer>());
    renderers.push_back(std::make_unique<SlalomPoleRenderer>());
    renderers.push_back(std::make_unique<TreeRenderer>());
    renderers.push_back(std::make_unique<StandingRenderer>());
    renderers.push_back(std::make_unique<MovingRenderer>());
    renderers.push_back(std::make_unique<HouseRenderer>());
    renderers.push_back(std::make_unique<NPCRenderer>());
    renderers.push_back(std::make_unique<TrainRenderer>());
    renderers.push_back(std::make_unique<GroundRenderer>());
    renderers.push_back(std::make_unique<CharacterRenderer>());
    renderers.push_back(std::make_unique<LiftRenderer>());
    renderers.push_back(std::make_unique<WaterRenderer>());
    renderers.push_back(std::make_unique<NetRenderer>());
    renderers.push_back(std::make_unique<ParticleRenderer>());
    renderers.push_back(std::make_unique<VariousRenderer>());
    renderers.push_back(std::make_unique<WeaponRenderer>());
    // The published address stays good when the list is returned or moved, because the vector
    // holds pointers and the renderers themselves stay put.
    for (auto const& renderer : renderers)
        if (renderer->BaseType() == EGameItemBaseType::House)
            g_house_renderer.store(renderer.get(), std::memory_order_release);
    return renderers;
}

}  // namespace game
