/*
 * Tests a cache that loads a mountain's scene info and its minimap through two separate loader
 * functions, or from the game's assets when none are given. A read that does not wait answers null
 * and queues the load, a waiting read blocks until the record is in, and Wait on the database lets
 * the queued loads finish. Most tests pass lambdas that count their calls, and some hold a load on
 * a promise to examine the cache while it is in flight. The counters are atomic because loaders
 * can run on another thread.
 */
#include "game_src/gamemenu/minimap_database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_info.h"
#include "support/test_support.h"

namespace {

using game::EMapRecordState;
using game::EReadPolicy;
using game::ESceneBuildQuality;

constexpr ESceneBuildQuality kQ3 = ESceneBuildQuality::GQ3;

TEST(MinimapDatabase, ASceneInfoIsLoadedOnceAndAnsweredFromTheCache) {
    std::atomic<int> loads{0};
    game::MinimapDatabase db([&](game::SceneHeader const& h, ESceneBuildQuality) {
        ++loads;
        game::ns_scene::SceneInfo info;
        // Carries the header's name into the result, so the test can see that the loader was given
        // the mountain that was asked for.
        info.skipasses_.push_back({.name_ = h.firstname_});
        return info;
    });
    game::SceneHeader const firnhorn("firnhorn");
    auto const first = db.get_sceneinfo(firnhorn, kQ3, EReadPolicy::Wait);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->skipasses_.at(0).name_, "firnhorn");
    // Compares pointers: the cache must hand out the same object, not an equal copy. Not waiting
    // is enough here because the first read has already brought the record in.
    EXPECT_EQ(db.get_sceneinfo(firnhorn, kQ3, EReadPolicy::NoWait), first);
    EXPECT_EQ(loads.load(), 1);
}

TEST(MinimapDatabase, WithoutWaitingAMissingSceneInfoIsNoneUntilItsLoadHasFinished) {
    // The loader blocks on this promise, which keeps the load unfinished for as long as the test
    // needs. The promise and its future are declared before the database and so outlive it, since
    // the loader refers to them.
    std::promise<void> release;
    std::shared_future<void> const released = release.get_future().share();
    std::atomic<int> loads{0};
    game::MinimapDatabase db([&](game::SceneHeader const&, ESceneBuildQuality) {
        ++loads;
        released.wait();
        return game::ns_scene::SceneInfo{};
    });
    game::SceneHeader const h("zweitberg");
    EXPECT_EQ(db.get_sceneinfo(h, kQ3, EReadPolicy::NoWait), nullptr);
    EXPECT_EQ(db.get_sceneinfo(h, kQ3, EReadPolicy::NoWait), nullptr);  // queued once
    // Pending covers the load whether it is still queued or already running; the loader cannot
    // finish before the release.
    EXPECT_EQ(db.sceneinfo_state(h), EMapRecordState::Pending);
    // The release has to come before Wait, which would otherwise block for good on a loader that
    // is itself waiting.
    release.set_value();
    db.Wait();
    EXPECT_NE(db.get_sceneinfo(h, kQ3, EReadPolicy::NoWait), nullptr);
    EXPECT_EQ(loads.load(), 1);
}

TEST(MinimapDatabase, AWaitingReadOfALoadInFlightBlocksUntilItFinishes) {
    std::promise<void> release;
    std::shared_future<void> const released = release.get_future().share();
    std::promise<void> started;
    game::MinimapDatabase db([&](game::SceneHeader const&, ESceneBuildQuality) {
        // Tells the test that the load is running and not merely queued. Setting a promise twice
        // throws, so this loader only suits a test in which it runs once.
        started.set_value();
        released.wait();
        game::ns_scene::SceneInfo info;
        info.skipasses_.resize(2);
        return info;
    });
    game::SceneHeader const h("zweitberg");
    ASSERT_EQ(db.get_sceneinfo(h, kQ3, EReadPolicy::NoWait), nullptr);
    started.get_future().wait();
    // The waiting read needs a thread of its own, because this one must stay free to release the
    // loader.
    auto waiting = std::async(std::launch::async, [&] { return db.get_sceneinfo(h, kQ3, EReadPolicy::Wait); });
    // The read must still be blocked after 50 ms. A slow machine cannot make this fail, since the
    // loader does not return before the release below.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release.set_value();
    auto const info = waiting.get();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->skipasses_.size(), 2u);
}

