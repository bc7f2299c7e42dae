#pragma once
// A 200 m square of ordinary snow, one height cell per metre (cell (i, j) on world (i, j)), either
// flat at height 0 or falling towards -y at a given slope (height = slope * y), with an empty avoid
// grid over the same rectangle.

#include <memory>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_proxy.h"

namespace test {

inline std::unique_ptr<game::EditorScene> MakeSlopeScene(float slope) {
    auto editor = std::make_unique<game::EditorScene>();
    math::marray_size_t const size{201, 201};
    std::vector<float> heights(201 * 201);
    for (int j = 0; j < 201; ++j)
        for (int i = 0; i < 201; ++i)
            heights[static_cast<std::size_t>(i + 201 * j)] = slope * static_cast<float>(j);
    editor->world_min_ = {0, 0};
    editor->world_max_ = {200, 200};
    editor->grids_.heights_ = math::marray<float>(size, std::move(heights));
    editor->grids_.material_idx_ = math::marray<unsigned char>(size, std::vector<unsigned char>(201 * 201, 100));
    return editor;
}

inline std::unique_ptr<game::SceneData> MakeOpenSceneData() {
    auto data = std::make_unique<game::SceneData>();
    data->avoid_data_ = math::marray_bool(math::marray_size_t{201, 201});
    return data;
}

struct slope_terrain {
    std::unique_ptr<game::EditorScene> editor;
    std::unique_ptr<game::SceneData> data = MakeOpenSceneData();
    game::SceneProxy proxy;

    explicit slope_terrain(float slope = 0.0f)
        : editor(MakeSlopeScene(slope)), proxy(game::MakeSceneProxy(*editor, nullptr)) {}
};

}  // namespace test
