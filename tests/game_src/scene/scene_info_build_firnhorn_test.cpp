// The demo mountain's items through the scene-info builder's stages: its lake, kickers, piste,
// forest and village come out as water, jumps, groomed paths, trees and houses.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info_build.h"
#include "mountain/mountain.h"

namespace {

namespace build = game::ns_scene::build;

struct firnhorn_t {
    mountain::model_t model;
    game::EditorScene scene;
};

firnhorn_t const& Firnhorn() {
    static firnhorn_t const built = [] {
        std::ifstream in(std::string(ZUV_CONTENT_DIR) + "/mountains/firnhorn.txt");
        std::ostringstream text;
        text << in.rdbuf();
        mountain::model_t m = mountain::Build(mountain::ParseDesc(text.str(), "firnhorn.txt"));
        game::EditorScene scene(m.items, m.world_min, m.world_max, game::SceneGrids(m.heights, m.materials),
                                {1.0f, 1.0f});
        return firnhorn_t{std::move(m), std::move(scene)};
    }();
    return built;
}

TEST(SceneInfoBuildFirnhorn, TheLakeIsOneWaterAreaOnItsShore) {
    build::ItemTables const tables(Firnhorn().scene);
    game::ns_scene::SceneInfo info;
    build::WaterTriangles const triangles = build::BuildWaterAreas(tables, info);
    ASSERT_EQ(info.water_polygons_.size(), 1u);
    EXPECT_GE(info.water_polygons_[0].size(), 20u);
    EXPECT_FALSE(triangles.empty());
    for (math::Vec3<float> const& p : info.water_polygons_[0])
        EXPECT_NEAR(math::length(math::Vec2<float>{p.x - 620.0f, p.y - 85.0f}), 54.0f, 0.01f);
}

TEST(SceneInfoBuildFirnhorn, EveryKickerIsAJumpWithItsLanding) {
    build::ItemTables const tables(Firnhorn().scene);
    game::ns_scene::SceneInfo info;
    build::BuildJumps(tables, info);
    ASSERT_EQ(info.jumps_.size(), 3u);
    for (auto const& jump : info.jumps_)
        EXPECT_EQ(jump.stops_.size(), 1u);
}

TEST(SceneInfoBuildFirnhorn, ThePisteIsGroomedFromTheTopToTheValley) {
    build::ItemTables const tables(Firnhorn().scene);
    game::ns_scene::SceneInfo info;
    build::BuildGroundPaths(tables, info);
    build::BuildCentreLinesAndOffPistePaths(tables, info);
    ASSERT_FALSE(info.groomed_paths_.empty());
    float top = 0.0f;
    float bottom = 2000.0f;
    for (auto const& path : info.groomed_paths_) {
        EXPECT_GE(path.front().z, path.back().z);
        for (math::Vec4<float> const& p : path) {
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
            // The piste's width (64 m), less where an ice patch eats into its edge.
            EXPECT_GT(p.w, 40.0f);
            EXPECT_LE(p.w, 66.0f);
        }
    }
    EXPECT_GT(top, 1250.0f);
    EXPECT_LT(bottom, 30.0f);
    EXPECT_EQ(info.groomed_centerlines_.size(), info.groomed_paths_.size());
}

TEST(SceneInfoBuildFirnhorn, TheForestAndTheVillageStand) {
    build::ItemTables const tables(Firnhorn().scene);
    game::ns_scene::SceneInfo info;
    build::BuildTrees(tables, info);
    build::BuildHousePositions(tables, info);
    EXPECT_GT(info.trees_.size(), 500u);
    EXPECT_EQ(info.house_positions_.size(), 9u);
}

// A lift's line is cleared through the forest: no tree stands within 15 m of the line between two of
// its poles, so the cable runs free and a rider can reach the bottom station from above.
TEST(SceneInfoBuildFirnhorn, TheForestLeavesTheLiftLinesClear) {
    mountain::model_t const& m = Firnhorn().model;
    ASSERT_EQ(m.play.lifts.size(), 3u);  // the chair lift, the drag lift and the power line
    std::size_t trees = 0;
    for (game::GameItem const& item : m.items) {
        if (game::GetBaseTypeOfEntityType(item.subtype_) != game::EGameItemBaseType::Tree)
            continue;
        ++trees;
        math::Vec2<float> const p{item.pos_.x, item.pos_.y};
        for (mountain::lift_desc_t const& lift : m.play.lifts)
            for (std::size_t k = 0; k + 1 < lift.poles.size(); ++k) {
                math::Vec2<float> const a = lift.poles[k], ab = lift.poles[k + 1] - a;
                float const t = std::clamp(math::dot(p - a, ab) / math::length_sq(ab), 0.0f, 1.0f);
                EXPECT_GE(math::length(p - (a + ab * t)), 15.0f) << item.pos_.x << " " << item.pos_.y << " by " << lift.name;
            }
    }
    EXPECT_GT(trees, 1000u);
}

}  // namespace
