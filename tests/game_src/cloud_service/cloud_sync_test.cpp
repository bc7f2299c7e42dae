// Synchronisations against the local Game Center of this platform (in a preference folder of the
// test's own): which copy wins, what is merged, and when the game is saved afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game_src/cloud_service/cloud_sync.h"
#include "game_src/cloud_service/csp_proxy.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/saves/saved_game_merge.h"
#include "game_src/saves/saved_game_storage.h"
#include "kestel_src/gamecenter.h"
#include "support/test_support.h"

namespace {

using game::EParsedDataSrc;

class CloudSync : public ::testing::Test {
protected:
    CloudSync()
        : prefs_(std::string("cloud_sync_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        gc_->initialize_gamecenter(1);
        EXPECT_EQ(gc_->wait_auth(20000), 0);
        csp_ = std::make_shared<game::CSPProxy>(gc_);
    }

    // A cloud copy of the progress, with one item only it holds.
    void PutCloudCopy(int progress) {
        std::string const text = "game_progress:" + std::to_string(progress) + "\ninventory_item.cloud_hat:1\n";
        ASSERT_TRUE(csp_->save_snapshot_blocking(std::string(game::kCloudSavedGameName), game::PackSavedGameText(text),
                                                 [](kestel::ECloudService_SaveSnapshotResult) {}, 20000));
    }
    // The local files at the progress, with one item only they hold.
    void PutLocalFiles(int progress) {
        game::SaveFunction_Async(info_, nullptr, 20000,
                                 {{"game_progress", std::to_string(progress)}, {"inventory_item.disc_gloves", "1"}},
                                 static_cast<std::uint32_t>(progress));
        info_->que_local.wait();
        ASSERT_EQ(info_->local_save_status.load(), 3);
    }
    std::int64_t CloudProgress() {
        std::int64_t best = -1;
        for (auto const& c : game::LoadSGHRawDataBlocking_Cloud(*info_, *csp_, 20000))
            best = std::max(best, game::ns_savedgameutil::rawdata_to_parseddata_func(c, EParsedDataSrc::Cloud).progress_);
        return best;
    }
    void Sync(bool save_after) {
        game::ApplyCloudSync(holder_, info_, csp_, game::LoadCloudSyncCandidates(*info_, *csp_, save_after));
        info_->que_local.wait();
    }

    test::ScopedPrefFolder prefs_;
    std::shared_ptr<kestel::kestel_ios_gamecenter> gc_ = kestel::make_gamecenter();
    std::shared_ptr<game::CSPProxy> csp_;
    std::shared_ptr<game::SavedGameHolderLoadingInfo> info_ = std::make_shared<game::SavedGameHolderLoadingInfo>();
    game::SavedGameHolder holder_;
};

// Cloud 40, files 60, memory 60, synchronised by hand: memory's copy wins (ties at the top go to
// memory), the cloud's and the files' items are merged into it, and since the files were ahead of
// the cloud the result is saved locally and to the cloud.
TEST_F(CloudSync, AManualSyncBehindTheFilesSavesAfterwards) {
    PutCloudCopy(40);
    PutLocalFiles(60);
    holder_.Strings() = {{"game_progress", "60"}, {"memory_only", "kept"}};

    game::cloud_sync_result_t const result = game::LoadCloudSyncCandidates(*info_, *csp_, true);
    EXPECT_EQ(result.cloud_progress, 40);
    EXPECT_EQ(result.disc_progress, 60);
    EXPECT_TRUE(result.save_after);

    game::ApplyCloudSync(holder_, info_, csp_, result);
    info_->que_local.wait();
    EXPECT_EQ(info_->import_status.load(), 4u);  // from memory
    EXPECT_EQ(holder_.Strings().at("memory_only"), "kept");
    EXPECT_TRUE(holder_.HasInventoryItem("cloud_hat"));
    EXPECT_TRUE(holder_.HasInventoryItem("disc_gloves"));
    EXPECT_GE(holder_.GameProgress(), 60);
    EXPECT_EQ(info_->local_save_status.load(), 3);
    EXPECT_EQ(info_->cloud_save_status.load(), 3);
    EXPECT_EQ(CloudProgress(), holder_.GameProgress());
}

TEST_F(CloudSync, APeriodicSyncDoesNotSave) {
    PutCloudCopy(40);
    PutLocalFiles(60);
    holder_.Strings() = {{"game_progress", "60"}};
    info_->local_save_status = 0;

    game::cloud_sync_result_t const result = game::LoadCloudSyncCandidates(*info_, *csp_, false);
    EXPECT_FALSE(result.save_after);
    game::ApplyCloudSync(holder_, info_, csp_, result);
    info_->que_local.wait();
    EXPECT_TRUE(holder_.HasInventoryItem("cloud_hat"));
    EXPECT_EQ(info_->local_save_status.load(), 0);
    EXPECT_EQ(info_->cloud_save_status.load(), 0);
    EXPECT_EQ(CloudProgress(), 40);
}

// The cloud ahead of the files: nothing to send, even when asked.
TEST_F(CloudSync, ACloudAheadOfTheFilesIsNotSavedOver) {
    PutCloudCopy(90);
    PutLocalFiles(60);
    holder_.Strings() = {{"game_progress", "60"}};
    info_->local_save_status = 0;
    Sync(true);
    EXPECT_EQ(info_->import_status.load(), 3u);  // from the cloud
    EXPECT_GE(holder_.GameProgress(), 90);
    EXPECT_EQ(info_->local_save_status.load(), 0);
    EXPECT_EQ(info_->cloud_save_status.load(), 0);
}

// What the player earned while the cloud answered is not lost: the memory candidate is the holder as
// it is when the result is applied, not as it was when the synchronisation began.
TEST_F(CloudSync, ProgressMadeWhileTheCloudAnsweredIsKept) {
    PutCloudCopy(40);
    holder_.Strings() = {{"game_progress", "50"}};
    game::cloud_sync_result_t result = game::LoadCloudSyncCandidates(*info_, *csp_, false);
    holder_.InsertInventoryItem("new_skis");
    ASSERT_GT(holder_.GameProgress(), 50);
    std::int64_t const progress = holder_.GameProgress();

    game::ApplyCloudSync(holder_, info_, csp_, std::move(result));
    EXPECT_TRUE(holder_.HasInventoryItem("new_skis"));
    EXPECT_TRUE(holder_.HasInventoryItem("cloud_hat"));
    EXPECT_GE(holder_.GameProgress(), progress);
}

TEST_F(CloudSync, AnEmptyCloudAnswersNoSavedGames) {
    PutLocalFiles(60);
    game::cloud_sync_result_t const result = game::LoadCloudSyncCandidates(*info_, *csp_, true);
    EXPECT_EQ(info_->cloud_load_result.load(), static_cast<int>(kestel::ECloudService_LoadSnapshotResult::NoSavedGames));
    EXPECT_EQ(result.cloud_progress, -1);
    EXPECT_EQ(result.disc_progress, 60);
    EXPECT_TRUE(result.save_after);
}

// A player signed out while the synchronisation ran gets the files and memory alone.
TEST_F(CloudSync, ASignedOutPlayerSyncsWithTheFilesAlone) {
    PutCloudCopy(90);
    PutLocalFiles(60);
    auto const signed_out = std::make_shared<game::CSPProxy>(kestel::make_gamecenter());
    holder_.Strings() = {{"game_progress", "10"}};
    game::cloud_sync_result_t const result = game::LoadCloudSyncCandidates(*info_, *signed_out, true);
    EXPECT_EQ(result.cloud_progress, -1);
    game::ApplyCloudSync(holder_, info_, signed_out, result);
    EXPECT_EQ(info_->import_status.load(), 2u);  // from the files
    EXPECT_TRUE(holder_.HasInventoryItem("disc_gloves"));
    EXPECT_FALSE(holder_.HasInventoryItem("cloud_hat"));
}

}  // namespace
