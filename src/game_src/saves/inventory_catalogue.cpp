/*
 * Maps item ids to a display key and an icon through one constant table, and picks the next item
 * to give from a separate order list. The name and icon lookups share one linear search and turn a
 * miss into a fallback, so callers need no check for unknown ids.
 */
#include "game_src/saves/inventory_catalogue.h"

#include <algorithm>

#include "game_src/saves/saved_game_holder.h"
#include "loc_src/localizator.h"

namespace game {
namespace {

struct inventory_item_entry_t {
    std::string_view id;
    std::string_view display_key;  // empty: the unknown name
    std::string_view icon;
};

constexpr std::array<inventory_item_entry_t, 14> kItems = {{
    {"zen", "Zen", "icon_zen_r"},
    {"minimap", "Minimap", "icon_minimap_r"},
    {"backpack", "Backpack", "icon_inventory_r"},
    {"skis_dir", "Carving skis", "icon_skis_one_tip_r"},
    {"telescope", "Telescope", "icon_telescope_r"},
    {"snowglobe", "Snowglobe", "icon_snowglobe_r"},
    {"flowometer", "Flowometer", "icon_flowometer_r"},
    {"replay_cam", "Replay camera", "icon_replay_cam_r"},
    {"multiplayer", "Multiplayer", "icon_multiplayer_r"},
    {"skis_twintip", "Twin-tip skis", "icon_skis_two_tip_r"},
    {"snowboard_dir", "Carving board", "icon_snowboard_one_tip_r"},
    {"camera_distance", "Zoom:", "icon_camera_distance_r"},
    {"snowboard_twintip", "Twin-tip board", "icon_snowboard_two_tip_r"},
    {"go_to_skins", "", "icon_skins_r"},
}};

constexpr std::string_view kUnknownIcon = "icon_help_r";

inventory_item_entry_t const* FindItem(std::string_view id) {
    auto const found = std::find_if(kItems.begin(), kItems.end(),
                                    [id](inventory_item_entry_t const& e) { return e.id == id; });
    // The pointer leads into the constant table, so it and the views read through it stay valid
    // for the whole run.
    return found == kItems.end() ? nullptr : &*found;
}

}  // namespace

std::u32string InventoryItemDisplayName(ns_loc::Localizator& dictionary, std::string_view id) {
    inventory_item_entry_t const* item = FindItem(id);
    // An unknown id and an entry without a key end alike, and the dictionary is not asked in
    // either case.
    if (item == nullptr || item->display_key.empty())
        return InventoryItemUnknownName();
    return dictionary.translate(dictionary.language_id_, item->display_key);
}

std::string_view InventoryItemDisplayKey(std::string_view id) {
    inventory_item_entry_t const* item = FindItem(id);
    return item == nullptr ? std::string_view() : item->display_key;
}

std::u32string const& InventoryItemUnknownName() {
    static std::u32string const unknown = U"Unknown";
    return unknown;
}

std::string_view InventoryItemRecord(std::string_view id) {
    inventory_item_entry_t const* item = FindItem(id);
    return item == nullptr ? kUnknownIcon : item->icon;
}

bool IsTwinTipItem(std::string_view id) {
    return id == "skis_twintip" || id == "snowboard_twintip";
}

// Ownership is tested afresh on each call, so gaps are filled first: a player holding "skis_dir"
// and "backpack" gets "minimap", the second in the order.
std::optional<std::string_view> NextInventoryItemToGive(SavedGameHolder const& saved) {
    for (std::string_view id : kInventoryCollectionOrder)
        if (!saved.HasInventoryItem(id))
            return id;
    return std::nullopt;
}

}  // namespace game
