// The saved-game holder's content: its strings, counters, progress and every change.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game_src/events/game_event.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/scene/scene_info.h"

namespace {

// Drives a holder through its public calls and checks three things side by side: the stored
// strings, the counts of minor and important changes, and the progress number kept among the
// strings. Most tests start from a fresh holder, apply changes for the mountain described by
// Info(), and read the result back through At() or the typed getters. Calls that take the scene
// info look challenges, passes, star groups and lifts up by the names Info() gives, so a name used
// in a test has to match one there. Table-driven tests build a new holder per row, so no count
// carries over.
game::SceneHeader const kScene("alpine_bowl");
std::string const kPrefix = "scene_achievements.alpine_bowl.";

// A mountain with one entry of each collectable sort and two challenges that rank in opposite
// directions: kind 1 keeps its results ascending, so 39 beats 40, and kind 3 descending, so 50
// beats 40. In string keys the names turn to lower case with underscores, "Gate Race" becoming
// gate_race.
game::ns_scene::SceneInfo Info() {
    game::ns_scene::SceneInfo info;
    game::ChallengeInfo timed;
    timed.kind_ = 1;
    timed.name_ = "Gate Race";
    game::ChallengeInfo points = timed;
    points.kind_ = 3;
    points.name_ = "Big Air";
    info.challenges_ = {timed, points};
    info.skipasses_ = {{.name_ = "Summit Pass"}};
    info.stargroups_ = {{.name_ = "Wall Stars"}};
    info.lifts_.resize(1);
    info.lifts_[0].name_ = "Gondola";
    return info;
}

// Returns a marker for a missing key, so a test can tell it from a key stored with an empty value.
// It uses find because operator[] on the map would insert the key it asks about.
std::string At(game::SavedGameHolder const& h, std::string const& key) {
    auto const it = h.Strings().find(key);
    return it == h.Strings().end() ? "<absent>" : it->second;
}

TEST(SavedGameChanges, AChangedStringIsTrimmedAndCountedOnce) {
    game::SavedGameHolder h;
    h.SetPrefString("xp_total", "  5  ");
    EXPECT_EQ(At(h, "xp_total"), "5");
    EXPECT_EQ(h.MinorChanges(), 1u);
    // Trimming comes before the comparison: "5 " becomes "5", which equals the stored value, so
    // the minor count stays at 1.
    h.SetPrefString("xp_total", "5 ");
    EXPECT_EQ(h.MinorChanges(), 1u) << "the same value again is no change";
    EXPECT_EQ(h.ImportantChanges(), 0u);
    h.SetPrefString("xp_total", "   ");
    EXPECT_EQ(At(h, "xp_total"), "");
}

// A holder without progress reports -1. A minor change adds 1, an important one 20, and the sum is
// raised to at least 1: -1 + 1 = 0 gives 1, -1 + 20 = 19 stays 19, and -50 + 1 = -49 gives 1.
TEST(SavedGameChanges, ProgressStartsAtOneAndGrowsByOneOrTwenty) {
    struct case_t {
        char const* what;
        char const* stored;  // null: no "game_progress"
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(game::SavedGameHolder&);
        std::int64_t progress;
    };
    auto const minor = [](game::SavedGameHolder& h) { h.SetPrefString("a", "1"); };
    // The order inside the insertion shows in the total: the string first lifts the progress to 1,
    // then the item makes it 21. The other way round would give 19 and then 20.
    auto const important = [](game::SavedGameHolder& h) { h.InsertInventoryItem("telescope"); };
    case_t const cases[] = {
        {"one minor change from nothing", nullptr, minor, 1},
        // The item's string adds 1 (to 1), the item 20.
        {"an item from nothing", nullptr, important, 21},
        {"one important event alone", nullptr, [](game::SavedGameHolder& h) { h.NoteChange(true); }, 19},
        {"a stored value", "100", minor, 101},
        {"leading blanks and trailing garbage", "  41x", minor, 42},
        {"an unparsable value", "abc", minor, 1},
        {"an empty value", "", minor, 1},
        {"a negative value", "-50", minor, 1},
    };
    for (case_t const& c : cases) {
        game::SavedGameHolder h;
        // Written straight into the map, so the starting value itself counts as no change.
        if (c.stored)
            h.Strings()["game_progress"] = c.stored;
        c.change(h);
        EXPECT_EQ(h.GameProgress(), c.progress) << c.what;
    }
    game::SavedGameHolder h;
    EXPECT_EQ(h.GameProgress(), -1);
    // Adding 0 still stores a value, since -1 + 0 is raised to 1.
    game::increase_progress(h, 0);
    EXPECT_EQ(At(h, "game_progress"), "1");
    EXPECT_EQ(h.MinorChanges(), 0u) << "progress itself counts no change";
}

// An item is owned when its string parses to a number other than 0, so "2" counts and "x", read as
// 0, does not. GetPrefUInt keeps the two failures apart: an unparsable string gives 0, a missing
// key gives no value.
TEST(SavedGameChanges, NumbersAndItemsAreReadWithTheirDefaults) {
    game::SavedGameHolder h;
    h.Strings() = {{"inventory_item.a", "0"}, {"inventory_item.b", "1"}, {"inventory_item.c", "2"},
                   {"inventory_item.d", "x"}, {"n", "7"}};
    EXPECT_FALSE(h.HasInventoryItem("a"));
    EXPECT_TRUE(h.HasInventoryItem("b"));
    EXPECT_TRUE(h.HasInventoryItem("c"));
    EXPECT_FALSE(h.HasInventoryItem("d"));
    EXPECT_FALSE(h.HasInventoryItem("e"));
    EXPECT_EQ(h.GetPrefUInt("n"), 7u);
    EXPECT_EQ(h.GetPrefUInt("inventory_item.d"), 0u);
    EXPECT_EQ(h.GetPrefUInt("none"), std::nullopt);
}

TEST(SavedGameChanges, AMountainLoadedTwiceIsImportantOnlyTheFirstTime) {
    game::ns_scene::SceneInfo const info = Info();
    game::SavedGameHolder h;
    h.AddLoadedSceneHeader(kScene, &info);
    EXPECT_EQ(h.ImportantChanges(), 1u);
    EXPECT_EQ(At(h, "kloaded_sceneheaders"), "alpine_bowl");
    EXPECT_EQ(At(h, kPrefix + "num_times_loaded_"), "1");
    // Taken after the first load, so the difference below covers the second load alone: its one
    // changed string, the load count going from 1 to 2, adds 1.
    std::int64_t const progress = h.GameProgress();
    h.AddLoadedSceneHeader(kScene, &info);
    EXPECT_EQ(h.ImportantChanges(), 1u);
    EXPECT_EQ(At(h, kPrefix + "num_times_loaded_"), "2");
    EXPECT_EQ(h.GameProgress(), progress + 1) << "the changed count only";
    EXPECT_TRUE(h.HasLoadedScene(kScene));

    // Listed without scene info, then loaded with it: the first load with it counts.
    game::SavedGameHolder g;
    g.AddLoadedSceneHeader(kScene);
    g.AddLoadedSceneHeader(kScene);
    // Being listed is important once; the repeated call finds the mountain in the list already.
    // Beta Peak then makes it 2, and the first load with scene info makes it 3 without adding a
    // second list entry.
    EXPECT_EQ(g.ImportantChanges(), 1u);
    g.AddLoadedSceneHeader(game::SceneHeader("Beta Peak"));
    EXPECT_EQ(At(g, "kloaded_sceneheaders"), "alpine_bowl beta_peak");
    g.AddLoadedSceneHeader(kScene, &info);
    EXPECT_EQ(g.ImportantChanges(), 3u);
    EXPECT_EQ(g.LoadedSceneHeaders().size(), 2u);

    game::SavedGameHolder stored;
    // The stored load count alone is enough for a mountain to be known as loaded, though this
    // holder's header list is empty.
    stored.Strings()[kPrefix + "num_times_loaded_"] = "3";
    EXPECT_TRUE(stored.HasLoadedScene(kScene));
    EXPECT_FALSE(stored.HasLoadedScene(game::SceneHeader("Beta Peak")));
}

// The eleventh result makes the sorted list one too long, and the middle entry goes: index 11 / 2
// = 5, which is 60. The best and the worst therefore survive. The sports list loses an entry too,
// so both strings hold ten.
TEST(SavedGameChanges, ElevenResultsKeepTenWithTheMedianDropped) {
    game::ns_scene::SceneInfo const info = Info();
    game::SavedGameHolder h;
    // Rising times, so after the first no result is a new best of this ascending challenge.
    for (int i = 1; i <= 11; ++i)
        h.InsertChallengeResult(kScene, info, "Gate Race", 1, static_cast<float>(10 * i));
    game::SceneAchievements const& a = h.GetSceneAchivements(kScene, info);
    EXPECT_EQ(a.cname_to_results_.at("Gate Race"), (std::vector<float>{10, 20, 30, 40, 50, 70, 80, 90, 100, 110}));
    EXPECT_EQ(At(h, kPrefix + "cname_to_results_.gate_race"), "10 20 30 40 50 70 80 90 100 110");
    EXPECT_EQ(At(h, kPrefix + "cname_to_result_sports_.gate_race"), "1 1 1 1 1 1 1 1 1 1");
    // The last result is kept apart from the sorted list, so it is the newest value, here also the
    // worst.
    EXPECT_EQ(At(h, kPrefix + "cname_to_last_result_.gate_race"), "110.000000");
    EXPECT_EQ(h.ImportantChanges(), 1u) << "only the first result was a best";
}

// An equal result is not stored twice, yet it still counts as important when it matches the best.
// A zero goes to the front of a timed list but does not count.
TEST(SavedGameChanges, ChallengeResultsCountImportantOnlyForANewBestThatIsNotZero) {
    struct case_t {
        char const* what;
        char const* challenge;
        std::vector<float> before;
        float result;
        std::uint32_t sport;
        std::vector<float> after;
        std::uint32_t important;  // of the last insertion
    };
    case_t const cases[] = {
        {"a first result", "Gate Race", {}, 40, 1, {40}, 1},
        {"a better time", "Gate Race", {40}, 39, 1, {39, 40}, 1},
        {"a worse time", "Gate Race", {40}, 41, 1, {40, 41}, 0},
        {"an equal best again", "Gate Race", {40}, 40, 1, {40}, 1},
        {"a zero that sorts first", "Gate Race", {40}, 0, 1, {0, 40}, 0},
        {"more points", "Big Air", {40}, 50, 2, {50, 40}, 1},
    };
    game::ns_scene::SceneInfo const info = Info();
    for (case_t const& c : cases) {
        game::SavedGameHolder h;
        for (float r : c.before)
            h.InsertChallengeResult(kScene, info, c.challenge, 1, r);
        // The results in `before` may have counted as important themselves, so the check uses the
        // difference from here.
        std::uint32_t const important = h.ImportantChanges();
        h.InsertChallengeResult(kScene, info, c.challenge, c.sport, c.result);
        EXPECT_EQ(h.GetSceneAchivements(kScene, info).cname_to_results_.at(c.challenge), c.after) << c.what;
        EXPECT_EQ(h.ImportantChanges() - important, c.important) << c.what;
    }
}

// Starting a challenge is a minor change however often it happens, while the first ride on a lift
// is important. Both write the same last-used string, the later call winning, and it holds the
// name as spelled in Info(), not the lower-case key form.
TEST(SavedGameChanges, StartsAndRidesNameTheLastChallengeOrLift) {
    game::ns_scene::SceneInfo const info = Info();
    game::SavedGameHolder h;
    h.IncrementChallengeStarts(kScene, info, "Big Air");
    h.IncrementChallengeStarts(kScene, info, "Big Air");
    EXPECT_EQ(At(h, kPrefix + "cname_to_num_starts_.big_air"), "2");
    EXPECT_EQ(At(h, kPrefix + "last_challenge_or_lift_"), "Big Air");
    EXPECT_EQ(h.ImportantChanges(), 0u);
    h.RegisterLiftRide(kScene, info, "Gondola");
    EXPECT_EQ(h.ImportantChanges(), 1u) << "a first ride";
    h.RegisterLiftRide(kScene, info, "Gondola");
    EXPECT_EQ(h.ImportantChanges(), 1u);
    EXPECT_EQ(At(h, kPrefix + "liftname_to_num_rides_.gondola"), "2");
    EXPECT_EQ(At(h, kPrefix + "last_challenge_or_lift_"), "Gondola");
}

// Score and distance are separate records with their own positions. The second run beats the score
// (150 over 100) but not the distance (150 under 200), so the two position lists end up from
// different runs.
TEST(SavedGameChanges, FlowRecordsKeepThePositionsOfWhatTheyBeat) {
    game::ns_scene::SceneInfo const info = Info();
    game::SavedGameHolder h;
    std::vector<math::Vec3<float>> const first = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(h.UpdateFlowRecords(kScene, info, first, 100, 200), (std::array<bool, 2>{true, true}));
    std::vector<math::Vec3<float>> const second = {{7, 8, 9}};
    EXPECT_EQ(h.UpdateFlowRecords(kScene, info, second, 150, 150), (std::array<bool, 2>{true, false}));
    game::SceneAchievements const& a = h.GetSceneAchivements(kScene, info);
    EXPECT_EQ(a.max_flow_score_positions_, second);
    EXPECT_EQ(a.max_flow_distance_meters_positions_, first);
    EXPECT_EQ(At(h, kPrefix + "max_flow_score_"), "150.000000");
    EXPECT_EQ(At(h, kPrefix + "max_flow_score_positions_"), "7 8 9");
    std::uint32_t const important = h.ImportantChanges();
    // Two calls broke three records between them, yet the count is 2.
    EXPECT_EQ(important, 2u);
    // Equal values, 150 and 200, beat nothing: a record must be exceeded.
    EXPECT_EQ(h.UpdateFlowRecords(kScene, info, first, 150, 200), (std::array<bool, 2>{false, false}));
    EXPECT_EQ(h.ImportantChanges(), important);
}

// The second minimap is ignored along with its position. The backpack is a new item at the
// telescope's position, so it counts as the third important change while the position is listed
// once.
TEST(SavedGameChanges, ItemsAreCollectedOnceWithSortedPositions) {
    game::SavedGameHolder h;
    h.InsertInventoryItem("telescope", math::Vec3<float>{5, 1, 0});
    h.InsertInventoryItem("minimap", math::Vec3<float>{1.06f, 2, 3});
    h.InsertInventoryItem("minimap", math::Vec3<float>{0, 0, 0});
    h.InsertInventoryItem("backpack", math::Vec3<float>{5, 1, 0});
    EXPECT_EQ(h.ImportantChanges(), 3u);
    EXPECT_EQ(At(h, "inventory_item.minimap"), "1");
    EXPECT_EQ(h.InventoryItemPositions(), (std::vector<math::Vec3<float>>{{1.06f, 2, 3}, {5, 1, 0}}));
    // The string holds 1.06 as 1, while the list in memory keeps the fraction.
    EXPECT_EQ(At(h, "inventory_item_positions"), "1 2 3 5 1 0");
    // An item inserted without a position adds none to the list.
    h.InsertInventoryItem("compass");
    EXPECT_EQ(h.InventoryItemPositions().size(), 2u);
}

TEST(SavedGameChanges, SkiPassesAndStarGroupsAreCollectedOnce) {
    game::ns_scene::SceneInfo const info = Info();
    game::SavedGameHolder h;
    h.InsertCollectedEntity(kScene, info, "Summit Pass");
    h.InsertCollectedEntity(kScene, info, "Summit Pass");
    h.InsertDiscoveredName(kScene, info, "Wall Stars");
    h.InsertDiscoveredName(kScene, info, "Wall Stars");
    EXPECT_EQ(h.ImportantChanges(), 2u);
    EXPECT_EQ(At(h, kPrefix + "stars_catched_.summit_pass"), "1");
    EXPECT_EQ(At(h, kPrefix + "stargroups_catched_.wall_stars"), "1");
    // One ski pass and one star group make 2; the repeated insertions add nothing.
    EXPECT_EQ(h.GetSceneAchivements(kScene, info).ChallengeMedalStats(info).earned_total_, 2u);
}

// A gain is first cut to 100000, then added to the stored total, with junk read as 0. A sum above
// 1073741822 leaves the old total as it was instead of filling it up to the limit. In 32 bits
// 4294967295 + 100000 would wrap to 99999, which would pass as a valid total.
TEST(SavedGameChanges, ExperienceGainsAreCappedAndTheTotalLimited) {
    struct case_t {
        char const* stored;  // null: none
        std::uint32_t gain;
        char const* total;
    };
    case_t const cases[] = {
        {nullptr, 250000, "100000"},
        {"50", 25, "75"},
        {"junk", 25, "25"},
        {"1073741800", 22, "1073741822"},
        {"1073741800", 23, "1073741800"},  // past the limit: the gain is dropped
        // Near the top of 32 bits the sum must not wrap into a small total.
        {"2147483600", 100, "2147483600"},
        {"4294967295", 100000, "4294967295"},
    };
    for (case_t const& c : cases) {
        game::SavedGameHolder h;
        if (c.stored)
            h.Strings()["xp_total"] = c.stored;
        h.AddXP(c.gain);
        EXPECT_EQ(At(h, "xp_total"), c.total) << (c.stored ? c.stored : "none") << " + " << c.gain;
    }
}

TEST(SavedGameChanges, InstallReplacesTheContentAndRebuildsTheAchievements) {
    game::ns_scene::SceneInfo const info = Info();
    game::SavedGameHolder h;
    // Fills the mountain's achievements with one ride before the install, so the 5 expected
    // afterwards can only come from the new strings.
    h.RegisterLiftRide(kScene, info, "Gondola");
    h.InsertInventoryItem("telescope", math::Vec3<float>{1, 2, 3});
    h.AddLoadedSceneHeader(kScene);
    game::saved_game_data_t data;
    data.strings = {{kPrefix + "liftname_to_num_rides_.gondola", "5"}};
    data.loaded_headers = {game::SceneHeader("beta")};
    data.build_versions = {100, 101};
    h.Install(std::move(data));
    EXPECT_EQ(h.GetSceneAchivements(kScene, info).liftname_to_num_rides_.at("Gondola"), 5u);
    EXPECT_TRUE(h.InventoryItemPositions().empty());
    EXPECT_EQ(h.LoadedSceneHeaders(), (std::vector<game::SceneHeader>{game::SceneHeader("beta")}));
    EXPECT_EQ(h.LoadedBuildVersions(), (std::vector<int>{100, 101}));
    EXPECT_FALSE(h.HasInventoryItem("telescope"));

    // Rewriting a mountain without a cached entry writes nothing.
    std::size_t const before = h.Strings().size();
    h.SceneAchievementsToStrings(game::SceneHeader("gamma"), {.all_ = 1});
    EXPECT_EQ(h.Strings().size(), before);
}

// The current position is appended unless the queue already ends there. If that leaves a single
// point, a second one is added 1 further along y: (1, 2, 3) gives (1, 3, 3).
TEST(SavedGameChanges, AnEventQueueBecomesAPathOfAtLeastTwoPoints) {
    struct case_t {
        std::vector<math::Vec3<float>> events;
        math::Vec3<float> current;
        std::vector<math::Vec3<float>> path;
    };
    case_t const cases[] = {
        {{}, {1, 2, 3}, {{1, 2, 3}, {1, 3, 3}}},
        {{{1, 2, 3}}, {1, 2, 3}, {{1, 2, 3}, {1, 3, 3}}},
        {{{0, 0, 0}}, {1, 2, 3}, {{0, 0, 0}, {1, 2, 3}}},
        {{{0, 0, 0}, {1, 2, 3}}, {1, 2, 3}, {{0, 0, 0}, {1, 2, 3}}},
    };
    for (case_t const& c : cases) {
        std::deque<game::GameEvent> queue;
        for (auto const& p : c.events) {
            game::GameEvent e;
            e.position = p;
            queue.push_back(e);
        }
        EXPECT_EQ(game::CopyEventDequeToVector(queue, c.current), c.path) << c.events.size();
    }
}

}  // namespace
