// The cloud copy through the local Game Center of this platform, in a preference folder of the
// test's own.

#include <gtest/gtest.h>

#include <filesystem>

#include "game_src/cloud_service/csp_proxy.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/saves/saved_game_merge.h"
#include "game_src/saves/saved_game_storage.h"
#include "kestel_src/gamecenter.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using game::EParsedDataSrc;

class SavedGameCloud : public ::testing::Test {
protected:
    SavedGameCloud()
        : prefs_(std::string("saved_game_cloud_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        gc_ = kestel::make_gamecenter();
        gc_->initialize_gamecenter(1);
        EXPECT_EQ(gc_->wait_auth(20000), 0);
        csp_ = std::make_shared<game::CSPProxy>(gc_);
    }

    std::vector<std::vector<unsigned char>> load() {
        return game::LoadSGHRawDataBlocking_Cloud(*info_, *csp_, 20000);
    }
    std::int64_t cloud_progress() {
        auto const copies = load();
        std::int64_t best = -1;
        for (auto const& c : copies)
            best = std::max(best, game::ns_savedgameutil::rawdata_to_parseddata_func(c, EParsedDataSrc::Cloud).progress_);
        return best;
    }
    void save(std::int64_t progress, bool merged = false) {
        game::SaveFunction_Async(info_, csp_, 20000, {{"game_progress", std::to_string(progress)}},
                                 static_cast<std::uint32_t>(progress), merged);
        info_->que_local.wait();
    }

    test::ScopedPrefFolder prefs_;
    std::shared_ptr<kestel::kestel_ios_gamecenter> gc_;
    std::shared_ptr<game::CSPProxy> csp_;
    std::shared_ptr<game::SavedGameHolderLoadingInfo> info_ = std::make_shared<game::SavedGameHolderLoadingInfo>();
};

// Until this run has seen the cloud's copies, a save leaves the cloud alone: it could replace
// progress made elsewhere. Once the load has answered, the next save request sends it.
TEST_F(SavedGameCloud, ASaveWaitsForTheFirstCloudLoad) {
    save(30);
    EXPECT_EQ(info_->local_save_status.load(), 3);
    EXPECT_NE(info_->cloud_save_status.load(), 3);
    EXPECT_TRUE(info_->cloud_save_deferred.load());
    EXPECT_TRUE(load().empty());
    EXPECT_TRUE(info_->cloud_content_known.load());

    game::SavedGameHolder holder;
    holder.Strings()["game_progress"] = "30";
    holder.SaveIfImportant(info_, csp_);  // nothing pending but the cloud
    info_->que_local.wait();
    EXPECT_EQ(info_->cloud_save_status.load(), 3);
    EXPECT_FALSE(info_->cloud_save_deferred.load());
    EXPECT_EQ(cloud_progress(), 30);
}

// A copy of more progress is replaced only by a merge of it; the replaced copies stay beside it.
TEST_F(SavedGameCloud, ACopyOfMoreProgressIsReplacedOnlyByAMerge) {
    (void)load();
    save(100);
    ASSERT_EQ(cloud_progress(), 100);
    test::LogCapture log;
    save(50);
    EXPECT_EQ(info_->cloud_save_status.load(), 2);
    EXPECT_EQ(log.lines_with("not replaced by progress 50").size(), 1u) << log.text();
    EXPECT_EQ(cloud_progress(), 100);
    save(60, true);
    EXPECT_EQ(info_->cloud_save_status.load(), 3);
    EXPECT_EQ(cloud_progress(), 60);

    std::size_t versions = 0;
    for (auto const& entry : fs::directory_iterator(fs::path(prefs_.app_folder()) / "cloud/savedgames"))
        versions += entry.path().filename().string().find(".sav.") != std::string::npos ? 1 : 0;
    EXPECT_EQ(versions, 1u);  // the copy of progress 100, replaced by the merge
}

TEST_F(SavedGameCloud, ASignedOutPlayerLoadsNothing) {
    auto const signed_out = std::make_shared<game::CSPProxy>(nullptr);
    EXPECT_TRUE(game::LoadSGHRawDataBlocking_Cloud(*info_, *signed_out, 1000).empty());
    EXPECT_EQ(info_->cloud_load_result.load(), 4);
    EXPECT_FALSE(info_->cloud_content_known.load());
}

}  // namespace
