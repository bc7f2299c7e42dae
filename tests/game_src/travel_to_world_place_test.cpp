// Travel to a world place: what a travel to another mountain forgets, and which place each option
// gives. The travel itself runs in the whole game (travel_game_test.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "game_src/loading/travel_to_world_place.h"
#include "game_src/scene/scene_info.h"

namespace {

using game::EEvent;

TEST(TravelToWorldPlace, AnotherMountainForgetsTheEventsOfThePlaceLeft) {
    auto const types = game::TravelClearedEvents();
    EXPECT_EQ(types.size(), 105u);
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    auto const cleared = [&](int id) {
        return std::find(types.begin(), types.end(), static_cast<EEvent>(id)) != types.end();
    };
    for (int id : {34, 35, 84, 86, 124, 127, 141})
        EXPECT_TRUE(cleared(id)) << id;
    for (int id : {7, 8, 10, 33, 85, 125, 126, 142})
        EXPECT_FALSE(cleared(id)) << id;
}

TEST(TravelToWorldPlace, ThePlaceOfEachOption) {
    game::ns_scene::SceneInfo info;
    game::ChallengeInfo challenge;
    challenge.beamlight_gates_ = {{{0, 0, 0}, {10, 0, 0}}, {{0, 20, 0}, {10, 20, 0}}};
    info.challenges_.push_back(challenge);
    info.skipasses_.push_back({.pos_ = {}, .warp_ = game::RestartPosition{{7, 8}, {1, 0}}});
    info.skipasses_.push_back({});
    game::ns_sceneinfo_types::LiftInfo lift;
    lift.smooth_curve_ = {{0, 0, 0}, {0, 100, 50}};
    info.lifts_.push_back(lift);
    info.event_spots_ = {{3, 110, 50, 0}};  // 10 m from the top station, facing +x

    using game::WorldPlacePosition;
    EXPECT_EQ(WorldPlacePosition(info, 0, std::nullopt, std::nullopt), (game::RestartPosition{{5, -10}, {0, 1}}));
    EXPECT_EQ(WorldPlacePosition(info, std::nullopt, 0, std::nullopt), (game::RestartPosition{{3, 110}, {1, 0}}));
    EXPECT_EQ(WorldPlacePosition(info, std::nullopt, std::nullopt, 0), (game::RestartPosition{{7, 8}, {1, 0}}));
    // The first option given decides, even when it gives no place.
    EXPECT_EQ(WorldPlacePosition(info, 0, 0, 0), WorldPlacePosition(info, 0, std::nullopt, std::nullopt));
    EXPECT_EQ(WorldPlacePosition(info, 1, 0, 0), std::nullopt);
    EXPECT_EQ(WorldPlacePosition(info, std::nullopt, std::nullopt, 1), std::nullopt);  // stored empty
    EXPECT_EQ(WorldPlacePosition(info, std::nullopt, std::nullopt, 2), std::nullopt);
    EXPECT_EQ(WorldPlacePosition(info, std::nullopt, 1, std::nullopt), std::nullopt);
    EXPECT_EQ(WorldPlacePosition(info, std::nullopt, std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
