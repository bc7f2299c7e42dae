#pragma once
// The backpack, menu page 11 ("inventory"): the player's equipment, items and play modes in three
// columns of rows. Pressing a row equips the skis or board, uses the item or toggles the mode, and a
// short message at the bottom of the screen says what happened ("{} equipped", "You don't have: {}",
// ...) for 4 s. Rows of items the player has not collected show in the colours for missing items but
// can still be pressed; most then only answer with the message.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_src/gamemenu/menu_button.h"
#include "game_src/gamemenu/menu_page.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

using inventory_action_fn = std::function<void(SessionInfo const&, SessionMutator&, std::u32string&)>;

struct inventory_entry_t {
    math::Rect<float> rect;
    std::u32string text;
    std::string icon;     // empty for a header
    std::string item_id;  // empty for a header
    inventory_action_fn action;
};

// The play mode the backpack switches: normal play, local multiplayer, zen.
enum class EGameMode : std::uint8_t { Normal = 0, Multiplayer = 1, Zen = 2 };

struct InventoryState {
    std::optional<math::Rect<float>> pressed_;
    std::optional<math::Rect<float>> hovered_;
    float last_press_time_ = 0.0f;
    std::vector<inventory_entry_t> entries_;
    std::vector<MenuButton> buttons_;  // one per entry, in entry order
    float message_time_ = 0.0f;
    std::u32string message_;
    std::string message_item_id_;
    EGameMode game_mode_ = EGameMode::Normal;
};

// The camera distance after the zoom row's press: Normal, Near, Far, Normal ... (any other: Normal).
std::uint8_t NextZoomSetting(std::uint8_t setting);

class GameMenuRenderer_Inventory final : public MenuPage<InventoryState, dummy_t> {
public:
    GameMenuRenderer_Inventory() : MenuPage("inventory") {}

private:
    void LoadGL(IGeneralHandler_LoadParams& params, InventoryState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                InventoryState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, InventoryState const& state,
                          dummy_t& renderdata) const override;
};

}  // namespace game::ns_gamemenu
