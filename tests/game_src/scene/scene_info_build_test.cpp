// The scene-info builder as a whole: what an editor scene without items gives, start positions, event
// spots, the snowfall threshold and the bounds, and a small mountain whose stages read each other.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_src/scene/scene_info.h"
#include "scene_info_core_fixture.h"

namespace {

using game::EGameItemSub;
using game::GameItem;
using game::RestartPosition;
using game::ns_scene::SceneInfo;
using scene_info_fixture::slope_t;

constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;

TEST(SceneInfoBuild, AnEditorSceneWithoutItemsGivesEmptyListsAndTheDefaultStart) {
    slope_t const slope{.rise = 0.25f};
    SceneInfo const info(slope.scene());
    EXPECT_TRUE(info.skipasses_.empty());
    EXPECT_TRUE(info.stargroups_.empty());
    EXPECT_TRUE(info.lifts_.empty());
    EXPECT_TRUE(info.powerlines_.empty());
    EXPECT_TRUE(info.challenges_.empty());
    EXPECT_TRUE(info.event_spots_.empty());
    EXPECT_TRUE(info.retail_start_positions_.empty());
    EXPECT_TRUE(info.topdown_camera_zones_.empty());
    EXPECT_TRUE(info.inventory_spots_.empty());
    EXPECT_TRUE(info.cable_grid_.empty());
    EXPECT_EQ(info.cable_grid_count_, 0u);
    EXPECT_EQ(info.cable_grid_cell_, 1);
    // Bottom centre of the world rectangle, 2 % in, facing up the y axis.
    EXPECT_EQ(info.start_position_, (RestartPosition{{500, 20}, {0, 1}}));
    EXPECT_FALSE(info.snowfall_threshold_z_.has_value());
    // The world rectangle with the lowest and highest height of the grid.
    EXPECT_EQ(info.bounds_.min, (math::Vec3<float>{0, 0, 0}));
    EXPECT_EQ(info.bounds_.max, (math::Vec3<float>{1000, 1000, 250}));
    EXPECT_EQ(info.bounds_.centre, (math::Vec3<float>{500, 500, 125}));
    EXPECT_FLOAT_EQ(info.bounds_.radius, 0.5f * std::sqrt(1000.0f * 1000.0f * 2.0f + 250.0f * 250.0f));
}

TEST(SceneInfoBuild, AFlatGridGivesBoundsOfNoHeight) {
    SceneInfo const info(slope_t{.rise = 0.0f}.scene());
    EXPECT_EQ(info.bounds_.min.z, info.bounds_.max.z);
    EXPECT_EQ(info.bounds_.min.z, 0.0f);
}

TEST(SceneInfoBuild, StartPositionsTakeTheirRotationAsAQuarterTurnLeftOfX) {
    struct case_t {
        char const* what;
        float rot_z;
        math::Vec2<float> dir;
    };
    case_t const cases[] = {
        {"unrotated faces +y", 0.0f, {std::cos(kQuarter), std::sin(kQuarter)}},
        {"a half turn faces -y", 2.0f * kQuarter, {0, -1}},
        {"a quarter turn back faces +x", -kQuarter, {1, 0}},
        {"beyond a full turn", 5.0f * kQuarter, {-1, 0}},
    };
    slope_t const slope;
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        GameItem start = slope.at(EGameItemSub::Various_StartPosition, 300, 400);
        start.rot_z_ = c.rot_z;
        start.offset_ = {7, 7, 7};  // the offset is not added to a start position
        SceneInfo const info(slope.scene({start}));
        EXPECT_EQ(info.start_position_.pos_, (math::Vec2<float>{300, 400}));
        EXPECT_NEAR(info.start_position_.dir_.x, c.dir.x, 1e-6f);
        EXPECT_NEAR(info.start_position_.dir_.y, c.dir.y, 1e-6f);
    }
}

