#pragma once
// The editor scene: a mountain as it was authored. Terrain grids over a world rectangle, the placed
// items in the order they were added, the sun direction and the rectangle the ski marks cover.
//
//   game::EditorScene scene(std::move(items), {0, 0}, {1024, 1024}, std::move(grids), {1, 0.5f});
//   scene.AddGameItem(sign);   // text cleaned, start position kept unique
//
// Built aside (by a scene loader or from parts) and handed over whole; read by the game update on
// the worker thread and by the render-data job. Nothing here locks.

#include <cstdint>
#include <span>
#include <vector>

#include "game_src/scene/game_item.h"
#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {

// The terrain of an editor scene. Both grids cover the world rectangle: cell 0 lies on its lower
// corner, cell n - 1 on its upper corner of each axis. The material grid may have another size.
struct SceneGrids {
    math::marray<float> heights_;               // metres
    math::marray<unsigned char> material_idx_;  // ground material per cell

    SceneGrids() = default;
    // Heights 0 and materials 100 (ordinary snow), both of size (columns, rows).
    SceneGrids(std::int32_t columns, std::int32_t rows);
    SceneGrids(math::marray<float> heights, math::marray<unsigned char> material_idx)
        : heights_(std::move(heights)), material_idx_(std::move(material_idx)) {}
};

class EditorScene {
public:
    // 256 x 256 grids, world (0, 0)..(10, 10), no items, sun (1, 1), ski-mark rectangle
    // (0.5, 0.5)..(9.5, 9.5).
    EditorScene();
    // Adds `items` one by one through AddGameItem, so loaded items pass the same clean-up.
    EditorScene(std::vector<GameItem> const& items, math::Vec2<float> world_min, math::Vec2<float> world_max,
                SceneGrids&& grids, math::Vec2<float> sun_polar);

    // Adds a copy: text trimmed of blanks and stripped of tabs and line breaks; a new
    // Various_StartPosition replaces any earlier one; a Various_SkiMarksBounds recomputes the
    // ski-mark rectangle.
    void AddGameItem(GameItem const& item);
    void swap(EditorScene& other) noexcept;

    SceneGrids grids_{256, 256};
    math::Vec2<float> world_min_{0.0f, 0.0f};
    math::Vec2<float> world_max_{10.0f, 10.0f};
    std::vector<GameItem> items_;
    // Sun direction as (length, angle in radians) of its horizontal part; users take (length cos,
    // length sin, 1) normalised as the direction towards the sun.
    math::Vec2<float> sun_polar_{1.0f, 1.0f};
    // The world rectangle the ski-mark grid covers (metres).
    math::Rect<float> skimarks_bounds_;
};

// The rectangle spanned by the placed positions of the Various_SkiMarksBounds items when at least
// two span at least 1 m on both axes; otherwise 90 % of the world rectangle, centred.
math::Rect<float> ComputeSkiMarksBounds(std::span<GameItem const> items, math::Vec2<float> world_min,
                                        math::Vec2<float> world_max);

}  // namespace game
