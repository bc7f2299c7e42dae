// The whole game drawing an avalanche: a running avalanche set down between the camera and the rider
// reaches the frame as the particle renderer's copy, and the avalanche group puts its clouds and
// their shadows on the screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/globals.h"
#include "game_src/renderers/particle_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/world/snow_slide_data.h"
#include "math_src/bounds.h"
#include "support/game_run.h"

namespace {

using game::ns_entitydata::AvalancheData;
using V3 = math::Vec3<float>;

class AvalancheGame : public ::testing::Test, public test::GameFixture {
public:
    AvalancheGame()
        : GameFixture({.prefs_name = "avalanche_draw_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 640, .height = 360}}) {}

    // Pixels that differ from `reference` by more than 24 in some channel.
    int Changed(std::vector<unsigned char> const& reference) {
        std::vector<unsigned char> const rgba = gl().read_pixels();
        int count = 0;
        for (std::size_t i = 0; i + 3 < rgba.size() && i + 3 < reference.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(int(rgba[i + c]) - int(reference[i + c])) > 24) {
                    ++count;
                    break;
                }
        return count;
    }
    // Pixels bright in every channel: lit snow, or a lit cloud.
    int Bright() {
        std::vector<unsigned char> const rgba = gl().read_pixels();
        int count = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i] > 150 && rgba[i + 1] > 150 && rgba[i + 2] > 150 ? 1 : 0;
        return count;
    }
};

TEST_F(AvalancheGame, ARunningAvalancheBeforeTheCameraShowsItsCloudsOnTheScreen) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(game::EEvent::MenuClosed, now());
    Frames(3);
    std::vector<unsigned char> const before = gl().read_pixels();
    Frames(1);
    int const still = Changed(before);  // what changes between two frames without the avalanche
    ASSERT_GT(Bright(), 640 * 360 / 10) << "the frame shows no lit snow";

    // Five points across the view between the camera and the rider, just stopped after a run, each
    // with a trail behind it: slow enough to push nothing, and drawn for two more seconds.
    game::immortal_data_t& d = immortal();  // the worker is idle from here on
    float const t = now();
    V3 const rider = d.players_[0].center_;
    V3 const centre = rider + (d.camera_.eye - rider) * 0.5f;
    V3 const view = (rider - d.camera_.eye) / math::length(rider - d.camera_.eye);
    V3 const side = math::cross(view, {0.0f, 0.0f, 1.0f});
    V3 const across = side / math::length(side);
    auto a = std::make_unique<AvalancheData>();
    for (int i = -2; i <= 2; ++i) {
        V3 const p = centre + across * (2.0f * static_cast<float>(i)) - V3{0.0f, 0.0f, 1.0f};
        a->sources.push_back(p);
        a->front.push_back(p);
        a->velocities.push_back({.direction = view, .speed = 1.0f});
        a->started.push_back(t - 3.0f);
        a->stopped.push_back(t);
        a->trails.push_back({{.time = t - 1.0f, .position = p - view * 4.0f},
                             {.time = t - 0.5f, .position = p - view * 2.0f}});
    }
    a->state = AvalancheData::kRunning;
    std::vector<game::pending_entity_t> pending;
    pending.push_back({.subtype_ = game::EGameItemSub::Particles_AvalancheProxy0,
                       .box_ = math::make_bounds_sphere(a->front),
                       .data_ = std::move(a)});
    InsertEntitiesAndRun(std::move(pending));
    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    auto const* data = game::ParticleRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Particles);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->avalanches.size(), 1u);
    EXPECT_EQ(data->avalanches[0].positions.size(), 5u);
    frame.GiveBack();

    Frames(2);
    gl().write_png("avalanche_draw_game_clouds");
    int const changed = Changed(before);
    std::printf("changed pixels: %d between frames without it, %d with the avalanche\n", still, changed);
    EXPECT_GT(changed, still + 2000) << "see avalanche_draw_game_clouds.png in the test output";
    EXPECT_GT(Bright(), 640 * 360 / 10) << "the frame lost its light";
}

}  // namespace