TEST(MinimapDatabase, SceneInfoAndMinimapAreLoadedApartWithTheAskedQuality) {
    std::atomic<int> info_loads{0};
    std::atomic<int> map_loads{0};
    std::atomic<int> quality{0};
    game::MinimapDatabase db(
        [&](game::SceneHeader const&, ESceneBuildQuality q) {
            ++info_loads;
            // Keeps the quality the loader was given, for comparison with the one asked for at the
            // end.
            quality = static_cast<int>(q);
            return game::ns_scene::SceneInfo{};
        },
        [&](game::SceneHeader const&, ESceneBuildQuality) {
            ++map_loads;
            game::MiniMap map;
            map.points_.resize(3);
            return map;
        });
    game::SceneHeader const h("firnhorn");
    EXPECT_EQ(db.get_minimap(h, kQ3, EReadPolicy::NoWait), nullptr);
    db.Wait();
    // Loading the minimap must not bring in the scene info as well: its loader was not called, and
    // its state is Absent and not Pending because nobody has asked for it.
    EXPECT_EQ(info_loads.load(), 0);
    EXPECT_EQ(db.sceneinfo_state(h), EMapRecordState::Absent);
    auto const map = db.get_minimap(h, kQ3, EReadPolicy::NoWait);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->points_.size(), 3u);
    // Asks with a quality other than the minimap's, so the 5 checked next must come from this
    // request.
    EXPECT_NE(db.get_sceneinfo(h, ESceneBuildQuality::GQ5, EReadPolicy::Wait), nullptr);
    EXPECT_EQ(quality.load(), 5);
    EXPECT_EQ(map_loads.load(), 1);
}

// A mountain whose files cannot be read must not end the game: its failure is logged once, naming
// the mountain and the file, and the mountain is unavailable from then on; the others still load.
TEST(MinimapDatabase, AFailedLoadIsLoggedOnceAndLeavesOnlyThatMountainUnavailable) {
    std::atomic<int> loads{0};
    // Shared by both loaders, so loads counts scene info and minimap attempts together, and only
    // the mountain named broken throws.
    auto const broken = [&](game::SceneHeader const& h) {
        ++loads;
        if (h.firstname_ == "broken")
            throw std::runtime_error("short read");
    };
    game::MinimapDatabase db(
        [&](game::SceneHeader const& h, ESceneBuildQuality) {
            broken(h);
            return game::ns_scene::SceneInfo{};
        },
        [&](game::SceneHeader const& h, ESceneBuildQuality) {
            broken(h);
            return game::MiniMap{};
        });
    // Set up before the first read, so that the error lines of the failing loads are captured.
    test::LogCapture log;
    game::SceneHeader const h("broken");
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<game::ns_scene::SceneInfo const> info;
        ASSERT_NO_THROW(info = db.get_sceneinfo(h, kQ3, EReadPolicy::Wait));
        EXPECT_EQ(info, nullptr);
        ASSERT_NO_THROW(info = db.get_sceneinfo(h, kQ3, EReadPolicy::NoWait));
        EXPECT_EQ(info, nullptr);
        // In the first round this only queues the load. After the Wait below, the second read
        // finds a load that has failed and must still answer null without throwing.
        ASSERT_NO_THROW((void)db.get_minimap(h, kQ3, EReadPolicy::NoWait));
        db.Wait();
        EXPECT_EQ(db.get_minimap(h, kQ3, EReadPolicy::NoWait), nullptr);
    }
    EXPECT_EQ(db.sceneinfo_state(h), EMapRecordState::Unavailable);
    EXPECT_EQ(db.minimap_state(h), EMapRecordState::Unavailable);
    // One attempt for the scene info and one for the minimap, although the loop asked for both in
    // two rounds.
    EXPECT_EQ(loads.load(), 2);  // never tried again

    auto const scene_info_lines = log.lines_with("gen_.broken.sceneinfo.gq3.pbin");
    // Asserted, since the checks below read the first line.
    ASSERT_EQ(scene_info_lines.size(), 1u) << log.text();
    EXPECT_NE(scene_info_lines[0].find("(E)"), std::string::npos) << scene_info_lines[0];
    EXPECT_NE(scene_info_lines[0].find("short read"), std::string::npos) << scene_info_lines[0];
    EXPECT_EQ(log.lines_with("gen_.broken.minimap.gq3.pbin").size(), 1u) << log.text();

    game::SceneHeader const fine("fine");
    EXPECT_NE(db.get_sceneinfo(fine, kQ3, EReadPolicy::Wait), nullptr);
    EXPECT_EQ(db.sceneinfo_state(fine), EMapRecordState::Loaded);
}

TEST(MinimapDatabase, DestroyingItDropsTheLoadsThatHaveNotStarted) {
    std::promise<void> release;
    std::shared_future<void> const released = release.get_future().share();
    std::promise<void> started;
    std::atomic<int> loads{0};
    std::future<void> releaser;  // outlives the database, whose destruction it unblocks
    {
        game::MinimapDatabase db([&](game::SceneHeader const&, ESceneBuildQuality) {
            // Only the first load blocks. A later one would return at once but still raise the
            // count, so a queue that went on being worked off during destruction would show up as
            // 2 or 3.
            if (loads++ == 0) {
                started.set_value();
                released.wait();
            }
            return game::ns_scene::SceneInfo{};
        });
        for (char const* name : {"one", "two", "three"})
            (void)db.get_sceneinfo(game::SceneHeader(name), kQ3, EReadPolicy::NoWait);
        // Without this wait the database could be destroyed before any load began, and the count
        // would be 0 instead of 1.
        started.get_future().wait();
        releaser = std::async(std::launch::async, [&] {
            // The pause gives the database's destruction time to begin while the first load is
            // still blocked. Released earlier, the worker could go on to the second load before
            // the queue is dropped.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release.set_value();
        });
    }
    EXPECT_EQ(loads.load(), 1);
}

