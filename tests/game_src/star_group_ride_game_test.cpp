// The whole game with Firnhorn's "Fall Line Stars": a rider put down on the slope just above the
// group runs straight down through its three stars. The stars are taken in order, the group is
// completed once and then ended, and the saved game counts it among the mountain's caught groups.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/globals.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "support/game_run.h"

namespace {

using game::EEvent;

constexpr char kGroup[] = "Fall Line Stars";

class StarGroupRide : public ::testing::Test, public test::GameFixture {
public:
    StarGroupRide()
        : GameFixture({.prefs_name = "star_group_ride_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 480, .height = 270, .fixed_step_ns = 16'666'667}}) {}
};

TEST_F(StarGroupRide, ARideDownTheFallLineTakesTheStarsInOrderAndCountsTheGroup) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(EEvent::MenuClosed, now());
    Frames(3);

    game::ns_scene::SceneInfo const& info = *immortal().scene_info_;
    std::size_t group = info.stargroups_.size();
    for (std::size_t g = 0; g < info.stargroups_.size(); ++g)
        if (info.stargroups_[g].name_ == kGroup)
            group = g;
    ASSERT_LT(group, info.stargroups_.size());
    ASSERT_EQ(info.stargroups_[group].stars_.size(), 3u);

    // 7 m above the first star, moving down the 0.36 slope at 8.5 m/s; the warp is before the first
    // star, so it ends no run of the group.
    game::GameEvent warp;
    game::MakeEventWarp(warp, math::Vec3<float>{0.0f, -8.0f, -2.9f}, 0, now(), 395.0f, 1008.0f, 0.0f, -1.0f);
    history().PushEvent(std::move(warp));
    Frames(20);  // the rider a few metres above the group, its rings ahead
    gl().write_png("star_group_ride_rings");
    Frames(160);

    // Each star taken once, in order, then the group ended (a progress event without a star).
    std::vector<std::pair<int, std::uint64_t>> progress;
    for (game::GameEvent const& e : history().OfType(EEvent::StarGroupProgress)) {
        auto const& p = e.Payload<EEvent::StarGroupProgress>();
        if (p.star_taken == 1) {
            EXPECT_EQ(p.group_index, group);
        }
        progress.emplace_back(p.star_taken, p.star_index);
    }
    EXPECT_EQ(progress, (std::vector<std::pair<int, std::uint64_t>>{{1, 0}, {1, 1}, {1, 2}, {0, 0}}));
    ASSERT_EQ(history().OfType(EEvent::StarGroupCompleted).size(), 1u);
    EXPECT_EQ(history().OfType(EEvent::StarGroupCompleted).front().Payload<EEvent::StarGroupCompleted>().text,
              kGroup);

    game::WorkerIdle const idle = driver().WaitForWorker();
    game::SavedGameHolder const& saved = g().SavedGame(idle);
    auto const key = game::MakeSceneAchievementKey("firnhorn", "stargroups_catched_", kGroup);
    ASSERT_TRUE(saved.Strings().contains(key));
    EXPECT_EQ(saved.Strings().at(key), "1");
    game::SceneProgressStats const stats =
        game::ChallengeMedalStats(saved.GetSceneAchivements(*immortal().current_scene_, info), info);
    EXPECT_EQ(stats.stargroups_caught_, 1u);
    EXPECT_EQ(stats.stargroups_total_, 3u);
}

}  // namespace
