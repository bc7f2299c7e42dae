#pragma once
// Small editor scenes for the scene-info builder's stages: items made in one line, on flat ground
// of a chosen height over a world large enough for every fixture.

#include <cstddef>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "math_src/vec.h"

namespace scene_build_fixture {

inline game::GameItem Item(game::EGameItemSub sub, math::Vec3<float> pos, float scale = 1.0f) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = pos;
    item.scale_ = {scale, scale, scale};
    return item;
}

// The items on flat ground at `ground` metres over (-500, -500)..(500, 500).
inline game::EditorScene Scene(std::vector<game::GameItem> const& items, float ground = 0.0f) {
    game::SceneGrids grids(16, 16);
    for (float& h : grids.heights_.cells())
        h = ground;
    return game::EditorScene(items, {-500.0f, -500.0f}, {500.0f, 500.0f}, std::move(grids), {1.0f, 1.0f});
}

}  // namespace scene_build_fixture
