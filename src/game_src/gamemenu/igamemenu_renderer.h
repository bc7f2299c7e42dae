#pragma once
// A page of the game menu. The menu handler ("gamemenu") owns every page and drives it through the
// frame in creation order (the bottom bar first, so it sees the input before every page):
//   1. loading (main): doLoadGL once with the page's state slot, which the page fills when empty;
//   2. game update (worker): doUpdate every frame the menu shows, current page or not; a page that
//      reacts to input tests the current page itself and sets inputhandled_t when it consumes it;
//   3. render-data job (worker): doCreateRenderData into the page's render-data slot, which
//      doConstructRenderData made once;
//   4. render (main): doRender with the finished frame's render data.
// A page keeps all it changes in its state slot and everything a frame draws in its render data;
// pages that draw only through the frame's 2D layers keep a `dummy_t` and render nothing. Every page
// derives from MenuPage (menu_page.h), which hands it its own State and RenderData types.

#include <string>
#include <utility>

namespace boost {
class any;
}
namespace kestel {
struct input_state;
}

namespace game {

struct FrameInfo;
struct FrameInfoMutator;
struct IGeneralHandler_LoadParams;
struct SessionInfo;
struct SessionMutator;
struct inputhandled_t;

namespace ns_gamemenu {

// The render data of a page that draws only through the frame's 2D layers.
struct dummy_t {};

class IGameMenuRenderer {
public:
    virtual ~IGameMenuRenderer() = default;
    IGameMenuRenderer(IGameMenuRenderer const&) = delete;
    IGameMenuRenderer& operator=(IGameMenuRenderer const&) = delete;

    // Main thread, once.
    virtual void doLoadGL(IGeneralHandler_LoadParams& params, boost::any& state) = 0;
    // Worker thread.
    virtual void doUpdate(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                          boost::any& state, inputhandled_t& handled) const = 0;
    // Worker thread.
    virtual void doCreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, boost::any const& state,
                                    boost::any& renderdata) const = 0;
    // Main thread.
    virtual void doRender(FrameInfo const& frame, boost::any const& renderdata) const = 0;
    virtual boost::any doConstructRenderData() const = 0;

    std::string const name_;  // the page name ("splash", "lower_buttons", ...)
    bool loaded_ = false;     // set by the handler after doLoadGL

protected:
    explicit IGameMenuRenderer(std::string name) : name_(std::move(name)) {}
};

}  // namespace ns_gamemenu
}  // namespace game
