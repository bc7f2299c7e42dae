// The whole game drawing birds: a little flock set down between the camera and the rider reaches
// the frame as the moving renderer's bird instances with the bird mesh, and the birds-and-characters
// group puts them on the screen as dark shapes against the snow.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/globals.h"
#include "game_src/renderers/moving_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/world/bird_data.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;

class BirdGame : public ::testing::Test, public test::GameFixture {
public:
    BirdGame()
        : GameFixture({.prefs_name = "bird_draw_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 640, .height = 360}}) {}

    // Dark pixels (every channel low): the birds' grey-blue against the lit snow.
    int DarkPixels() {
        std::vector<unsigned char> const rgba = gl().read_pixels();
        int count = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i] < 90 && rgba[i + 1] < 90 && rgba[i + 2] < 100 ? 1 : 0;
        return count;
    }
};

TEST_F(BirdGame, AFlockBeforeTheCameraReachesTheFrameAndShowsOnTheScreen) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(game::EEvent::MenuClosed, now());
    Frames(3);
    int const before = DarkPixels();

    game::immortal_data_t& d = immortal();  // the worker is idle from here on
    math::Vec3<float> const rider = d.players_[0].center_;
    math::Vec3<float> const centre = rider + (d.camera_.eye - rider) * 0.6f;
    std::vector<game::pending_entity_t> pending;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            auto bird = std::make_unique<game::ns_entitydata::BirdGround>();
            bird->position_ = centre + math::Vec3<float>{0.4f * static_cast<float>(i), 0.4f * static_cast<float>(j),
                                                         -0.3f + 0.15f * static_cast<float>(i + j)};
            bird->direction_ = {1.0f, 0.0f, 0.0f};
            bird->on_ground_ = 1;
            game::pending_entity_t p;
            p.subtype_ = EGameItemSub::Moving_BirdGround;
            p.box_ = math::box_from_centre_size(bird->position_ + math::Vec3<float>{0.0f, 0.0f, 0.3f},
                                                {1.0f, 1.0f, 1.0f});
            p.data_ = std::move(bird);
            pending.push_back(std::move(p));
        }
    InsertEntitiesAndRun(std::move(pending));
    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    auto const* data = game::MovingRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Moving);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->bird_mesh, nullptr);
    EXPECT_GE(data->tints.size(), 9u);
    EXPECT_EQ(data->birds.size(), data->tints.size());
    EXPECT_EQ(data->wing_phase.size(), data->tints.size());
    frame.GiveBack();

    Frames(2);
    gl().write_png("bird_draw_game_flock");
    int const after = DarkPixels();
    std::printf("dark pixels: %d before, %d with the flock\n", before, after);
    EXPECT_GT(after, before + 100) << "see bird_draw_game_flock.png in the test output";
}

}  // namespace
