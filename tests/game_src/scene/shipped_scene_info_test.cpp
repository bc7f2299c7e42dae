// The scene info every shipped mountain carries is exactly what the game's builder makes from the
// editor scene shipped next to it (its scene file's items and its grids), at each build quality.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"
#include "kestel_src/assets.h"
#include "util_src/string_util.h"

namespace {

using game::ns_scene::SceneInfo;
namespace ser = game::ns_serialization;

// Gives the lines of the name list in the assets. A list that cannot be opened is not reported
// here: nothing is copied and split_lines gets an empty text, which is why the test checks the
// result before looping.
std::vector<std::string> shipped_mountains() {
    std::ifstream in(kestel::assets::asset_path("gen_generated_scenenames.txt"));
    std::ostringstream text;
    text << in.rdbuf();
    return util::split_lines(text.str());
}

// Floats are compared exactly, without a tolerance, because both sides should come from the same
// computation. The fields are listed by hand: one added to TreeInfo goes unchecked until it is
// added here too.
bool same_tree(game::ns_sceneinfo_types::TreeInfo const& a, game::ns_sceneinfo_types::TreeInfo const& b) {
    return a.yaw_ == b.yaw_ && a.tilt_ == b.tilt_ && a.position_ == b.position_ && a.transform_ == b.transform_ &&
           a.size_ == b.size_ && a.subtype_ == b.subtype_ && a.fall_trigger_ == b.fall_trigger_ &&
           a.trigger_flag_ == b.trigger_flag_ && a.falls_towards_ == b.falls_towards_ &&
           a.tilt_angle_ == b.tilt_angle_ && a.flag_ == b.flag_;
}

// Each member on its own line of the failure, with the index of the first differing record.
template <typename List>
void expect_same_list(char const* member, List const& shipped, List const& built) {
    SCOPED_TRACE(member);
    // An ASSERT leaves only this helper, so the caller still goes on to its next member. The check
    // also keeps the loop below from indexing past the end of built.
    ASSERT_EQ(shipped.size(), built.size()) << "count";
    for (std::size_t i = 0; i < shipped.size(); ++i)
        ASSERT_TRUE(shipped[i] == built[i]) << "record " << i << " differs";
}

// Single values use EXPECT, so one run reports differences in several members. A new SceneInfo
// member needs its own line here.
void expect_same_scene_info(SceneInfo const& shipped, SceneInfo const& built) {
// The label is made from the member name itself, so it cannot differ from what is compared.
#define ZUV_SAME_LIST(m) expect_same_list(#m, shipped.m, built.m)
    ZUV_SAME_LIST(skipasses_);
    ZUV_SAME_LIST(stargroups_);
    EXPECT_EQ(shipped.start_position_, built.start_position_) << "start_position_";
    ZUV_SAME_LIST(retail_start_positions_);
    ZUV_SAME_LIST(tutorial_triggers_);
    ZUV_SAME_LIST(challenges_);
    ZUV_SAME_LIST(lifts_);
    ZUV_SAME_LIST(powerlines_);
    ZUV_SAME_LIST(avalanches_);
    EXPECT_TRUE(shipped.rolling_trigger_zones_ == built.rolling_trigger_zones_) << "rolling_trigger_zones_";
    ZUV_SAME_LIST(skimarks_many_paths_);
    ZUV_SAME_LIST(skimarks_single_paths_);
    ZUV_SAME_LIST(skimarks_few_paths_);
    ZUV_SAME_LIST(all_ground_paths_);
    ZUV_SAME_LIST(groomed_paths_);
    ZUV_SAME_LIST(hardpressed_paths_);
    ZUV_SAME_LIST(footmarks_paths_);
    ZUV_SAME_LIST(groomed_centerlines_);
    ZUV_SAME_LIST(offpiste_paths_);
    ZUV_SAME_LIST(water_polygons_);
    ZUV_SAME_LIST(shaper_paths_);
    ZUV_SAME_LIST(event_spots_);
    {
        // Trees go through same_tree instead of the list helper. These ASSERTs stand directly in
        // this function, so a differing tree also ends the comparison of the members below.
        SCOPED_TRACE("trees_");
        ASSERT_EQ(shipped.trees_.size(), built.trees_.size());
        for (std::size_t i = 0; i < shipped.trees_.size(); ++i)
            ASSERT_TRUE(same_tree(shipped.trees_[i], built.trees_[i])) << "record " << i << " differs";
    }
    ZUV_SAME_LIST(lights_);
    ZUV_SAME_LIST(topdown_camera_zones_);
    ZUV_SAME_LIST(lamp_segments_);
    EXPECT_TRUE(shipped.cable_grid_ == built.cable_grid_) << "cable_grid_";
    EXPECT_EQ(shipped.cable_grid_count_, built.cable_grid_count_) << "cable_grid_count_";
    EXPECT_EQ(shipped.cable_grid_cell_, built.cable_grid_cell_) << "cable_grid_cell_";
    ZUV_SAME_LIST(infotexts_);
    ZUV_SAME_LIST(chimneys_);
    EXPECT_EQ(shipped.snowfall_threshold_z_, built.snowfall_threshold_z_) << "snowfall_threshold_z_";
    ZUV_SAME_LIST(car_lanes_);
    // The corners, centre and radius are checked apart under the same label; the printed
    // expression tells which one differs.
    EXPECT_TRUE(math::same_corners(shipped.bounds_, built.bounds_)) << "bounds_";
    EXPECT_EQ(shipped.bounds_.centre, built.bounds_.centre) << "bounds_";
    EXPECT_EQ(shipped.bounds_.radius, built.bounds_.radius) << "bounds_";
    ZUV_SAME_LIST(house_positions_);
    ZUV_SAME_LIST(jumps_);
    ZUV_SAME_LIST(inventory_spots_);
    ZUV_SAME_LIST(halfpipes_);
#undef ZUV_SAME_LIST
}

TEST(ShippedSceneInfo, EqualsWhatTheBuilderMakesFromTheShippedEditorScene) {
    std::vector<std::string> const mountains = shipped_mountains();
    ASSERT_FALSE(mountains.empty());
    for (std::string const& name : mountains) {
        for (game::ESceneBuildQuality q : {game::ESceneBuildQuality::GQ3, game::ESceneBuildQuality::GQ1}) {
            SCOPED_TRACE(name + " at quality " + std::to_string(static_cast<int>(q)));
            ser::loaded_scene_t const s =
                ser::LoadSceneFromAssets(q, name, {.editor_scene_ = true, .scene_info_ = true});
            // Both parts are dereferenced below, so a missing one ends the whole test here. A
            // difference found inside expect_same_scene_info leaves only that helper, and the loop
            // goes on with the next quality or mountain.
            ASSERT_TRUE(s.editor_scene_ && s.scene_info_);
            expect_same_scene_info(*s.scene_info_, SceneInfo(*s.editor_scene_));
        }
    }
}

}  // namespace
