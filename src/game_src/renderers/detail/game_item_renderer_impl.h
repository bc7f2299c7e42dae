#pragma once
// The members of GameItemRenderer<RenderData> (game_item_renderer.h). Only a renderer's own .cpp
// includes this, to instantiate the base for its record.

#include <cstdint>

#include "game_src/frame/any_slot.h"
#include "game_src/frame/frame_info.h"
#include "game_src/renderers/game_item_renderer.h"

namespace game {

template <typename RenderData>
boost::any GameItemRenderer<RenderData>::doConstructRenderData() const {
    return boost::any(RenderData{});
}

template <typename RenderData>
void GameItemRenderer<RenderData>::doCreateRenderData(GameItemRendererParams_CreateRenderData& params) {
    CreateRenderData(params, SlotRecord<RenderData>(params.renderdata));
}

template <typename RenderData>
RenderData const* GameItemRenderer<RenderData>::RenderDataIn(FrameInfo const& frame, EGameItemBaseType base) {
    for (item_render_data_t const& entry : frame.item_render_data_)
        if (entry.base_type == static_cast<std::uint8_t>(base))
            return SlotRecordIf<RenderData>(entry.data);
    return nullptr;
}

}  // namespace game
