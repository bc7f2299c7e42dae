#pragma once
// The per-frame feature interface. The worker thread calls every handler's update in list order,
// then builds each handler's render data; the main thread loads GL data and renders. A handler owns
// one implementation record behind a pointer and shares it with nobody.
//
// Calling order:
//   1. loading (main): impl_load_gl once, then the loading step sets gl_loaded_;
//   2. game update (worker): inputhandled_t reset to 0, then every impl_update in list order, all
//      with the same inputhandled_t;
//   3. render-data job (worker): per frame info, impl_construct_renderdata once into the slot keyed
//      by Id(), then impl_create_render_data into it every frame (frame infos are pooled, so the
//      slot survives from one use of a frame info to the next);
//   4. render passes (main): handlers found by name; impl_render runs when impl_wants_render says so.
// A handler reads the session only through SessionInfo and changes it only through SessionMutator;
// it never calls another handler. An exception from a worker-side call ends that job; the frame
// driver rethrows it on the main thread.
//
// The game's handlers derive from GeneralHandler<RenderData> (general_handler.h), which makes and
// converts the render-data slot, so that a handler sees only its own record.

#include <cstdint>
#include <string>
#include <utility>

#include "util_src/object_id.h"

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
    // Process-unique: keys the handler's render-data slot in every frame info.
    std::int32_t Id() const { return id_; }
    // 0 until the loading step has run impl_load_gl; then 1. Main thread.
    std::int32_t gl_loaded_ = 0;

protected:
    // Any thread may construct a handler: the process-wide object counter is atomic.
    explicit IGeneralHandler(std::string name) : id_(util::next_object_id()), name_(std::move(name)) {}

private:
    std::int32_t id_;
    std::string name_;
};

// The first handler of the list with exactly this name, or null. Main thread (the render passes).
template <typename HandlerList>
auto* FindHandlerByName(HandlerList const& handlers, std::string const& name) {
    for (auto const& handler : handlers)
        if (handler->GetName() == name)
            return handler.get();
    return static_cast<decltype(handlers.front().get())>(nullptr);
}

}  // namespace game
