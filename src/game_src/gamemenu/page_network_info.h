#pragma once
// The network information, menu page 0 ("network_info"): a diagnostic screen for local-network play in
// two columns of monospaced text. The right column shows this device's identity (its addresses,
// refreshed at most every 10 s while the page shows, its client id, player name and the three ports)
// and says whether the multiplayer room runs; the left one lists the room's clients while it runs.
// A tap above the bottom bar cycles the text through four sizes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/gamemenu/menu_page.h"
#include "kestel_src/device_utils.h"

namespace game::ns_gamemenu {

struct NetworkInfoState {
    float refresh_time_ = 0.0f;  // session seconds of the last address refresh
    std::vector<kestel::apple_util::self_ip_t> addresses_;
    int size_step_ = 0;  // 0..3
};

// The ports the room uses.
inline constexpr int kPortBroadcast = 28020;
inline constexpr int kPortInternalRoom = 28021;
inline constexpr int kPortUnreliable = 28022;

// The right column, one line per "\n": the device's addresses, client id and player name ("no username"
// when it has none), the ports, and "Multiplayer not active" after an empty line when the room does not run.
std::string NetworkInfoRightColumn(std::vector<kestel::apple_util::self_ip_t> const& addresses,
                                   std::uint32_t uid, std::string_view username, bool room_running);
// The text height in pixels: the screen's height over (the longer column's lines + 32), at least 16,
// times 1, 1.33, 1.66 or 2 for the size step.
float NetworkInfoTextSize(float screen_height, std::size_t lines, int size_step);

class GameMenuRenderer_NetworkInfo final : public MenuPage<NetworkInfoState, dummy_t> {
public:
    GameMenuRenderer_NetworkInfo() : MenuPage("network_info") {}

private:
    void LoadGL(IGeneralHandler_LoadParams& params, NetworkInfoState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                NetworkInfoState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, NetworkInfoState const& state,
                          dummy_t& renderdata) const override;
};

}  // namespace game::ns_gamemenu
