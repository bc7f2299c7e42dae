#include "game_src/gamemenu/minimap_database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "game_src/scene/scene_info.h"
#include "util_src/exception.h"

namespace {

TEST(MinimapDatabase, ASceneInfoIsLoadedOnceAndAnsweredFromTheCache) {
    std::atomic<int> loads{0};
    game::MinimapDatabase db([&](game::SceneHeader const& h) {
        ++loads;
        game::ns_scene::SceneInfo info;
        info.skipasses_.push_back({.name_ = h.firstname_});
        return info;
    });
    game::SceneHeader const firnhorn("firnhorn");
    auto const first = db.get_sceneinfo(firnhorn, game::MinimapDatabase::kReadPolicyCached, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->skipasses_.at(0).name_, "firnhorn");
    EXPECT_EQ(db.get_sceneinfo(firnhorn, game::MinimapDatabase::kReadPolicyCached, false), first);
    EXPECT_EQ(loads.load(), 1);
}

TEST(MinimapDatabase, WithoutWaitingAMissingSceneInfoIsNoneUntilItsLoadHasFinished) {
    std::promise<void> release;
    std::shared_future<void> const released = release.get_future().share();
    std::atomic<int> loads{0};
    game::MinimapDatabase db([&](game::SceneHeader const&) {
        ++loads;
        released.wait();
        return game::ns_scene::SceneInfo{};
    });
    game::SceneHeader const h("zweitberg");
    EXPECT_EQ(db.get_sceneinfo(h, game::MinimapDatabase::kReadPolicyCached, false), nullptr);
    EXPECT_EQ(db.get_sceneinfo(h, game::MinimapDatabase::kReadPolicyCached, false), nullptr);  // queued once
    release.set_value();
    db.Wait();
    EXPECT_NE(db.get_sceneinfo(h, game::MinimapDatabase::kReadPolicyCached, false), nullptr);
    EXPECT_EQ(loads.load(), 1);
}

TEST(MinimapDatabase, AFailedLoadIsThrownToEveryReaderOfThatMountainNamingIt) {
    game::MinimapDatabase db([](game::SceneHeader const& h) -> game::ns_scene::SceneInfo {
        if (h.firstname_ == "broken")
            throw std::runtime_error("short read");
        return {};
    });
    for (int i = 0; i < 2; ++i) {
        try {
            (void)db.get_sceneinfo(game::SceneHeader("broken"), game::MinimapDatabase::kReadPolicyCached, true);
            FAIL() << "no failure";
        } catch (kestel::exception const& e) {
            EXPECT_NE(std::string(e.what()).find("broken"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("short read"), std::string::npos);
        }
    }
    EXPECT_NE(db.get_sceneinfo(game::SceneHeader("fine"), game::MinimapDatabase::kReadPolicyCached, true), nullptr);
}

TEST(MinimapDatabase, ByDefaultReadsTheDemoMountainsSceneInfoFromTheAssets) {
    game::MinimapDatabase db;
    auto const info = db.get_sceneinfo(game::SceneHeader("firnhorn"), game::MinimapDatabase::kReadPolicyCached, true);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->skipasses_.empty());
}

}  // namespace
