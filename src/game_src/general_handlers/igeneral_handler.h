#pragma once
// The per-frame feature interface. The worker thread calls every handler's update in list order,
// then builds each handler's render data; the main thread loads GL data and renders. A handler owns
// one implementation record behind a pointer and shares it with nobody.

#include <cstdint>
#include <string>
#include <utility>

namespace boost {
class any;
}
namespace kestel {
struct input_state;
}

namespace game {

struct SessionInfo;
struct SessionMutator;
struct IGeneralHandler_LoadParams;
struct FrameInfoMutator;
struct FrameInfo;

// Reset to 0 before the first handler's update; the handler that consumes the frame's input sets 1.
struct inputhandled_t {
    std::uint8_t handled = 0;
};

class IGeneralHandler {
public:
    virtual ~IGeneralHandler() = default;
    IGeneralHandler(IGeneralHandler const&) = delete;
    IGeneralHandler& operator=(IGeneralHandler const&) = delete;

    // Main thread, once while loading.
    virtual void impl_load_gl(IGeneralHandler_LoadParams&) {}
    // Worker thread, every update.
    virtual void impl_update(SessionInfo const&, SessionMutator&, kestel::input_state const&, inputhandled_t&) {}
    // Worker thread, every frame, into the slot that impl_construct_renderdata made.
    virtual void impl_create_render_data(SessionInfo const&, FrameInfoMutator&, boost::any&) {}
    // Once: the handler's empty render data.
    virtual boost::any impl_construct_renderdata() const = 0;
    // Main thread.
    virtual void impl_render(FrameInfo const&) {}
    virtual bool impl_wants_render(FrameInfo const&) const { return false; }

    // The render passes find handlers by it.
    std::string const& GetName() const { return name_; }

protected:
    explicit IGeneralHandler(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

}  // namespace game
