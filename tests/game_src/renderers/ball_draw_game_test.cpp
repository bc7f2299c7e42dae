// The whole game drawing loose objects: an ice ball set down between the camera and the rider
// reaches the frame as one of the moving renderer's ice-ball records, and the material pass's ball
// group puts it on the screen; a sledge reaches the frame's coloured batches in its own colour, and
// the coloured-batch group puts it on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/globals.h"
#include "game_src/renderers/moving_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/world/slider_roller_data.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;

class BallGame : public ::testing::Test, public test::GameFixture {
public:
    BallGame()
        : GameFixture({.prefs_name = "ball_draw_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 640, .height = 360}}) {}

    // Pixels of the two frames within 30 pixels of the screen point `at` (fractions, y down) that
    // differ by more than 24 in some channel. The frames come bottom row first.
    int ChangedPixelsAround(std::vector<unsigned char> const& a, std::vector<unsigned char> const& b,
                            math::Vec2<float> at) {
        int const w = gl().width(), h = gl().height();
        int const cx = static_cast<int>(at.x * static_cast<float>(w));
        int const cy = static_cast<int>((1.0f - at.y) * static_cast<float>(h));
        int count = 0;
        for (int y = std::max(0, cy - 30); y < std::min(h, cy + 31); ++y)
            for (int x = std::max(0, cx - 30); x < std::min(w, cx + 31); ++x) {
                std::size_t const i = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x);
                if (i + 3 >= a.size() || i + 3 >= b.size())
                    continue;
                bool changed = false;
                for (std::size_t c = 0; c < 3; ++c)
                    changed = changed || std::abs(int{a[i + c]} - int{b[i + c]}) > 24;
                count += changed ? 1 : 0;
            }
        return count;
    }
};

TEST_F(BallGame, AnIceBallBeforeTheCameraReachesTheFrameAndShowsOnTheScreen) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(game::EEvent::MenuClosed, now());
    Frames(20);  // the view settles
    std::vector<unsigned char> const first = gl().read_pixels();
    Frames(6);
    std::vector<unsigned char> const without = gl().read_pixels();

    game::immortal_data_t& d = immortal();  // the worker is idle from here on
    math::Vec3<float> const rider = d.players_[0].center_;
    math::Vec3<float> const centre = rider + (d.camera_.eye - rider) * 0.6f;
    auto ball = std::make_unique<game::ns_entitydata::RollerData>();
    ball->diameter_ = 1.2f;
    ball->position_ = centre - math::Vec3<float>{0.0f, 0.0f, 0.6f};
    game::pending_entity_t p;
    p.subtype_ = EGameItemSub::Moving_Rolling_IceBall1;
    p.box_ = math::box_from_centre_size(centre, {1.2f, 1.2f, 1.2f});
    p.data_ = std::move(ball);
    std::vector<game::pending_entity_t> pending;
    pending.push_back(std::move(p));
    InsertEntitiesAndRun(std::move(pending));
    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    auto const* data = game::MovingRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Moving);
    ASSERT_NE(data, nullptr);
    // The mountain's own ice ball may be in view too: ours is the one placed where we put it.
    auto const ours = std::find_if(data->ice_balls.begin(), data->ice_balls.end(), [&](auto const& ball) {
        std::array<float, 16> const& m = ball.matrices.model.m;
        return math::length(math::Vec3<float>{m[3], m[7], m[11]} - centre) < 1.0f;
    });
    ASSERT_NE(ours, data->ice_balls.end());
    EXPECT_NE(ours->key.mesh, nullptr);
    EXPECT_TRUE(data->other_balls.empty());
    frame.GiveBack();

    Frames(2);
    gl().write_png("ball_draw_game_ice_ball");
    std::vector<unsigned char> const with = gl().read_pixels();
    math::Vec2<float> const at = d.camera_.WorldToScreen(centre);
    int const still = ChangedPixelsAround(first, without, at);
    int const drawn = ChangedPixelsAround(without, with, at);
    std::printf("changed pixels around the ball: %d between two frames without it, %d with it\n", still, drawn);
    EXPECT_GT(drawn, 300) << "see ball_draw_game_ice_ball.png in the test output";
    EXPECT_GT(drawn, 3 * still);
}

TEST_F(BallGame, ASledgeBeforeTheCameraIsDrawnInItsOwnColour) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(game::EEvent::MenuClosed, now());
    Frames(20);
    std::vector<unsigned char> const first = gl().read_pixels();
    Frames(6);
    std::vector<unsigned char> const without = gl().read_pixels();

    game::immortal_data_t& d = immortal();  // the worker is idle from here on
    math::Vec3<float> const rider = d.players_[0].center_;
    math::Vec3<float> const centre = rider + (d.camera_.eye - rider) * 0.6f;
    math::Vec3<float> const red{0.8f, 0.05f, 0.05f};
    auto sledge = std::make_unique<game::ns_entitydata::SliderData>();
    sledge->position_ = centre;
    sledge->scale_ = 2.0f;
    sledge->colour_ = red;
    game::pending_entity_t p;
    p.subtype_ = EGameItemSub::Moving_Slider_Sledge0;
    p.box_ = math::box_from_centre_size(centre, {2.0f, 2.0f, 2.0f});
    p.data_ = std::move(sledge);
    std::vector<game::pending_entity_t> pending;
    pending.push_back(std::move(p));
    InsertEntitiesAndRun(std::move(pending));
    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    // The mountain's own sledges stand by the hut: ours is the one in our colour near where we put it.
    std::optional<math::Vec3<float>> drawn_at;
    for (auto const& [range, instances] : frame->coloured_batches_) {
        EXPECT_EQ(instances.colours.size(), instances.matrices.models.size());
        for (std::size_t i = 0; i < instances.colours.size(); ++i) {
            std::array<float, 16> const& m = instances.matrices.models[i].m;  // transposed
            math::Vec3<float> const at{m[12], m[13], m[14]};
            if (instances.colours[i].x > 2.0f * instances.colours[i].y && math::length(at - centre) < 3.0f)
                drawn_at = at;
        }
    }
    frame.GiveBack();
    ASSERT_TRUE(drawn_at) << "the sledge is not among the frame's coloured instances";

    Frames(2);
    gl().write_png("ball_draw_game_sledge");
    std::vector<unsigned char> const with = gl().read_pixels();
    math::Vec2<float> const at = d.camera_.WorldToScreen(*drawn_at);
    int const still = ChangedPixelsAround(first, without, at);
    int const drawn = ChangedPixelsAround(without, with, at);
    std::printf("changed pixels around the sledge: %d between two frames without it, %d with it\n", still, drawn);
    EXPECT_GT(drawn, 200) << "see ball_draw_game_sledge.png in the test output";
    EXPECT_GT(drawn, 3 * still);
}

}  // namespace
