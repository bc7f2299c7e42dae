#pragma once
// The members of GeneralHandler<RenderData> (general_handler.h). Only a handler's own .cpp
// includes this, to instantiate the base for its record.

#include "game_src/frame/any_slot.h"
#include "game_src/frame/frame_info.h"
#include "game_src/general_handlers/general_handler.h"

namespace game {

template <typename RenderData>
void GeneralHandler<RenderData>::impl_create_render_data(SessionInfo const& info, FrameInfoMutator& frame,
                                                         boost::any& slot) {
    CreateRenderData(info, frame, SlotRecord<RenderData>(slot));
}

template <typename RenderData>
boost::any GeneralHandler<RenderData>::impl_construct_renderdata() const {
    return boost::any(RenderData{});
}

template <typename RenderData>
RenderData const* GeneralHandler<RenderData>::RenderDataIn(FrameInfo const& frame) const {
    for (handler_render_data_t const& entry : frame.handler_render_data_)
        if (entry.handler_id == Id())
            return SlotRecordIf<RenderData>(entry.data);
    return nullptr;
}

}  // namespace game
