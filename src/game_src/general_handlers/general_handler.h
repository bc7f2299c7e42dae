#pragma once
// The base of every general handler: IGeneralHandler for a handler whose render-data record is a
// RenderData. It makes the frame's slot and converts it once, for all handlers, so a handler writes
// only typed code and never a boost::any:
//
//   struct fog_handler_renderdata_t {};
//   class FogHandler final : public GeneralHandler<fog_handler_renderdata_t> { ... };
//
//   // fog_handler.cpp, beside the handler's definitions:
//   #include "game_src/general_handlers/detail/general_handler_impl.h"
//   template class game::GeneralHandler<game::fog_handler_renderdata_t>;
//
// The members are defined in detail/general_handler_impl.h, which brings Boost's any; only a
// handler's own .cpp includes it and instantiates the base for its record there (the explicit
// instantiation above), so this header stays as light as the interface.

#include <string>
#include <utility>

#include "game_src/general_handlers/igeneral_handler.h"

namespace game {

template <typename RenderData>
class GeneralHandler : public IGeneralHandler {
public:
    using render_data_type = RenderData;

    // Worker thread, every frame: CreateRenderData with the RenderData in `slot`. A slot that
    // holds none (it is empty or holds a record of another type) first gets an empty RenderData.
    void impl_create_render_data(SessionInfo const& info, FrameInfoMutator& frame, boost::any& slot) final;
    // An empty RenderData.
    boost::any impl_construct_renderdata() const final;

    // This handler's record in a built frame; null when the frame has none (it was built before
    // the handler's first render data). Main thread, for impl_render and impl_wants_render.
    RenderData const* RenderDataIn(FrameInfo const& frame) const;

protected:
    explicit GeneralHandler(std::string name) : IGeneralHandler(std::move(name)) {}

    // Worker thread, every frame: fills `data`, the record this frame info carried the last time
    // it was built (frame infos are pooled): reset what is refilled.
    virtual void CreateRenderData(SessionInfo const&, FrameInfoMutator&, RenderData&) {}
};

}  // namespace game