TEST(SceneInfoBuild, TheLastStartPositionWinsAndRetailStartsKeepTheirOrder) {
    slope_t const slope;
    game::EditorScene scene = slope.scene();
    // Pushed directly: adding through the editor scene keeps only the newest start position.
    scene.items_.push_back(slope.at(EGameItemSub::Various_StartPosition, 100, 100));
    scene.items_.push_back(slope.at(EGameItemSub::Various_StartPosition_RetailDemoMode, 10, 20));
    scene.items_.push_back(slope.at(EGameItemSub::Various_StartPosition, 200, 300));
    scene.items_.push_back(slope.at(EGameItemSub::Various_StartPosition_RetailDemoMode, 30, 40));
    scene.items_.back().rot_z_ = 2.0f * kQuarter;
    SceneInfo const info(scene);
    EXPECT_EQ(info.start_position_.pos_, (math::Vec2<float>{200, 300}));
    ASSERT_EQ(info.retail_start_positions_.size(), 2u);
    EXPECT_EQ(info.retail_start_positions_[0].pos_, (math::Vec2<float>{10, 20}));
    EXPECT_EQ(info.retail_start_positions_[1].pos_, (math::Vec2<float>{30, 40}));
    EXPECT_NEAR(info.retail_start_positions_[1].dir_.y, -1.0f, 1e-6f);
}

TEST(SceneInfoBuild, EventSpotsAndTheSnowfallThresholdComeFromTheirPlacedItems) {
    slope_t const slope;
    GameItem spot = slope.at(EGameItemSub::Various_EventSpot0, 50, 60);
    spot.offset_ = {1, 2, 3};
    spot.rot_z_ = 0.5f;
    GameItem first_threshold = slope.at(EGameItemSub::Various_SnowFallThreshold, 0, 400);
    first_threshold.offset_ = {0, 0, 5};
    GameItem const second_threshold = slope.at(EGameItemSub::Various_SnowFallThreshold, 0, 800);
    SceneInfo const info(slope.scene({spot, first_threshold, second_threshold}));
    ASSERT_EQ(info.event_spots_.size(), 1u);
    EXPECT_EQ(info.event_spots_[0], (math::Vec4<float>{51, 62, slope.height(60) + 3, 0.5f + kQuarter}));
    EXPECT_EQ(info.snowfall_threshold_z_, slope.height(400) + 5);
}

// A small mountain: a drag lift that needs three ski passes, a record course starting above the start
// position, a ski pass and a star group. Stages read what earlier ones made: the ski pass faces the
// start position, the record needs the lift's passes, the lift's bottom is seen from above.
TEST(SceneInfoBuild, LaterStagesReadWhatEarlierOnesMade) {
    slope_t const slope;
    std::vector<GameItem> items;
    items.push_back(slope.at(EGameItemSub::Various_StartPosition, 500, 100));
    for (float y : {100.0f, 160.0f, 220.0f})
        items.push_back(slope.at(EGameItemSub::Lift_Ankar0, 700, y));
    items.back().text_ = "drag";
    items.back().ints_[0] = 3;
    for (float y : {200.0f, 150.0f}) {
        items.push_back(slope.at(EGameItemSub::SlalomPole_Gate_Hiscore0, 600, y));
        items.push_back(slope.at(EGameItemSub::SlalomPole_Gate_Hiscore0, 610, y));
    }
    items.push_back(slope.at(EGameItemSub::Various_Star0, 500, 600, "Top Pass"));
    for (float y : {300.0f, 320.0f})
        items.push_back(slope.at(EGameItemSub::Various_StarGroup0, 400, y));
    SceneInfo const info(slope.scene(items));

    ASSERT_EQ(info.lifts_.size(), 1u);
    EXPECT_EQ(info.lifts_[0].name_, "Drag");
    EXPECT_EQ(info.topdown_camera_zones_,
              (std::vector<math::Vec4<float>>{{700, 100, slope.height(100), 20}}));
    ASSERT_EQ(info.challenges_.size(), 1u);
    EXPECT_EQ(info.challenges_[0].required_skipasses_, 3);
    ASSERT_EQ(info.skipasses_.size(), 1u);
    ASSERT_TRUE(info.skipasses_[0].warp_.has_value());
    EXPECT_NEAR(info.skipasses_[0].warp_->dir_.y, -1.0f, 1e-6f);  // towards the start below it
    ASSERT_EQ(info.stargroups_.size(), 1u);
    EXPECT_EQ(info.stargroups_[0].name_, "unnamed_stargroup_0");
}

}  // namespace
