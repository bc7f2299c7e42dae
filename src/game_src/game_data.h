#pragma once
// Process-wide game data held by the globals: the per-scene achievement entries, the ad state, this
// device's random local identifier and device facts, the camera distance setting and the count of
// game updates. Written on the main thread at start-up and by the update job afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game {

namespace ns_ads {
struct AdState;
}

// A mountain's achievements as the session reads them. Only the count of the mountain's entries
// exists so far; the records join it with the saved game.
struct SceneAchievements {
    std::uint32_t count_ = 0;
};

struct scene_achievement_entry_t {
    std::uint64_t scene_id_ = 0;  // the scene header's hash
    SceneAchievements achievements_;
};

// The camera distance setting.
enum class ECameraDistance : std::uint8_t { Near = 0, Normal = 1, Far = 2, VeryFar = 3 };

struct game_data_t {
    std::vector<scene_achievement_entry_t> scene_achievements_;  // sorted by scene id
    std::shared_ptr<ns_ads::AdState> ad_state_;
    std::shared_ptr<ns_ads::AdState> ad_state_shared_;  // the same object, for the ad service's side
    // Upper 32 bits of a random UUID: this device among the clients of a room.
    std::uint32_t local_id_ = 0;
    bool has_bottom_inset_ = false;
    bool is_ipad_ = false;
    bool is_not_ipad_ = true;
    std::string preferred_language_;  // UTF-8, the first preferred language
    ECameraDistance camera_distance_ = ECameraDistance::Normal;
    float camera_base_distance_ = 37.0f;  // metres, scaled by the camera distance setting
    std::uint64_t update_count_ = 0;      // game updates run
    // How the player's input is read: 0 key grids until the loading sequence sets 1, real touches.
    std::uint32_t input_scheme_ = 0;
};

}  // namespace game
