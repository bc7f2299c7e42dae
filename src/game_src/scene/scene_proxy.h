#pragma once
// A flat read-only view of the loaded scene: pointers to its terrain grids, scene info and items,
// the world rectangle, the cell size and the sun direction prepared for lighting. Rebuilt whenever a
// scene is installed and for every session view and frame; cheap to copy.
//
// It points into the current scene and must not outlive it (scenes are replaced only between
// frames). Its queries are const and allocate nothing: worker thread and render-data job alike.

#include <cstdint>
#include <vector>

#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {

class EditorScene;
struct GameItem;
namespace ns_scene {
struct SceneInfo;
}

struct SceneProxy {
    math::marray<unsigned char> const* material_grid_ = nullptr;
    EditorScene const* editor_scene_ = nullptr;  // its height grid is the one sampled
    ns_scene::SceneInfo const* scene_info_ = nullptr;
    std::vector<GameItem> const* items_ = nullptr;
    math::Vec3<float> sun_dir_;  // unit vector towards the sun
    // Horizontal unit vector pointing away from the sun, z = 0; (0, 0, 0) with the sun straight
    // overhead, where shadows have no horizontal direction.
    math::Vec3<float> shadow_dir_;
    math::Vec2<float> world_min_;
    math::Vec2<float> world_max_;
    math::Rect<float> skimarks_rect_;
    math::Vec2<float> outer_min_;  // the world rectangle grown by half its size on each side
    math::Vec2<float> outer_max_;
    math::Vec2<float> cell_size_;  // metres per height cell: extent / (w, h)
    std::uint8_t made_ = 0;

    math::marray<float> const& heights() const;

    // (x, y, SampleHeight at (x, y)).
    math::Vec3<float> GetGroundPoint(math::Vec2<float> pos) const;
    // A cheap normal from three nearest-cell heights (no interpolation, no material offset).
    math::Vec3<float> GetNormal(float x, float y) const;
    // True when the terrain rises above the straight line from `from` to `to` (metres). The line is
    // sampled 10 to 20 times at equal steps in metres from `from` (the last sample one step short of
    // `to`); samples on the grid's two outermost rings of cells are skipped.
    bool IsLineOccluded(math::Vec3<float> const& to, math::Vec3<float> const& from) const;
    // The average downhill direction in the ground plane around `pos`, a unit vector; (0, 1) on flat
    // ground.
    math::Vec2<float> GetSlopeDirection(math::Vec2<float> pos) const;
};

// The proxy of an editor scene and its scene info (which may be null).
SceneProxy MakeSceneProxy(EditorScene const& editor_scene, ns_scene::SceneInfo const* scene_info);

}  // namespace game
