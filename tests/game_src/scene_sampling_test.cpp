/*
 * Checks how a world position becomes a position on a scene's grids and what is read there. The
 * world rectangle reaches from the first cell to the last, so 11 cells make 10 steps.
 */
#include "game_src/scene_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game_src/scene_data.h"
#include "util_src/exception.h"

namespace {

TEST(SceneSampling, WorldToGridMapsTheRectangleOntoTheCells) {
    struct case_t {
        float p;
        float lo;
        float hi;
        float want;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // Positions outside are held at the edge and NaN gives 0. With no width to divide by, only a
    // position above hi gives the last cell.
    case_t const cases[] = {
        {0.0f, 0.0f, 100.0f, 0.0f},     {100.0f, 0.0f, 100.0f, 10.0f}, {25.0f, 0.0f, 100.0f, 2.5f},
        {-5.0f, 0.0f, 100.0f, 0.0f},    {500.0f, 0.0f, 100.0f, 10.0f}, {nan, 0.0f, 100.0f, 0.0f},
        {3.0f, 3.0f, 3.0f, 0.0f},       {4.0f, 3.0f, 3.0f, 10.0f},     {2.0f, 3.0f, 3.0f, 0.0f},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << " in " << c.lo << ".." << c.hi);
        EXPECT_EQ(game::ns_scene::WorldToGrid(c.p, c.lo, c.hi, 11), c.want);
    }
    EXPECT_EQ(game::ns_scene::NearestCell(2.49f), 2);
    EXPECT_EQ(game::ns_scene::NearestCell(2.5f), 3);
}

TEST(SceneSampling, MaterialIsTheNearestCellAndHeightIsBilinear) {
    game::SceneData scene;
    scene.world_min_ = {0, 0};
    scene.world_max_ = {20, 10};
    // Rows run along x and cells are 10 apart: x = 5 is 0.5 and rounds up to the second cell.
    scene.material_grid_ = util::marray<unsigned char>({3, 2}, {1, 2, 3, 4, 5, 6});
    scene.height_grid_ = util::marray<float>({3, 2}, {0, 10, 20, 100, 110, 120});
    EXPECT_EQ(game::ns_scene::SampleMaterialIdx(scene, 4.9f, 2.0f), 1);
    EXPECT_EQ(game::ns_scene::SampleMaterialIdx(scene, 5.0f, 2.0f), 2);
    EXPECT_EQ(game::ns_scene::SampleMaterialIdx(scene, 19.0f, 8.0f), 6);
    // Halfway along x the rows give 5 and 105; a quarter of the way between them is 30.
    EXPECT_FLOAT_EQ(game::ns_scene::SampleHeight(scene, 5.0f, 2.5f), 30.0f);
    EXPECT_FLOAT_EQ(game::ns_scene::SampleHeight(scene, 30.0f, -4.0f), 20.0f);

    // A scene without grids has no cell to read, so both calls throw.
    game::SceneData const empty;
    EXPECT_THROW(game::ns_scene::SampleMaterialIdx(empty, 0, 0), kestel::exception);
    EXPECT_THROW(game::ns_scene::SampleHeight(empty, 0, 0), kestel::exception);
}

}  // namespace
