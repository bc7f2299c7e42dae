// The builder stages for markers gameplay reacts to: info texts and their stable ids, tutorial
// triggers, jumps with their stops, half-pipes, avalanches with their triggers and the trigger
// zones of rolling objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game_src/scene/scene_info_build.h"
#include "game_src/scene/scene_info_build_lookup.h"
#include "scene_info_build_fixture.h"
#include "util_src/exception.h"

namespace {

using game::EGameItemSub;
using game::GameItem;
using game::ns_scene::SceneInfo;
using math::Vec2;
using math::Vec3;
using math::Vec4;
using scene_build_fixture::Item;
using scene_build_fixture::Scene;
namespace build = game::ns_scene::build;

// The hash feeds ids that saves refer to, so a changed value would orphan what players have
// stored. The texts have lengths 0, 1, 3, 4, 7, 8, 10, 11, 16, 17 and 20, since CityHash64 mixes
// its input differently for up to 3, 4 to 7, 8 to 16 and 17 to 32 bytes.
TEST(SceneInfoBuildInfoTexts, TextHashMatchesTheIdsOfExistingSaves) {
    // Values of the 64-bit standard string hash the ids were first made with (CityHash64).
    struct case_t {
        std::string text;
        std::uint64_t hash;
    };
    std::vector<case_t> const cases{
        {"", 11160318154034397263ull},
        {"a", 2603192927274642682ull},
        {"abc", 4220206313085259313ull},
        {"abcd", 8979402121050354847ull},
        {"lift_2_", 17182025543602065714ull},
        {"12345678", 9934520233202095969ull},
        {"topstation", 9674427900279537047ull},
        {"hello_world", 664705101591027235ull},
        {"0123456789abcdef", 692747204941329175ull},
        {"0123456789abcdefg", 792568009951096890ull},
        {"watch_out_for_the_cl", 10448797137916600641ull},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(build::detail::ShortTextHash(c.text), c.hash) << c.text;
}

// The order of the steps shows in the results. In the first text the double space is joined to one
// underscore before the cut to 20 characters; cutting first would end the word in "the_c" instead
// of "the_cl". The second loses its outer blanks and the "_linebreak_" mark together with both
// underscores.
TEST(SceneInfoBuildInfoTexts, BaseWordsKeepLettersDigitsAndSingleUnderscores) {
    std::vector<std::pair<std::string, std::string>> const cases{
        {"Watch out for the  cliff!", "watch_out_for_the_cl"},
        {"  Top_linebreak_Station \t", "topstation"},
        {"a - b", "a__b"},  // the dash goes after the runs of "_" were joined
        {"Lift 2 (old)", "lift_2_old"},
        {"", ""},
    };
    for (auto const& [text, word] : cases)
        EXPECT_EQ(build::detail::InfoTextBaseWord(text), word) << text;
}

// Two items with the same text would get the same id, so a running number is added at the end. The
// items are given with the everywhere text first, to show that the output order and the numbering
// follow the kind of text and not the item order.
TEST(SceneInfoBuildInfoTexts, EqualTextsGetNumberedIdsAndSmallCirclesGrowToTenMetres) {
    GameItem everywhere = Item(EGameItemSub::Various_InfoTextEverywhere0, {5, 5, 5}, 25.0f);
    everywhere.text_ = "Watch out for the  cliff!";
    GameItem near = Item(EGameItemSub::Various_InfoText0, {1, 2, 3}, 4.0f);
    near.text_ = "Watch out for the  cliff!";
    near.offset_ = {0, 0, 1};
    near.ints_ = {7, 8, 9, 10, 11, 12};
    game::EditorScene const scene = Scene({everywhere, near});
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildInfoTexts(tables, info);

    ASSERT_EQ(info.infotexts_.size(), 2u);
    // Texts shown near a place come first, then those shown everywhere.
    auto const& first = info.infotexts_[0];
    // Base word and number are equal for both texts; only the ending tells them apart. The near
    // text takes v1 because it is handled first, so changing the order of the two kinds would swap
    // the ids.
    EXPECT_EQ(first.id_, "watch_out_for_the_cl439_v1");
    EXPECT_EQ(first.text_, "Watch out for the  cliff!");
    // The offset is applied here, giving z = 3 + 1 = 4, and the radius of 4 is raised to the
    // minimum of 10.
    EXPECT_EQ(first.sphere_, (Vec4<float>{1, 2, 4, 10}));
    // Only the first three of the item's six integers are taken; 10, 11 and 12 are ignored.
    EXPECT_EQ((std::vector{first.i0_, first.i1_, first.i2_}), (std::vector{7, 8, 9}));
    EXPECT_EQ(first.everywhere_, 0);
    auto const& second = info.infotexts_[1];
    EXPECT_EQ(second.id_, "watch_out_for_the_cl439_v2");
    // A radius already above ten metres is kept as it is.
    EXPECT_EQ(second.sphere_.w, 25.0f);
    EXPECT_EQ(second.everywhere_, 1);
}

// Unlike info texts, triggers ignore the item's offset: the centre stays at (10, 20, 30) and does
// not become (11, 21, 31). They also read other integers, at indices 3 and 4, so the two stages
// cannot share one way of reading an item.
TEST(SceneInfoBuildTutorialTriggers, TakeTheUnshiftedPositionAndTheFourthAndFifthInts) {
    GameItem trigger = Item(EGameItemSub::Various_TutorialTrigger, {10, 20, 30}, 3.0f);
    trigger.offset_ = {1, 1, 1};
    trigger.ints_ = {1, 2, 3, 4, 5, 6};
    trigger.text_ = "carve";
    game::EditorScene const scene = Scene({trigger});
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildTutorialTriggers(tables, info);
    ASSERT_EQ(info.tutorial_triggers_.size(), 1u);
    EXPECT_EQ(info.tutorial_triggers_[0],
              (game::ns_sceneinfo_types::TutorialTriggerInfo{{10, 20, 30, 3}, 4, 5, "carve"}));
}

TEST(SceneInfoBuildJumps, StopsJoinTheNearestStartWithinFiftyMetres) {
    struct case_t {
        std::string name;
        Vec3<float> stop;
        std::size_t stops_of_first;  // jumps_ holds the first start only when it has stops
    };
    // The limit is exclusive, so a stop at exactly 50 m is not joined. The last case is sqrt(40² +
    // 28.3²), or about 49 m, away.
    std::vector<case_t> const cases{
        {"49 m", {49, 0, 0}, 1},
        {"50 m", {50, 0, 0}, 0},
        {"49 m in 3D", {0, 40, 28.3f}, 1},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        GameItem stop = Item(EGameItemSub::Various_JumpStop, c.stop, 2.0f);
        // If the offset were applied, the stop in the first case would sit at x = 149, out of
        // reach of the start.
        stop.offset_ = {100, 0, 0};  // markers of jumps ignore their offset
        game::EditorScene const scene = Scene({
            Item(EGameItemSub::Various_JumpStart, {0, 0, 0}, 3.0f),
            Item(EGameItemSub::Various_JumpStart, {0, -200, 0}, 3.0f),  // never reached: removed
            stop,
        });
        build::ItemTables const tables(scene);
        SceneInfo info;
        build::BuildJumps(tables, info);
        // A start without stops is removed, so the number of jumps equals the expected number of
        // stops: one when the first start is reached, none when it is not. The start at y = -200
        // is too far away in every case.
        ASSERT_EQ(info.jumps_.size(), c.stops_of_first);
        if (c.stops_of_first == 1) {
            EXPECT_EQ(info.jumps_[0].start_, (Vec4<float>{0, 0, 0, 3}));
            EXPECT_EQ(info.jumps_[0].stops_, (std::vector<Vec4<float>>{{c.stop.x, c.stop.y, c.stop.z, 2}}));
        }
    }
}

// Every stop is within 50 m of both starts, so the nearest one has to decide. The stop at y = 35
// is 35 m from the first start and 25 m from the second; the one at y = 20 is 20 m and 40 m away.
TEST(SceneInfoBuildJumps, AStopGoesToTheNearerOfTwoStarts) {
    game::EditorScene const scene = Scene({
        Item(EGameItemSub::Various_JumpStart, {0, 0, 0}),
        Item(EGameItemSub::Various_JumpStart, {0, 60, 0}),
        Item(EGameItemSub::Various_JumpStop, {0, 35, 0}),
        Item(EGameItemSub::Various_JumpStop, {0, 20, 0}),
    });
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildJumps(tables, info);
    ASSERT_EQ(info.jumps_.size(), 2u);
    EXPECT_EQ(info.jumps_[0].stops_, (std::vector<Vec4<float>>{{0, 20, 0, 1}}));
    EXPECT_EQ(info.jumps_[1].stops_, (std::vector<Vec4<float>>{{0, 35, 0, 1}}));
}

// The pipe is sampled along its length and each sample gets a radius from the markers close to it.
// Samples with no marker in reach are filled from neighbours that have a radius, so no point is
// left without one.
TEST(SceneInfoBuildHalfpipes, SamplesFarFromEveryMarkerTakeTheRadiusOfTheirMeasuredNeighbours) {
    // The top marker (radius 5) and the bottom one (radius 2) 40 m apart: the samples in between
    // find neither within ten cells.
    GameItem const top = Item(EGameItemSub::Various_CameraHalfPipe, {40, 0, 10}, 5.0f);
    GameItem const bottom = Item(EGameItemSub::Various_CameraHalfPipe, {0, 0, 0}, 2.0f);
    // The bottom marker comes first in the items, yet the points run from the top, so height
    // decides the direction.
    game::EditorScene const scene = Scene({bottom, top, top});  // an exact copy counts once
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildHalfpipes(tables, info);

    ASSERT_EQ(info.halfpipes_.size(), 1u);
    auto const& pipe = info.halfpipes_[0];
    ASSERT_EQ(pipe.points_.size(), 11u);  // every 4 m from the top down
    // Radius 5 is carried down to the sample at x = 12, and only the last three, at x = 8, 4 and
    // 0, have radius 2. The change is a step: radii are copied, not blended.
    std::vector<float> const want{5, 5, 5, 5, 5, 5, 5, 5, 2, 2, 2};
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(pipe.points_[k].first.x, 40.0f - 4.0f * static_cast<float>(k), 1e-4f);
        EXPECT_EQ(pipe.points_[k].first.y, 0.0f);
        EXPECT_EQ(pipe.points_[k].second, want[k]) << k;
    }
    // Segment k joins points k and k + 1, so there is always one fewer than there are points.
    ASSERT_EQ(pipe.segments_.size(), 10u);
    EXPECT_EQ(pipe.segments_[3].first, pipe.points_[3].first);
    EXPECT_EQ(pipe.segments_[3].second, pipe.points_[4].first);
    EXPECT_EQ(pipe.min_radius_, 2.0f);
    EXPECT_EQ(pipe.max_radius_, 5.0f);
    // The circles span x -2 .. 45 and y -5 .. 5, widened by a tenth about their centre.
    EXPECT_NEAR(pipe.rect_min_.x, 21.5f - 25.85f, 1e-4f);
    // Half of the x span is 23.5, and a tenth more makes 25.85 on either side of the centre at
    // 21.5.
    EXPECT_NEAR(pipe.rect_max_.x, 21.5f + 25.85f, 1e-4f);
    EXPECT_NEAR(pipe.rect_min_.y, -5.5f, 1e-5f);
    EXPECT_NEAR(pipe.rect_max_.y, 5.5f, 1e-5f);
}

// A half-pipe needs at least one radius above zero, since samples without a radius take theirs
// from one that has it. With none to copy from, the stage throws instead of returning a pipe
// without size.
TEST(SceneInfoBuildHalfpipes, MarkersWithoutSizeAreABrokenScene) {
    game::EditorScene const scene = Scene({Item(EGameItemSub::Various_CameraHalfPipe, {0, 0, 0}, 0.0f),
                                           Item(EGameItemSub::Various_CameraHalfPipe, {0, 20, 0}, 0.0f)});
    build::ItemTables const tables(scene);
    SceneInfo info;
    try {
        build::BuildHalfpipes(tables, info);
        FAIL() << "no assertion";
    } catch (util::exception const& e) {
        // Only the text of the failed condition is searched for, so the rest of the message may
        // change freely, but rewording the condition itself breaks this test.
        EXPECT_NE(std::string(e.what()).find("util::any_of(radiuses, predicates::is_greater_than(0))"),
                  std::string::npos);
    }
}

// Markers of one subtype that lie close together form a track, and each trigger then goes to the
// track nearest to it. The first trigger stands in the list before the markers of its own track,
// so triggers can only be matched once all tracks are built.
TEST(SceneInfoBuildAvalanches, TracksFromNearbyMarkersAndTriggersOnTheNearestTrack) {
    game::EditorScene const scene = Scene({
        Item(EGameItemSub::Particles_Avalanche0, {0, 0, 50}),
        Item(EGameItemSub::Particles_Avalanche0, {0, 8, 45}),
        Item(EGameItemSub::Particles_Avalanche0, {0, 16, 40}),
        Item(EGameItemSub::Particles_Avalanche0, {300, 0, 0}),  // alone: no track
        Item(EGameItemSub::Particles_AvalancheTrigger, {95, 3, 45}, 6.0f),
        Item(EGameItemSub::Particles_Avalanche1, {100, 0, 50}),
        Item(EGameItemSub::Particles_Avalanche1, {100, 9, 45}),
        Item(EGameItemSub::Particles_AvalancheTrigger, {2, 5, 50}, 4.0f),
    });
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildAvalanches(tables, info);

    ASSERT_EQ(info.avalanches_.size(), 2u);
    auto const& first = info.avalanches_[0];
    auto const& second = info.avalanches_[1];
    EXPECT_EQ(first.subtype_, static_cast<std::int32_t>(EGameItemSub::Particles_Avalanche0));
    EXPECT_EQ(second.subtype_, static_cast<std::int32_t>(EGameItemSub::Particles_Avalanche1));
    EXPECT_EQ(first.spacing_, 3.0f);
    // Resampled about every 3 m between the end markers.
    EXPECT_GE(first.path_.size(), 6u);
    // The smaller and larger ends are compared because the test leaves open which way the track
    // runs.
    EXPECT_EQ(std::min(first.path_.front().y, first.path_.back().y), 0.0f);
    EXPECT_EQ(std::max(first.path_.front().y, first.path_.back().y), 16.0f);
    // The triggers are listed in the opposite order to the tracks, so matching them by index would
    // swap these two results.
    EXPECT_EQ(first.triggers_, (std::vector<Vec4<float>>{{2, 5, 50, 4}}));
    EXPECT_EQ(second.triggers_, (std::vector<Vec4<float>>{{95, 3, 45, 6}}));
}

// With no track to attach to, a trigger must neither fail nor create an empty avalanche.
TEST(SceneInfoBuildAvalanches, ATriggerWithoutAvalanchesIsDropped) {
    game::EditorScene const scene = Scene({Item(EGameItemSub::Particles_AvalancheTrigger, {0, 0, 0})});
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildAvalanches(tables, info);
    EXPECT_TRUE(info.avalanches_.empty());
}

// A zone does not say which kind of rolling object it sets off, so it is stored under all three
// kinds, three times each: nine entries from one item.
TEST(SceneInfoBuildRollingTriggerZones, OneZoneGivesThreeEntriesUnderEachRollingKind) {
    GameItem zone = Item(EGameItemSub::Moving_TriggerZone, {1, 2, 3}, 9.0f);
    zone.offset_ = {5, 5, 5};
    game::EditorScene const scene = Scene({zone});
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildRollingTriggerZones(tables, info);

    // The centre is the plain position; with the offset it would be (6, 7, 8).
    Vec4<float> const sphere{1, 2, 3, 9};
    ASSERT_EQ(info.rolling_trigger_zones_.size(), 3u);
    for (EGameItemSub const key :
         {EGameItemSub::Moving_RollingTriggered_Rock0, EGameItemSub::Moving_RollingTriggered_TreeLog0,
          EGameItemSub::Moving_RollingTriggered_TreeLogWheel0})
        EXPECT_EQ(info.rolling_trigger_zones_.at(static_cast<std::uint32_t>(key)),
                  (std::vector<Vec4<float>>{sphere, sphere, sphere}));
}

}  // namespace
