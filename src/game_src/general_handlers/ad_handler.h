#pragma once
// The general handler "adhandler": takes part in every frame beside the ad service and draws
// nothing. Its update clears the ad state's start-up flag.

#include <memory>

#include "game_src/general_handlers/general_handler.h"

namespace game {

namespace ns_ads {
// Shared by the globals and the ad handler (reached through the session mutator).
struct AdState {
    bool starting = true;  // set when the state is built, cleared by every ad handler update
};
}  // namespace ns_ads

struct adhandler_renderdata_t {};

class AdHandler final : public GeneralHandler<adhandler_renderdata_t> {
public:
    AdHandler();
    ~AdHandler() override;

    // Notes whether the device maker is one whose devices are handled apart ("samsung", "huawei");
    // no maker is known on this platform, so never.
    void impl_load_gl(IGeneralHandler_LoadParams&) override;
    void impl_update(SessionInfo const&, SessionMutator& mutator, kestel::input_state const&, inputhandled_t&) override;
    void impl_render(FrameInfo const&) override {}
    bool impl_wants_render(FrameInfo const&) const override { return false; }

private:
    struct ImplAdHandler;
    std::unique_ptr<ImplAdHandler> impl_;
};

}  // namespace game
