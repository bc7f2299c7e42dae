#pragma once
// What a saved game holds once its text is read: the progress strings and the lists decoded from
// them. The import builds one from the merged copies and hands it to the holder as a whole.

#include <vector>

#include "game_src/saves/preferences_local.h"
#include "game_src/scene/scene_header.h"
#include "math_src/vec.h"

namespace game {

struct saved_game_data_t {
    preference_map_t strings;                      // the persistent truth, "key:value" per line
    std::vector<SceneHeader> loaded_headers;       // sorted by hash, no duplicates
    std::vector<math::Vec3<float>> item_positions; // sorted (x, y, z), no duplicates
    std::vector<int> build_versions;               // sorted, no duplicates
};

}  // namespace game
