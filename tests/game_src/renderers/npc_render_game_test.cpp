// The whole game drawing an animal in front of the camera: a magenta bear (the shipped three-frame
// model) placed between the camera and the rider is drawn as an instance of its model, blended
// between its key frames, casts a shadow, carries its name label, and shows on the screen in its
// colour, which nothing else on the mountain has.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/events/game_event.h"
#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/globals.h"
#include "game_src/renderers/npc_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;

class NPCGame : public ::testing::Test, public test::GameFixture {
public:
    NPCGame()
        : GameFixture({.prefs_name = "npc_render_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 640, .height = 360}}) {}

    // Pixels of a strong magenta (the bear's colour, lit): red and blue well above green.
    int MagentaPixels() {
        std::vector<unsigned char> const rgba = gl().read_pixels();
        int count = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i] > rgba[i + 1] + 60 && rgba[i + 2] > rgba[i + 1] + 60 ? 1 : 0;
        return count;
    }

    game::NPCRenderer& Renderer() {
        for (auto const& r : immortal().item_renderers_)
            if (auto* npc = dynamic_cast<game::NPCRenderer*>(r.get()))
                return *npc;
        throw std::runtime_error("no NPC renderer");
    }
};

TEST_F(NPCGame, ABearBeforeTheCameraIsDrawnAsAnInstanceOfItsModelCastsAShadowAndShows) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(game::EEvent::MenuClosed, now());
    Frames(3);

    int const before = MagentaPixels();
    game::immortal_data_t& d = immortal();  // the worker is idle from here on
    game::NPCRenderer& renderer = Renderer();
    ASSERT_TRUE(renderer.models().animated.contains(EGameItemSub::NPC_AnimatedBear0)) << "the shipped bear model";

    // Most of the way from the rider to the camera, on the line of sight.
    math::Vec3<float> const rider = d.players_[0].center_;
    auto bear = std::make_unique<game::ns_entitydata::NPCData>();
    bear->position_ = rider + (d.camera_.eye - rider) * 0.6f;
    bear->heading_ = 1.5707964f;
    bear->tint_ = {1.0f, 0.0f, 1.0f};
    bear->label_key_ = "Bear";
    std::vector<game::pending_entity_t> pending(1);
    pending[0].subtype_ = EGameItemSub::NPC_AnimatedBear0;
    pending[0].box_ = math::box_from_centre_size(bear->position_ + math::Vec3<float>{0.0f, 0.0f, 0.5f},
                                                 {1.0f, 1.0f, 1.0f});
    pending[0].data_ = std::move(bear);
    InsertEntitiesAndRun(std::move(pending));
    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    auto const* data = game::NPCRenderer::RenderDataIn(*frame, game::EGameItemBaseType::NPC);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->main_instances_.size(), 1u);
    auto const& [sub, drawn] = data->main_instances_[0];
    EXPECT_EQ(sub, EGameItemSub::NPC_AnimatedBear0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn.instance_colors_[0], (math::Vec3<float>{1.0f, 0.0f, 1.0f}));
    EXPECT_GE(drawn.frame_values_[0], 0.0f);
    EXPECT_LE(drawn.frame_values_[0], 2.0f);
    EXPECT_EQ(data->AnimatedMesh(EGameItemSub::NPC_AnimatedBear0),
              &renderer.models().animated.at(EGameItemSub::NPC_AnimatedBear0));
    ASSERT_EQ(data->occlusion_instances_.size(), 1u);
    EXPECT_EQ(data->occlusion_instances_[0].second.view_model_matrices_.size(), 1u);
    // Its name floats above it, in quotes, pale green, fading with its distance from the rider.
    std::size_t labels = 0;
    for (gfx::TextDrawItem const& text : frame->layers_[1].texts)
        if (text.colour == math::Vec3<float>{0.9f, 1.0f, 0.9f}) {
            ++labels;
            EXPECT_GT(text.alpha, 0.01f);
            EXPECT_LE(text.alpha, 0.8f);
            EXPECT_EQ(text.screen_rects.size(), 6u);  // "Bear" in quotes
        }
    EXPECT_EQ(labels, 1u);
    frame.GiveBack();

    Frames(2);
    gl().write_png("npc_render_game_bear");
    int const after = MagentaPixels();
    std::printf("magenta pixels: %d before, %d with the bear\n", before, after);
    EXPECT_GT(after, before + 50) << "see npc_render_game_bear.png in the test output";
}

}  // namespace
