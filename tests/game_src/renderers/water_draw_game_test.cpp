// The whole game with Firnhorn's lake: the rider put down north of the lake, facing it, sees it
// drawn as water; its markers became one lake body whose mesh the water group uploaded and drew.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/renderers/water_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "gl_src/gl_vbo_holder.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class WaterGame : public ::testing::Test, public test::GameFixture {
public:
    WaterGame()
        : GameFixture({.prefs_name = "water_draw_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = kWidth, .height = kHeight, .fixed_step_ns = 16'666'667}}) {}
};

TEST_F(WaterGame, FirnhornsLakeIsDrawnAsWater) {
    ASSERT_TRUE(FinishLoading());
    float const t = now();
    history().PushEmpty(game::EEvent::MenuClosed, t);
    // 20 m north of the lake's shore, facing south across it.
    game::GameEvent warp;
    game::MakeEventWarp(warp, math::Vec3<float>{0.0f, 0.0f, 0.0f}, 0, t, 620.0f, 160.0f, 0.0f, -1.0f);
    history().PushEvent(std::move(warp));
    Frames(30);

    std::vector<std::uint32_t> const& lakes = immortal().entity_tree_->subtype_list(EGameItemSub::Water_Water0);
    ASSERT_EQ(lakes.size(), 1u);
    game::Entity const& lake = immortal().entity_tree_->entity(lakes[0]);
    std::printf("lake surface at %.2f m, box %.1f..%.1f x %.1f..%.1f, %zu triangles\n", lake.box_.centre.z,
                lake.box_.min.x, lake.box_.max.x, lake.box_.min.y, lake.box_.max.y, lake.shapes_.size());

    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    auto const* data = game::WaterRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Water);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->meshes.size(), 1u);
    EXPECT_TRUE(data->meshes[0]->uploaded());
    // Where the middle of the lake lands in the picture.
    math::Vec3<float> const middle{620.0f, 85.0f, lake.box_.centre.z};
    math::Mat4 const& vp = frame->camera_.view_projection;
    auto const row = [&](int r) {
        return vp.m[4 * r] * middle.x + vp.m[4 * r + 1] * middle.y + vp.m[4 * r + 2] * middle.z + vp.m[4 * r + 3];
    };
    float const w = row(3);
    ASSERT_GT(w, 0.0f) << "the lake is in front of the camera";
    int const px = static_cast<int>((row(0) / w + 1.0f) * 0.5f * kWidth);
    int const py = static_cast<int>((row(1) / w + 1.0f) * 0.5f * kHeight);  // from the bottom
    frame.GiveBack();
    Frames(2);
    std::printf("the lake's middle is drawn at (%d, %d) from the bottom left\n", px, py);
    ASSERT_TRUE(px >= 8 && px < kWidth - 8 && py >= 8 && py < kHeight - 8);

    // There the picture is water: darker than the snow around it and blue.
    std::vector<unsigned char> const pixels = gl().read_pixels();
    float r = 0.0f, b = 0.0f;
    for (int y = py - 4; y <= py + 4; ++y)
        for (int x = px - 4; x <= px + 4; ++x) {
            std::size_t const at = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
            r += pixels[at] / 81.0f;
            b += pixels[at + 2] / 81.0f;
        }
    std::printf("the lake's middle: red %.0f, blue %.0f\n", r, b);
    EXPECT_LT(r, 170.0f);
    EXPECT_GT(b, r + 15.0f);
    gl().write_png("water_draw_game_lake");
}

}  // namespace
