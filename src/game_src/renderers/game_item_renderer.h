#pragma once
// The base of every item renderer: IGameItemRenderer for a renderer whose render-data record is a
// RenderData. It makes the frame's slot and converts it once, for all renderers, so a renderer
// writes only typed code and never a boost::any:
//
//   class GroundRenderer final : public GameItemRenderer<ns_framedata::GroundRenderData> { ... };
//
//   // ground_renderer.cpp, beside the renderer's definitions:
//   #include "game_src/renderers/detail/game_item_renderer_impl.h"
//   template class game::GameItemRenderer<game::ns_framedata::GroundRenderData>;
//
// The members are defined in detail/game_item_renderer_impl.h, which brings Boost's any; only a
// renderer's own .cpp includes it and instantiates the base for its record there, so this header
// stays as light as the interface.

#include "game_src/renderers/igame_item_renderer.h"

namespace game {

struct FrameInfo;

template <typename RenderData>
class GameItemRenderer : public IGameItemRenderer {
public:
    using render_data_type = RenderData;

    // An empty RenderData.
    boost::any doConstructRenderData() const final;
    // CreateRenderData with the RenderData in params.renderdata. A slot that holds none first gets
    // an empty one: a pooled frame info keeps the records of the renderers that used it before,
    // and a renderer of the same base type may have left one of another type.
    void doCreateRenderData(GameItemRendererParams_CreateRenderData& params) final;

    // The record the renderer of base type `base` left in a built frame; null when the frame has
    // none of this type. Main thread, for the render passes.
    static RenderData const* RenderDataIn(FrameInfo const& frame, EGameItemBaseType base);

protected:
    explicit GameItemRenderer(EGameItemBaseType base) : IGameItemRenderer(base) {}

    // Worker thread, every frame (see IGameItemRenderer::doCreateRenderData): fills `data`, the
    // record this frame info carried the last time it was built; reset what is refilled.
    virtual void CreateRenderData(GameItemRendererParams_CreateRenderData& params, RenderData& data) = 0;
};

}  // namespace game
