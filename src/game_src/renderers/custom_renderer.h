#pragma once
// The renderer of the Custom base type. It loads nothing, makes no entities and draws nothing: its
// frame record holds two lists of custom draw items that stay empty until something fills them.

#include <memory>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "math_src/mat4.h"

namespace game {

namespace ns_framedata {

// A mesh with its companion object, placed by a world matrix.
struct CustomDrawItem {
    std::shared_ptr<void const> mesh;
    std::shared_ptr<void const> companion;
    alignas(64) math::Mat4 world = math::mat4_identity();
};

struct CustomRenderData {
    std::vector<CustomDrawItem> first_items;
    std::vector<CustomDrawItem> second_items;
};

}  // namespace ns_framedata

class CustomRenderer final : public GameItemRenderer<ns_framedata::CustomRenderData> {
public:
    CustomRenderer() : GameItemRenderer(EGameItemBaseType::Custom) {}
    void doEdited(GameItemRendererParams_Edited&) override {}

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData&, ns_framedata::CustomRenderData&) override {}
};

}  // namespace game
