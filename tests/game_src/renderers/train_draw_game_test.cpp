// The whole game with Firnhorn's railway: the rider put down above the valley facing the railway sees
// a train come by; the trains run along the valley at 30 m/s, the frame draws the rails in view, the
// train's cars as material batches and the locomotive's headlight beams.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/renderers/train_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/world/train_data.h"
#include "gfx_src/multi_obj_vbo.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::Railway;

constexpr int kFrames = 90;
constexpr float kStep = 1.0f / 60.0f;

class TrainGame : public ::testing::Test, public test::GameFixture {
public:
    TrainGame()
        : GameFixture({.prefs_name = "train_draw_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 640, .height = 360, .fixed_step_ns = 16'666'667}}) {}

    Railway const& TheRailway() {
        std::vector<std::uint32_t> const& ids = immortal().entity_tree_->subtype_list(EGameItemSub::Train_Proxy_Railway);
        EXPECT_EQ(ids.size(), 1u);
        return dynamic_cast<Railway const&>(*immortal().entity_tree_->entity(ids.at(0)).data_);
    }
};

TEST_F(TrainGame, ATrainRunsThroughTheValleyAndIsDrawnWithItsRails) {
    ASSERT_TRUE(FinishLoading());
    float const t = now();
    history().PushEmpty(game::EEvent::MenuClosed, t);
    // Above the village, 50 m north of the railway, facing it: the first train's front is near.
    game::GameEvent warp;
    game::MakeEventWarp(warp, math::Vec3<float>{0.0f, 0.0f, 0.0f}, 0, t, 190.0f, 62.0f, 0, -1);
    history().PushEvent(std::move(warp));
    Frames(3);

    float const start = TheRailway().trains.at(0).distance;
    EXPECT_EQ(TheRailway().trains.size(), 2u);
    EXPECT_GT(TheRailway().length, 700.0f);
    Frames(kFrames);
    float const run = TheRailway().trains.at(0).distance - start;
    std::printf("the first train ran %.1f m in %d frames\n", run, kFrames);
    EXPECT_NEAR(run, 30.0f * kStep * kFrames, 1.0f);

    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    auto const* data = game::TrainRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Train);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->rail_mesh);
    EXPECT_FALSE(data->rail_ranges.empty());
    // The locomotive and the wagons: 14 m long bodies among the frame's material batches.
    std::size_t train_cars = 0;
    for (auto const& [key, instances] : frame->material_batches_) {
        auto const* mesh = static_cast<gfx::SubObjVBO const*>(key.mesh);
        if (key.opaque == 1 && mesh != nullptr && std::abs(mesh->bounds.max.y - mesh->bounds.min.y - 14.0f) < 0.5f)
            train_cars += instances.size();
    }
    EXPECT_GE(train_cars, 1u);
    // The locomotive in view shines its two headlight beams ahead, warm white (1, 0.8, 0.6); the
    // cars' beams have colours of their own.
    std::size_t beams = 0;
    std::size_t locomotive_beams = 0;
    for (game::NamedQuadBatch const& batch : frame->beam_batches_) {
        if (batch.texture != "lights_fade_r")
            continue;
        beams += batch.positions.size();  // packed for drawing by now
        for (math::Vec4<float> const& c : batch.primary_colours)
            locomotive_beams += std::abs(c.y - 0.8f) < 0.01f && std::abs(c.z - 0.6f) < 0.01f ? 1 : 0;
    }
    std::printf("%zu light beams in the frame, %zu of the locomotive\n", beams, locomotive_beams);
    EXPECT_EQ(locomotive_beams, 2u);
    frame.GiveBack();
    Frames(2);
    gl().write_png("train_draw_game_valley");
}

}  // namespace
