// The whole game drawing the Firnhorn lifts: the loaded mountain's chair lift, drag lift and power
// line become their poles, cable parts, wheels and cabins, and the frame lists the cables in view out
// of the uploaded shared cable buffer and hands the lift models to the material batches.

#include <gtest/gtest.h>

#include <vector>

#include "game_src/frame/frame_info.h"
#include "game_src/renderers/lift_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/world/lift_data.h"
#include "gl_src/gl_vbo_holder.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;

class LiftGame : public ::testing::Test, public test::GameFixture {
public:
    LiftGame()
        : GameFixture({.prefs_name = "lift_draw_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 640, .height = 360}}) {}
};

TEST_F(LiftGame, TheMountainsLiftsBecomeEntitiesAndTheFrameDrawsThem) {
    ASSERT_TRUE(FinishLoading());
    Frames(4);

    game::immortal_data_t& d = immortal();  // the worker is idle from here on
    game::EntityTree& tree = *d.entity_tree_;
    ASSERT_NE(d.scene_info_, nullptr);
    ASSERT_EQ(d.scene_info_->lifts_.size(), 2u);
    ASSERT_EQ(d.scene_info_->powerlines_.size(), 1u);
    std::vector<std::uint32_t> const lifts = tree.subtype_list(EGameItemSub::Lift_Proxy_Lift);
    ASSERT_EQ(lifts.size(), 3u);
    std::size_t poles = 0, cabins = 0;
    for (std::uint32_t id : lifts) {
        auto const& lift = dynamic_cast<game::ns_entitydata::LiftData const&>(*tree.entity(id).data_).lift;
        poles += lift.poles.size();
        cabins += lift.cabin_entity_indices.size();
    }
    EXPECT_EQ(tree.subtype_list(EGameItemSub::Lift_Proxy_Pole).size(), poles);
    EXPECT_EQ(tree.subtype_list(EGameItemSub::Lift_Proxy_Cabin).size(), cabins);
    EXPECT_GT(cabins, 40u);  // chairs every 25 m on a 1 km lift, T-bars every 10 m
    EXPECT_EQ(tree.subtype_list(EGameItemSub::Lift_Proxy_Wheel).size(), 4u);  // two lifts, two ends each

    // The frame draws the cables in view out of the uploaded buffer, and the lift models among the
    // material batches: poles, stations, wheels and cabins.
    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    auto const* data = game::LiftRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Lift);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->cable_buffer);
    EXPECT_TRUE(data->cable_buffer->uploaded());
    std::size_t ranges = 0;
    for (auto const& list : data->view_ranges)
        ranges += list.size();
    EXPECT_GT(ranges, 0u);
    std::size_t lift_instances = 0;
    for (auto const& [key, instances] : frame->material_batches_)
        if (key.material.color_ == d.season_env_.MaterialOrBase("LiftMaterial").color_)
            lift_instances += instances.size();
    EXPECT_GT(lift_instances, 10u);
    frame.GiveBack();

    Frames(2);
    gl().write_png("lift_draw_game");
}

}  // namespace
