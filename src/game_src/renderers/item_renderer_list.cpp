#include "game_src/renderers/item_renderer_list.h"

#include <boost/any.hpp>

#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/ground_renderer.h"

namespace game {
namespace {

class PlaceholderItemRenderer final : public IGameItemRenderer {
public:
    explicit PlaceholderItemRenderer(EGameItemBaseType base) : IGameItemRenderer(base) {}
    boost::any doConstructRenderData() const override { return {}; }
    void doCreateRenderData(GameItemRendererParams_CreateRenderData&) override {}
    void doEdited(GameItemRendererParams_Edited&) override {}
};

}  // namespace

std::unique_ptr<IGameItemRenderer> MakePlaceholderItemRenderer(EGameItemBaseType base) {
    return std::make_unique<PlaceholderItemRenderer>(base);
}

item_renderers_t CreateGameItemRenderers() {
    item_renderers_t renderers;
    renderers.reserve(kItemRendererOrder.size());
    // One line per renderer, in kItemRendererOrder; a written renderer replaces its placeholder line.
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Custom));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::SlalomPole));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Tree));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Standing));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Moving));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::House));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::NPC));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Train));
    renderers.push_back(std::make_unique<GroundRenderer>());
    renderers.push_back(std::make_unique<CharacterRenderer>());
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Lift));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Water));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Net));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Particles));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Various));
    renderers.push_back(MakePlaceholderItemRenderer(EGameItemBaseType::Weapon));
    return renderers;
}

}  // namespace game
