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

    // The menu closed and the view settled: two frames of the mountain alone, six frames apart.
    struct baseline_t {
        std::vector<unsigned char> first, without;
    };
    baseline_t SettledFrames() {
        history().PushEmpty(game::EEvent::MenuClosed, now());
        Frames(20);
        baseline_t b{.first = gl().read_pixels(), .without = {}};
        Frames(6);
        b.without = gl().read_pixels();
        return b;
    }

    // A point 60 % of the way from the rider to the camera. The worker is idle from here on.
    math::Vec3<float> BeforeTheCamera() {
        game::immortal_data_t& d = immortal();
        math::Vec3<float> const rider = d.players_[0].center_;
        return rider + (d.camera_.eye - rider) * 0.6f;
    }

    // One entity of `sub` with `data` in a cube of `size` metres around `centre`, inserted into the
    // mountain; the frames run until a frame with it is ready.
    ready_frame_t InsertOneAndTakeFrame(EGameItemSub sub, std::unique_ptr<game::entity_data_base_t> data,
                                        math::Vec3<float> centre, float size) {
        game::pending_entity_t p;
        p.subtype_ = sub;
        p.box_ = math::box_from_centre_size(centre, {size, size, size});
        p.data_ = std::move(data);
        std::vector<game::pending_entity_t> pending;
        pending.push_back(std::move(p));
        InsertEntitiesAndRun(std::move(pending));
        return TakeNewestFrame();
    }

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
    baseline_t const before = SettledFrames();
    math::Vec3<float> const centre = BeforeTheCamera();
    auto ball = std::make_unique<game::ns_entitydata::RollerData>();
    ball->diameter_ = 1.2f;
    ball->position_ = centre - math::Vec3<float>{0.0f, 0.0f, 0.6f};
    ready_frame_t frame = InsertOneAndTakeFrame(EGameItemSub::Moving_Rolling_IceBall1, std::move(ball), centre, 1.2f);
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
    math::Vec2<float> const at = immortal().camera_.WorldToScreen(centre);
    int const still = ChangedPixelsAround(before.first, before.without, at);
    int const drawn = ChangedPixelsAround(before.without, with, at);
    std::printf("changed pixels around the ball: %d between two frames without it, %d with it\n", still, drawn);
    EXPECT_GT(drawn, 300) << "see ball_draw_game_ice_ball.png in the test output";
    EXPECT_GT(drawn, 3 * still);
}

TEST_F(BallGame, ASledgeBeforeTheCameraIsDrawnInItsOwnColour) {
    ASSERT_TRUE(FinishLoading());
    baseline_t const before = SettledFrames();
    math::Vec3<float> const centre = BeforeTheCamera();
    auto sledge = std::make_unique<game::ns_entitydata::SliderData>();
    sledge->position_ = centre;
    sledge->scale_ = 2.0f;
    sledge->colour_ = {0.8f, 0.05f, 0.05f};  // red
    ready_frame_t frame = InsertOneAndTakeFrame(EGameItemSub::Moving_Slider_Sledge0, std::move(sledge), centre, 2.0f);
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
    math::Vec2<float> const at = immortal().camera_.WorldToScreen(*drawn_at);
    int const still = ChangedPixelsAround(before.first, before.without, at);
    int const drawn = ChangedPixelsAround(before.without, with, at);
    std::printf("changed pixels around the sledge: %d between two frames without it, %d with it\n", still, drawn);
    EXPECT_GT(drawn, 200) << "see ball_draw_game_sledge.png in the test output";
    EXPECT_GT(drawn, 3 * still);
}

}  // namespace
