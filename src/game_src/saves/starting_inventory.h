#pragma once
// What every player owns from the start, granted after the saved game is imported, and the build
// numbers that have run the saved game.

#include <array>
#include <string_view>

namespace game {

class SavedGameHolder;

// The build number of this program, recorded in "loaded_build_versions".
inline constexpr int kBuildNumber = 237;

inline constexpr std::array<std::string_view, 10> kAlwaysGrantedItems = {
    "minimap", "backpack", "skis_dir", "snowboard_dir", "snowboard_twintip",
    "skis_twintip", "camera_distance", "zen", "multiplayer", "go_to_skins"};
// Granted too once one of kVeteranScenes has been loaded.
inline constexpr std::array<std::string_view, 14> kVeteranItems = {
    "skis_dir", "minimap", "backpack", "snowboard_dir", "telescope", "replay_cam", "flowometer",
    "snowboard_twintip", "skis_twintip", "snowglobe", "camera_distance", "zen", "multiplayer", "go_to_skins"};
inline constexpr std::array<std::string_view, 3> kVeteranScenes = {"elnakka", "dalarna", "rotkamm"};

// Inserts the always-granted items (an owned one is left alone), adds kBuildNumber to
// "loaded_build_versions" when it is missing, and grants the veteran items to a player who has
// loaded one of the veteran mountains.
void InsertStartingInventory(SavedGameHolder& holder);

}  // namespace game
