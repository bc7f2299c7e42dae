#include "game_src/scene/scene_info.h"

namespace game::ns_scene {

SceneInfo::SceneInfo() : cable_grid_(16) {
    cable_grid_.max_load_factor(0.9f);
}

}  // namespace game::ns_scene
