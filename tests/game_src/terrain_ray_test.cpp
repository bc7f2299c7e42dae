#include "game_src/camera/terrain_ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_data.h"
#include "util_src/exception.h"

namespace {

using V2 = math::Vec2<float>;

// A flat 100 m square of walkable snow, one grid cell per metre: cell (i, j) sits on world (i, j).
// The terrain lives in the editor scene, the avoid grid in the scene data.
struct flat_scene {
    game::EditorScene editor;
    game::SceneData data;
    math::marray<unsigned char>& material_grid_ = editor.grids_.material_idx_;
    math::marray<float>& height_grid_ = editor.grids_.heights_;
    math::marray_bool& avoid_data_ = data.avoid_data_;
    math::Vec2<float>& world_min_ = editor.world_min_;
    math::Vec2<float>& world_max_ = editor.world_max_;

    flat_scene() {
        math::marray_size_t const size{101, 101};
        editor.world_min_ = {0, 0};
        editor.world_max_ = {100, 100};
        data.avoid_data_ = math::marray_bool(size);
        editor.grids_.material_idx_ =
            math::marray<unsigned char>(size, std::vector<unsigned char>(101 * 101, 0));
        editor.grids_.heights_ = math::marray<float>(size, std::vector<float>(101 * 101, 0.0f));
    }
    flat_scene(flat_scene const&) = delete;
};

float march(flat_scene const& scene, V2 start, float ref_height, float heading, float distance) {
    return game::MarchTerrainRay(game::MakeSceneProxy(scene.editor, nullptr), scene.data, start, ref_height,
                                 heading, distance);
}

// Walks east from (10, 50): the steps test the cells nearest x = 12.2, 14.4, 16.6, 18.8, ...
constexpr V2 start{10, 50};

TEST(MarchTerrainRay, ReturnsTheLastFreeStepBeforeTheFirstBlockedOne) {
    flat_scene scene;
    EXPECT_FLOAT_EQ(march(scene, start, 0.0f, 0.0f, 10.0f), 10.0f);

    scene.avoid_data_.set(17, 50, true);  // the third step, 6.6 m out
    EXPECT_FLOAT_EQ(march(scene, start, 0.0f, 0.0f, 10.0f), 4.4f);
    scene.avoid_data_.set(12, 50, true);  // the first step, 2.2 m out
    EXPECT_EQ(march(scene, start, 0.0f, 0.0f, 10.0f), 0.0f);
}

TEST(MarchTerrainRay, EachKindOfObstacleBlocks) {
    struct case_t {
        char const* what;
        unsigned char material;
        float height;
        float want;
    };
    case_t const cases[] = {
        {"impassable material", 200, 0.0f, 4.4f},
        {"last passable material", 199, 0.0f, 10.0f},
        {"a rise of more than 3 m", 0, 3.5f, 4.4f},
        {"a rise of exactly 3 m", 0, 3.0f, 10.0f},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        flat_scene scene;
        // A wall across the path from x = 16 to 18: steps 3 and 4 land on it.
        for (std::int32_t y = 0; y <= 100; ++y) {
            for (std::int32_t x = 16; x <= 18; ++x) {
                scene.material_grid_(x, y) = c.material;
                scene.height_grid_(x, y) = c.height;
            }
        }
        EXPECT_FLOAT_EQ(march(scene, start, 0.0f, 0.0f, 10.0f), c.want);
    }
}

TEST(MarchTerrainRay, HeightIsComparedWithTheReference) {
    flat_scene scene;
    for (float& h : scene.height_grid_.cells())
        h = 100.0f;
    EXPECT_EQ(march(scene, start, 90.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(march(scene, start, 97.5f, 0.0f, 10.0f), 10.0f);
}

TEST(MarchTerrainRay, ShortDistancesAreNotTested) {
    flat_scene scene;
    for (std::int32_t y = 0; y <= 100; ++y) {
        for (std::int32_t x = 0; x <= 100; ++x)
            scene.avoid_data_.set(x, y, true);
    }
    EXPECT_EQ(march(scene, start, 0.0f, 0.0f, 2.0f), 2.0f);
    EXPECT_EQ(march(scene, start, 0.0f, 0.0f, 2.2f), 2.2f);
    EXPECT_EQ(march(scene, start, 0.0f, 0.0f, 2.3f), 0.0f);
}

TEST(MarchTerrainRay, StepsStopBeforeTheDistance) {
    flat_scene scene;
    scene.avoid_data_.set(17, 50, true);  // 6.6 m out: beyond a 6 m look-ahead
    EXPECT_FLOAT_EQ(march(scene, start, 0.0f, 0.0f, 6.0f), 6.0f);
}

TEST(MarchTerrainRay, FollowsTheHeading) {
    flat_scene scene;
    scene.avoid_data_.set(10, 57, true);  // north of the start, the third step
    float const north = std::numbers::pi_v<float> / 2.0f;
    EXPECT_FLOAT_EQ(march(scene, start, 0.0f, north, 10.0f), 4.4f);
    EXPECT_FLOAT_EQ(march(scene, start, 0.0f, 0.0f, 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(march(scene, start, 0.0f, -north, 10.0f), 10.0f);
}

TEST(MarchTerrainRay, OutsideTheWorldTheBorderCellsCount) {
    flat_scene scene;
    scene.avoid_data_.set(100, 50, true);
    EXPECT_FLOAT_EQ(march(scene, {120, 50}, 0.0f, 0.0f, 10.0f), 0.0f);
}

TEST(MarchTerrainRay, SceneWithoutAvoidGridOrExtentStaysDefined) {
    flat_scene scene;
    scene.data.avoid_data_ = math::marray_bool();
    EXPECT_FLOAT_EQ(march(scene, start, 0.0f, 0.0f, 10.0f), 10.0f);

    // A world rectangle without extent maps every position onto an end cell instead of dividing
    // by zero into an undefined cell index.
    flat_scene flat;
    flat.world_max_ = flat.world_min_;
    flat.avoid_data_.set(100, 0, true);
    EXPECT_EQ(march(flat, {0, 0}, 0.0f, 0.0f, 10.0f), 0.0f);
}

TEST(MarchTerrainRay, AnEndlessDistanceIsAnError) {
    flat_scene const scene;
    EXPECT_THROW(march(scene, start, 0.0f, 0.0f, INFINITY), util::exception);
    EXPECT_THROW(march(scene, start, 0.0f, 0.0f, 1e30f), util::exception);
}

}  // namespace
