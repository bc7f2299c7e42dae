#pragma once
// Small editor scenes for the scene-info builder's tests: a plain slope over a square world, with
// items placed on it.

#include <string>
#include <utility>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info_build.h"

namespace scene_info_fixture {

// World (0, 0)..(1000, 1000) on a 101 x 101 grid (10 m cells); the ground rises `rise` metres per
// metre of y, so +y is uphill. Every cell holds `material`.
struct slope_t {
    float rise = 0.5f;
    unsigned char material = 100;

    float height(float y) const { return rise * y; }

    game::EditorScene scene(std::vector<game::GameItem> const& items = {}) const {
        constexpr std::int32_t n = 101;
        std::vector<float> heights;
        for (std::int32_t j = 0; j < n; ++j) {
            for (std::int32_t i = 0; i < n; ++i)
                heights.push_back(height(10.0f * static_cast<float>(j)));
        }
        game::SceneGrids grids(math::marray<float>({n, n}, std::move(heights)),
                               math::marray<unsigned char>({n, n}, std::vector<unsigned char>(n * n, material)));
        return game::EditorScene(items, {0, 0}, {1000, 1000}, std::move(grids), {1, 0});
    }

    // An item standing on the slope at (x, y).
    game::GameItem at(game::EGameItemSub sub, float x, float y, std::string text = "") const {
        game::GameItem item;
        item.subtype_ = sub;
        item.pos_ = {x, y, height(y)};
        item.text_ = std::move(text);
        return item;
    }
};

// Runs one stage over a scene.
template <typename Stage>
game::ns_scene::SceneInfo run_stage(game::EditorScene const& scene, Stage stage,
                                    game::ns_scene::SceneInfo info = {}) {
    game::ns_scene::build::ItemTables const tables(scene);
    stage(tables, info);
    return info;
}

}  // namespace scene_info_fixture
