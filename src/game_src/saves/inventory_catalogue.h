#pragma once
// The inventory items the player can own: the order in which the gift balloons on the mountains hand
// them out, and each item's display name and icon. An item id is a short lower-case text, as the
// saved game records it ("inventory_item.<id>").
//
//   std::u32string const name = game::InventoryItemDisplayName(dictionary, "skis_twintip");
//   std::string_view const icon = game::InventoryItemRecord("skis_twintip");   // "icon_skis_two_tip_r"
//
// Lookups compare whole ids: no prefix matching, no case folding. Any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ns_loc {
class Localizator;
}

namespace game {

class SavedGameHolder;

// The order in which found items are given: each pick-up gives the first one not owned yet.
inline constexpr std::array<std::string_view, 14> kInventoryCollectionOrder = {
    "skis_dir",        "minimap",    "backpack",          "snowboard_dir", "telescope",
    "replay_cam",      "flowometer", "snowboard_twintip", "skis_twintip",  "snowglobe",
    "camera_distance", "zen",        "multiplayer",       "go_to_skins"};

// The item's display name translated into the dictionary's current language; the unknown name for an
// id without a display name of its own.
std::u32string InventoryItemDisplayName(ns_loc::Localizator& dictionary, std::string_view id);
// The dictionary key of the item's display name; empty for an id without a display name of its own.
std::string_view InventoryItemDisplayKey(std::string_view id);
// "Unknown", never translated; made on the first call and kept for the life of the process.
std::u32string const& InventoryItemUnknownName();
// The item's icon in the texture pool; "icon_help_r" for an unknown id. Views static storage.
std::string_view InventoryItemRecord(std::string_view id);
// The twin-tip skis and board.
bool IsTwinTipItem(std::string_view id);

// The first item of kInventoryCollectionOrder the saved game does not hold; none once it holds all.
std::optional<std::string_view> NextInventoryItemToGive(SavedGameHolder const& saved);

}  // namespace game