TEST(MinimapDatabase, ByDefaultReadsTheDemoMountainsSceneInfoFromTheAssets) {
    game::MinimapDatabase db;
    auto const info = db.get_sceneinfo(game::SceneHeader("firnhorn"), kQ3, EReadPolicy::Wait);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->skipasses_.empty());
}

// The demo mountains from the shipped assets: a read that does not wait answers none and queues the
// one file read of that record; once it is in, every read answers the same record.
TEST(MinimapDatabase, TheDemoMountainsAreEachReadOnceAndThenAnsweredFromTheCache) {
    // These loaders count and then call the real asset readers, so the numbers are actual reads of
    // the shipped records.
    std::atomic<int> info_reads{0};
    std::atomic<int> map_reads{0};
    game::MinimapDatabase db(
        [&](game::SceneHeader const& h, ESceneBuildQuality q) {
            ++info_reads;
            return game::LoadSceneInfoFromAssets(h, q);
        },
        [&](game::SceneHeader const& h, ESceneBuildQuality q) {
            ++map_reads;
            return game::LoadMinimapFromAssets(h, q);
        });
    for (char const* name : {"firnhorn", "kaltsee"}) {
        SCOPED_TRACE(name);
        game::SceneHeader const h(name);
        // The counts start afresh for each mountain. No load of the previous one is left to
        // disturb them, because its round waited for the queue and afterwards read only cached
        // records.
        info_reads = 0;
        map_reads = 0;
        EXPECT_EQ(db.get_sceneinfo(h, kQ3, EReadPolicy::NoWait), nullptr);
        EXPECT_EQ(db.get_minimap(h, kQ3, EReadPolicy::NoWait), nullptr);
        EXPECT_EQ(db.get_minimap(h, kQ3, EReadPolicy::NoWait), nullptr);
        db.Wait();
        auto const info = db.get_sceneinfo(h, kQ3, EReadPolicy::NoWait);
        auto const map = db.get_minimap(h, kQ3, EReadPolicy::NoWait);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(map, nullptr);
        EXPECT_FALSE(info->lifts_.empty());
        EXPECT_FALSE(map->hdata_.empty());
        EXPECT_FALSE(map->points_.empty());
        // A waiting and a non-waiting read must both return the pointers obtained above, and the
        // counts below confirm that neither caused another read.
        EXPECT_EQ(db.get_sceneinfo(h, kQ3, EReadPolicy::Wait), info);
        EXPECT_EQ(db.get_minimap(h, kQ3, EReadPolicy::NoWait), map);
        EXPECT_EQ(info_reads.load(), 1);
        EXPECT_EQ(map_reads.load(), 1);
    }
}

TEST(MinimapDatabase, AMountainMissingFromTheAssetsIsReportedOnceAndTheOthersStillLoad) {
    test::LogCapture log;
    game::MinimapDatabase db;
    game::SceneHeader const missing("nirgendberg");
    // Three rounds of both kinds of read, each letting the queue finish, give a failed record
    // repeated chances to be loaded or logged again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_THROW(EXPECT_EQ(db.get_sceneinfo(missing, kQ3, EReadPolicy::Wait), nullptr));
        ASSERT_NO_THROW(EXPECT_EQ(db.get_minimap(missing, kQ3, EReadPolicy::NoWait), nullptr));
        db.Wait();
    }
    EXPECT_EQ(db.sceneinfo_state(missing), EMapRecordState::Unavailable);
    EXPECT_EQ(db.minimap_state(missing), EMapRecordState::Unavailable);
    // One error line per record, naming the mountain and its file.
    EXPECT_EQ(log.lines_with("(E)").size(), 2u) << log.text();
    EXPECT_EQ(log.lines_with("(E) Mountain nirgendberg is unavailable on the map: scene info "
                             "Scenes/nirgendberg/gen_.nirgendberg.sceneinfo.gq3.pbin").size(), 1u) << log.text();
    EXPECT_EQ(log.lines_with("(E) Mountain nirgendberg is unavailable on the map: minimap "
                             "Scenes/nirgendberg/gen_.nirgendberg.minimap.gq3.pbin").size(), 1u) << log.text();
    // The same database still serves another mountain after the failures.
    EXPECT_NE(db.get_sceneinfo(game::SceneHeader("kaltsee"), kQ3, EReadPolicy::Wait), nullptr);
}

}  // namespace
