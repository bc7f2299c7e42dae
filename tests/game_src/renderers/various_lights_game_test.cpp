// The whole game on Firnhorn at the village slope's lamp posts: the lamps, hanging light lines and
// scene lights are bodies of the mountain; the frame draws the lamp posts' beams, a guide beam to the
// map pin and the glowing ring around a recorded trick place, and every configuration key they read is
// in the shipped tables. A map pin far off to the side has its marker on the screen's edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/globals.h"
#include "game_src/renderers/guide_beams.h"
#include "game_src/renderers/various_light_bodies.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/misc_immortal_data.h"
#include "misc_src/live_file.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;
using V3 = math::Vec3<float>;

bool SameRgb(V3 a, V3 b) {
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
}

// Quads of the named batch (packed by the render-data job) drawn in this colour, whatever their alpha.
std::size_t QuadsOfColour(game::named_quad_batches_t const& batches, V3 rgb) {
    std::size_t n = 0;
    for (game::NamedQuadBatch const& batch : batches)
        if (batch.texture == "lights_fade_r")
            for (math::Vec4<float> const& c : batch.primary_colours)
                n += SameRgb({c.x, c.y, c.z}, rgb) ? 1 : 0;
    return n;
}

class VariousLightsGame : public ::testing::Test, public test::GameFixture {
public:
    VariousLightsGame()
        : GameFixture({.prefs_name = "various_lights_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 1280, .height = 720, .fixed_step_ns = 16'666'667}}) {}
};

TEST_F(VariousLightsGame, LampPostsGlowAndTheGuideBeamAndTrickRingShow) {
    ASSERT_TRUE(FinishLoading());
    V3 const trick{400.0f, 232.0f, 0.0f};
    V3 trick_on_snow;
    std::size_t lamp_posts = 0;
    {
        game::WorkerIdle const idle = driver().WaitForWorker();
        game::immortal_data_t& d = g().Session(idle).Data();
        ASSERT_NE(d.editor_scene_, nullptr);
        ASSERT_NE(d.scene_info_, nullptr);
        ASSERT_NE(d.current_scene_, nullptr);
        lamp_posts = static_cast<std::size_t>(std::count_if(
            d.editor_scene_->items_.begin(), d.editor_scene_->items_.end(),
            [](game::GameItem const& item) { return item.subtype_ == EGameItemSub::Standing_Lyktstolpe0; }));
        game::SceneProxy const terrain = game::MakeSceneProxy(*d.editor_scene_, d.scene_info_.get());
        trick_on_snow = terrain.GetGroundPoint({trick.x, trick.y});
        // A trick recorded on the slope, and a pin on the map down by the village.
        g().SavedGame(idle)
            ._GetSceneAchivements_Mutable(*d.current_scene_, *d.scene_info_)
            .trickid_to_feature_spots_["t0lspin3_"] = {
            {trick_on_snow.x, trick_on_snow.y, trick_on_snow.z, 1500.0f}};
        g().Session(idle).EnsureSessionState().map_pin_wpos_ = terrain.GetGroundPoint({428.0f, 250.0f});

        // Every lamp post has its beam; both hanging lines their cable pieces and lamps.
        game::EntityTree const& tree = *d.entity_tree_;
        math::Vec4<float> const beam_colour = game::LampBeamColour();
        std::size_t beams = 0, hanging_lamps = 0;
        for (std::uint32_t const id : tree.subtype_list(EGameItemSub::Various_Light_Proxy)) {
            auto const* light =
                dynamic_cast<game::ns_entitydata::Various_Light_Data const*>(tree.entity(id).data_.get());
            ASSERT_NE(light, nullptr);
            beams += light->colour == beam_colour ? 1 : 0;
            hanging_lamps += light->colour.w == 0.1f ? 1 : 0;
        }
        EXPECT_EQ(lamp_posts, 7u);
        EXPECT_EQ(beams, lamp_posts);
        EXPECT_GE(hanging_lamps, 4u);
        EXPECT_EQ(tree.subtype_list(EGameItemSub::Various_Light_Proxy).size(),
                  beams + hanging_lamps + d.scene_info_->lights_.size());
        EXPECT_GT(tree.subtype_list(EGameItemSub::Various_HangingLightLine_Proxy).size(), 2 * hanging_lamps);
    }

    float const t = now();
    history().PushEmpty(game::EEvent::MenuClosed, t);
    // At the foot of the lamp posts, facing up the village slope with the lamps on the left.
    game::GameEvent warp;
    game::MakeEventWarp(warp, V3{0.0f, 0.0f, 0.0f}, 0, t, 394.0f, 150.0f, -0.1f, 1.0f);
    history().PushEvent(std::move(warp));
    Frames(40);  // past the trick spots' 0.5 s fade-in

    driver().WaitForWorker();
    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    math::Vec4<float> const lamp = game::LampBeamColour();
    EXPECT_GE(QuadsOfColour(frame->quad_batches_, {lamp.x, lamp.y, lamp.z}), 2u) << "lamp-post beams";
    math::Vec4<float> const pin = misc::live_file::get_vec4("renderer.various.beam_mappin.color", {});
    EXPECT_EQ(QuadsOfColour(frame->beam_batches_, {pin.x, pin.y, pin.z}), 5u) << "the map pin's guide beam";
    // The ring's 72 beams and the beam from the player to the trick (the three turning beams share
    // the colour).
    EXPECT_GE(QuadsOfColour(frame->beam_batches_, game::TrickColour(trick_on_snow)), 10u) << "the trick ring";
    frame.GiveBack();

    for (std::string const& key : misc::live_file::missing_keys()) {
        EXPECT_FALSE(key.starts_with("render.lyktstolpe")) << key;
        EXPECT_FALSE(key.starts_with("renderer.various.beam_")) << key;
    }
    Frames(2);
    gl().write_png("various_lights_game_lamp_posts");

    // The pin moved far off to the right of the view: its marker stands on the screen's right edge.
    {
        game::WorkerIdle const idle = driver().WaitForWorker();
        game::immortal_data_t& d = g().Session(idle).Data();
        game::SceneProxy const terrain = game::MakeSceneProxy(*d.editor_scene_, d.scene_info_.get());
        g().Session(idle).EnsureSessionState().map_pin_wpos_ = terrain.GetGroundPoint({640.0f, 170.0f});
    }
    Frames(30);
    driver().WaitForWorker();
    ready_frame_t pinned = TakeNewestFrame();
    ASSERT_TRUE(pinned);
    // The render-data job has packed the layer's sprites into batches: (x, y, width, height).
    std::vector<math::Vec4<float>> pins;
    auto const& layer = pinned->layers_[1];
    for (gfx::SpriteBatch const* batch : {&layer.batch_red, &layer.batch_alpha, &layer.batch_rgba})
        for (gfx::SpriteGroup const& group : batch->groups)
            if (group.texture.view() == "mappin")
                for (std::uint64_t i = group.first; i < group.first + group.count; ++i)
                    pins.push_back(batch->dst_rects[i]);
    ASSERT_EQ(pins.size(), 1u) << "the map pin's marker";
    EXPECT_GT(pins[0].x, 0.95f) << "on the right edge";
    EXPECT_LE(pins[0].x + pins[0].z, 1.0f + 1e-5f) << "wholly on screen";
    EXPECT_GT(pins[0].y, 0.0f);
    EXPECT_LT(pins[0].y + pins[0].w, 1.0f);
    pinned.GiveBack();
    Frames(2);
    gl().write_png("various_lights_game_map_pin_edge");
}

}  // namespace
