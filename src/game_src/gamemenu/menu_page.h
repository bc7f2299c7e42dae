#pragma once
// The base of every menu page: IGameMenuRenderer for a page whose state is a State and whose render
// data is a RenderData. It converts the menu handler's slots once, for all pages, so a page writes
// only typed code and never a boost::any:
//
//   class GameMenuRenderer_Splash final : public MenuPage<SplashState, dummy_t> { ... };
//
//   // page_splash.cpp, beside the page's definitions:
//   #include "game_src/gamemenu/detail/menu_page_impl.h"
//   template class game::ns_gamemenu::MenuPage<game::ns_gamemenu::SplashState, game::ns_gamemenu::dummy_t>;
//
// The members are defined in detail/menu_page_impl.h, which brings Boost's any; only a page's own
// .cpp includes it and instantiates the base for its types there, so this header stays as light as
// the interface.
//
// The state slot gets a fresh State at the GL load. A page updated or drawn before that is a
// programming error: it throws util::exception naming the page, and the frame driver reports it.

#include <string>
#include <utility>

#include "game_src/gamemenu/igamemenu_renderer.h"

namespace game::ns_gamemenu {

template <typename State, typename RenderData>
class MenuPage : public IGameMenuRenderer {
public:
    using state_type = State;
    using render_data_type = RenderData;

    // LoadGL with the State in `state`; a slot that holds none first gets a fresh one.
    void doLoadGL(IGeneralHandler_LoadParams& params, boost::any& state) final;
    // Update with the State in `state`. Throws util::exception when it holds none.
    void doUpdate(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                  boost::any& state, inputhandled_t& handled) const final;
    // CreateRenderData with the State in `state` (throws util::exception when it holds none) and
    // the RenderData in `renderdata` (a slot that holds none first gets an empty one).
    void doCreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, boost::any const& state,
                            boost::any& renderdata) const final;
    // Render with the RenderData in `renderdata`; nothing when it holds none.
    void doRender(FrameInfo const& frame, boost::any const& renderdata) const final;
    // An empty RenderData.
    boost::any doConstructRenderData() const final;

protected:
    explicit MenuPage(std::string name) : IGameMenuRenderer(std::move(name)) {}

    // Main thread, once (see IGameMenuRenderer for the order of the calls).
    virtual void LoadGL(IGeneralHandler_LoadParams&, State&) {}
    // Worker thread, every update the menu shows.
    virtual void Update(SessionInfo const&, SessionMutator&, kestel::input_state const&, State&,
                        inputhandled_t&) const {}
    // Worker thread, every frame the menu shows.
    virtual void CreateRenderData(SessionInfo const&, FrameInfoMutator&, State const&, RenderData&) const {}
    // Main thread.
    virtual void Render(FrameInfo const&, RenderData const&) const {}
};

}  // namespace game::ns_gamemenu
