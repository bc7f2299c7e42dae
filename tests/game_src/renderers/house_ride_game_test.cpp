// The whole game with Firnhorn's village: a rider sent down the slope straight at the barn above the
// village is stopped by its wall and bounces off; it never reaches the inside of the house.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;

class HouseRide : public ::testing::Test, public test::GameFixture {
public:
    HouseRide()
        : GameFixture({.prefs_name = "house_ride_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 320, .height = 180, .fixed_step_ns = 16'666'667}}) {}
};

TEST_F(HouseRide, ARiderSentAtTheBarnIsStoppedByItsWall) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(game::EEvent::MenuClosed, now());
    Frames(3);

    game::EntityTree const& tree = *immortal().entity_tree_;  // the worker is idle between frames
    std::vector<std::uint32_t> const& barns = tree.subtype_list(EGameItemSub::House_Barnyard0);
    ASSERT_EQ(barns.size(), 1u);
    game::Entity const& barn = tree.entity(barns[0]);
    ASSERT_FALSE(barn.shapes_.empty()) << "the barn has no walls";
    math::Vec3<float> const centre = barn.box_.centre;
    float const north_face = barn.box_.max.y;
    std::printf("the barn stands at %.1f %.1f, its box reaches y %.1f\n", centre.x, centre.y, north_face);

    // 12 m north of the barn's box, heading south at 12 m/s over the flat village ground.
    game::GameEvent warp;
    game::MakeEventWarp(warp, math::Vec3<float>{0.0f, -12.0f, 0.0f}, 0, now(), centre.x, north_face + 12.0f, 0.0f,
                        -1.0f);
    history().PushEvent(std::move(warp));

    float nearest = 1e9f;
    for (int i = 0; i < 200; ++i) {
        Frame();
        math::Vec3<float> const p = game::GetPlayerCenterPosition(immortal().players_[0]);
        nearest = std::min(nearest, std::abs(p.y - centre.y));
    }
    std::printf("the rider came within %.2f m of the barn's middle line\n", nearest);

    bool hit_barn = false;
    for (game::GameEvent const& e : history().OfType(game::EEvent::Collision)) {
        auto const* payload = e.PayloadIf<game::EEvent::Collision>();
        std::int32_t sub = 0;
        if (payload != nullptr)
            std::memcpy(&sub, payload->bytes.data(), sizeof sub);
        hit_barn = hit_barn || sub == static_cast<std::int32_t>(EGameItemSub::House_Barnyard0);
    }
    EXPECT_TRUE(hit_barn) << "no collision with the barn was raised";
    EXPECT_FALSE(history().OfType(game::EEvent::Bounce).empty()) << "the rider did not bounce off";
    EXPECT_GT(nearest, 0.5f * (north_face - centre.y)) << "the rider went through the wall";
    gl().write_png("house_ride_game_barn");
}

}  // namespace
