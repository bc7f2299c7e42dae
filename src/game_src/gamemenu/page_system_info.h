#pragma once
// The system information, menu page 1 ("system_info"): a diagnostic page of two columns of plain
// text (system_info_texts.h): the saved game and the game service on the left; the build, the device
// and the controllers on the right. A tap above the bottom fifth of the screen enlarges the text in
// three steps and then returns it to its base size. While the page shows it refreshes the device's
// own addresses and the network status every 10 s of game time; both come from the local network
// interfaces only, and nothing is sent to another host.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game_src/gamemenu/menu_page.h"
#include "game_src/gamemenu/system_info_texts.h"
#include "kestel_src/device_utils.h"
#include "kestel_src/input_state.h"

namespace game::ns_gamemenu {

struct SystemInfoState {
    std::array<std::int64_t, 8> gl_limits_{};  // as read when the GL context was made; zeros without one
    kestel::input_state input_;                // the input of the last update the page was shown in
    float last_ip_refresh_ = 0.0f;             // game seconds
    std::vector<kestel::apple_util::self_ip_t> self_ips_;
    int text_scale_index_ = 0;                 // 0..3
    std::optional<std::uint64_t> current_progress_;  // the saved game's, read by the update
    float last_network_check_ = 0.0f;          // game seconds
    // Written by the check on the main thread, read by the worker.
    std::shared_ptr<std::atomic<std::int32_t>> network_status_ =
        std::make_shared<std::atomic<std::int32_t>>(kNetworkStatusUnknown);
};

class GameMenuRenderer_SystemInfo final : public MenuPage<SystemInfoState, dummy_t> {
public:
    GameMenuRenderer_SystemInfo() : MenuPage("system_info") {}

private:
    void LoadGL(IGeneralHandler_LoadParams& params, SystemInfoState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                SystemInfoState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, SystemInfoState const& state,
                          dummy_t& renderdata) const override;
};

}  // namespace game::ns_gamemenu
