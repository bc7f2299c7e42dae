/*
 * Runs the saved game writer and loader against real files in a folder of each test's own. A save
 * is handed to a background writer through the loading info; the tests wait for its queue and then
 * read the files, the status and the sizes it left. Replacing the info's packer lets a test spoil
 * the bytes, hold the writer up or make it fail. Between them the tests cover the backups, the
 * fallback when a file cannot be written, the order of waiting saves, the pending change counters
 * and the fate of unreadable files.
 */
#include "game_src/saves/saved_game_storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "game_src/events/post_player_events.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/session/game_data.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/saves/saved_game_merge.h"
#include "kestel_src/storage.h"
#include "misc_src/raw_container.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using game::EParsedDataSrc;
using game::kSavedGameFiles;
using game::preference_map_t;
using game::SavedGameHolderLoadingInfo;
using bytes_t = std::vector<unsigned char>;

// A preference folder of the test's own, with a loading info whose writer runs for real.
class SavedGameStorage : public ::testing::Test {
protected:
    // The folder carries the running test's name, which keeps the tests' files apart. Members
    // initialise in declaration order, so the preference folder is in place before the loading
    // info is made.
    SavedGameStorage()
        : prefs_(std::string("saved_game_storage_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()),
          info_(std::make_shared<SavedGameHolderLoadingInfo>()) {}

    fs::path file(std::size_t i) const { return fs::path(prefs_.app_folder()) / kSavedGameFiles[i]; }
    std::optional<bytes_t> read(std::size_t i) const { return kestel::storage::read(kSavedGameFiles[i]); }
    // Puts bytes on disc without the game's writer, for contents it would not produce. The folder
    // is created first because no save may have run yet, and the temporary stream closes at the
    // end of the statement, so the bytes can be read at once.
    void write(std::size_t i, bytes_t const& bytes) const {
        fs::create_directories(prefs_.app_folder());
        std::ofstream(file(i), std::ios::binary)
            .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Keeps two failures apart: -2 means there is no file, -1 means the file is there but gives no
    // progress.
    static std::int64_t progress(std::optional<bytes_t> const& bytes) {
        if (!bytes)
            return -2;
        return game::ns_savedgameutil::rawdata_to_parseddata_func(*bytes, EParsedDataSrc::LocalDisc).progress_;
    }
    // Requests a save with no cloud proxy and waits for the writer; without the wait the checks
    // that follow would race with it.
    void save(preference_map_t const& map, std::uint32_t progress) {
        game::SaveFunction_Async(info_, nullptr, 1000, map, progress);
        info_->que_local.wait();
    }
    static preference_map_t at(std::int64_t progress) {
        return {{"game_progress", std::to_string(progress)}, {"inventory_item.zen", "1"}};
    }

    test::ScopedPrefFolder prefs_;
    std::shared_ptr<SavedGameHolderLoadingInfo> info_;
};

// The container is the eight letters of its mark followed by eight zero bytes. As no earlier copy
// exists to keep as a backup, all three files receive this same content.
TEST_F(SavedGameStorage, AnEmptyMapIsTheSixteenByteContainerAndReadsBackWithoutProgress) {
    save({}, 0);
    bytes_t const expected = {'t', 'o', 'p', 'n', 'g', 'z', 'i', 'p', 0, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < kSavedGameFiles.size(); ++i)
        EXPECT_EQ(read(i), expected) << kSavedGameFiles[i];
    auto const parsed = game::ns_savedgameutil::rawdata_to_parseddata_func(*read(0), EParsedDataSrc::LocalDisc);
    EXPECT_TRUE(parsed.prefstrings_.empty());
    EXPECT_EQ(parsed.progress_, -1);
    EXPECT_EQ(info_->local_save_status.load(), 3);
}

// Three saves of 10, 20 and 30 leave the files in falling order: 30, 20, 10.
TEST_F(SavedGameStorage, EachSaveKeepsTheTwoBestEarlierCopiesAsBackups) {
    for (std::int64_t p : {10, 20, 30})
        save(at(p), static_cast<std::uint32_t>(p));
    EXPECT_EQ(progress(read(0)), 30);
    EXPECT_EQ(progress(read(1)), 20);
    EXPECT_EQ(progress(read(2)), 10);

    // A save whose bytes read as nothing reaches the first file only: the progress survives it.
    info_->packer = [](std::string_view) { return bytes_t{'x', 'y'}; };
    save(at(40), 40);
    // The file exists but cannot be read, so this is -1 and not -2.
    EXPECT_EQ(progress(read(0)), -1);
    auto const copies = game::LoadSGHRawDataBlocking_Disc(*info_);
    // The loader returns the unreadable copy too. The count must be three for the list of sources
    // below to match it entry by entry.
    ASSERT_EQ(copies.size(), 3u);
    auto candidates = game::ns_savedgameutil::rawdatas_to_parsed_datas(copies, std::vector(3, EParsedDataSrc::LocalDisc));
    game::SavedGameHolder holder;
    game::ImportParsedSavedGameDatas(holder, *info_, std::move(candidates));
    // The 30 that stood in the first file was moved to a backup before the bad bytes replaced it.
    // It now wins over the 20 and the unreadable copy.
    EXPECT_EQ(holder.GameProgress(), 30);
    EXPECT_EQ(info_->import_status.load(), 2u);
}

TEST_F(SavedGameStorage, WhenTheFirstFileCannotBeWrittenTheSecondTakesTheSave) {
    save(at(10), 10);
    fs::remove(file(0));
    fs::create_directories(file(0));  // a folder in the file's place: the rename over it fails
    save(at(20), 20);
    // One file holding the save is enough for it to count as stored: the status is 3 and the last
    // progress 20, although the first file failed.
    EXPECT_EQ(progress(read(1)), 20);
    EXPECT_EQ(info_->local_save_status.load(), 3);
    EXPECT_EQ(info_->last_local_progress.load(), 20);
}

// The copies list holds just the files found, so copies[0] is the third file here. The sizes are
// indexed by file instead, with -1 for one that is absent.
TEST_F(SavedGameStorage, OnlyTheLastBackupPresentIsTheOneLocalCandidate) {
    write(2, misc::raw_compress("game_progress:70\ninventory_item.zen:1\n"));
    auto const copies = game::LoadSGHRawDataBlocking_Disc(*info_);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(info_->file_sizes[2].load(), static_cast<std::int64_t>(copies[0].size()));
    EXPECT_EQ(info_->file_sizes[0].load(), -1);
    game::SavedGameHolder holder;
    game::ImportParsedSavedGameDatas(
        holder, *info_, game::ns_savedgameutil::rawdatas_to_parsed_datas(copies, {EParsedDataSrc::LocalDisc}));
    EXPECT_EQ(holder.GameProgress(), 70);
    EXPECT_TRUE(holder.HasInventoryItem("zen"));
}

// The writer takes the newest snapshot: one that a newer request replaced while it waited is never
// written, so an older snapshot cannot land after a newer one. The requests return while the writer
// is held up.
TEST_F(SavedGameStorage, TheWriterTakesOnlyTheNewestWaitingSnapshotAndNeverBlocksTheRequest) {
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    std::vector<std::string> packed;
    // Records each text the writer packs, then holds the writer until the test releases it. It
    // captures locals by reference, so the queue must be drained before the test ends.
    info_->packer = [&](std::string_view text) {
        std::unique_lock lock(mutex);
        packed.emplace_back(text);
        cv.wait(lock, [&] { return release; });
        return game::PackSavedGameText(text);
    };
    // If a request waited for its save to be packed, this loop would never reach the release below
    // and the test would hang.
    for (std::int64_t p : {10, 20, 30, 40})
        game::SaveFunction_Async(info_, nullptr, 1000, at(p), static_cast<std::uint32_t>(p));
    {
        // The flag is set under the mutex the writer waits with, so the wake-up cannot slip in
        // between its check and its sleep. Later packs find the flag set and pass straight
        // through.
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    info_->que_local.wait();
    // Two outcomes are possible. If the writer picked up 10 before the other requests came, it
    // packs 10 and then 40; if it started after them, it packs 40 alone.
    ASSERT_GE(packed.size(), 1u);
    ASSERT_LE(packed.size(), 2u);
    EXPECT_NE(packed.back().find("game_progress:40"), std::string::npos);
    EXPECT_EQ(progress(read(0)), 40);
}

// The change counters clear only when the files hold the save; a failed write keeps them, the next
// request retries, and an encoder failure is a failed save the notices report.
TEST_F(SavedGameStorage, ChangesStayPendingUntilAWriteStoresThem) {
    game::SavedGameHolder holder;
    holder.InsertInventoryItem("telescope");
    ASSERT_NE(holder.ImportantChanges(), 0u);
    // The return type is spelled out because a lambda that just throws would deduce void, which
    // does not fit a packer that returns bytes.
    info_->packer = [](std::string_view) -> bytes_t { throw std::runtime_error("encoder refused"); };
    test::LogCapture log;
    holder.SaveIfImportant(info_, nullptr);
    info_->que_local.wait();
    holder.SaveIfImportant(info_, nullptr);  // settles the failed request and sends a new one
    info_->que_local.wait();
    EXPECT_EQ(info_->local_save_status.load(), 2);
    // Two failed attempts have gone by and the telescope is still pending, so a later request has
    // something to save.
    EXPECT_NE(holder.ImportantChanges(), 0u);
    EXPECT_FALSE(read(0).has_value());
    EXPECT_GE(log.lines_with("encoder refused").size(), 1u) << log.text();
    game::post_player_memory_t memory;
    auto const messages = game::SaveStatusMessages(memory, 2, 2, 0, false, 0.0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Save game failed");

    info_->packer = &game::PackSavedGameText;
    holder.SaveIfImportant(info_, nullptr);  // the failed one settled: this one retries
    info_->que_local.wait();
    holder.SaveIfImportant(info_, nullptr);  // settles the stored one
    // The counters clear in the call that settles the request, not when the writer finishes, which
    // is why one more SaveIfImportant comes first.
    EXPECT_EQ(holder.ImportantChanges(), 0u);
    EXPECT_EQ(holder.MinorChanges(), 0u);
    EXPECT_EQ(info_->local_save_status.load(), 3);
    EXPECT_EQ(progress(read(0)), holder.GameProgress());
}

// The first file has the container's mark but breaks off after nine bytes, the second is plain
// noise. The name ".unreadable" is already taken for the second, so it gets a number and the older
// file is not overwritten.
TEST_F(SavedGameStorage, UnreadableFilesAreKeptAsideUnderANewName) {
    write(0, {'t', 'o', 'p', 'n', 'g', 'z', 'i', 'p', 1});
    write(1, {'n', 'o', 'i', 's', 'e'});
    fs::create_directories(prefs_.app_folder());
    std::ofstream(fs::path(prefs_.app_folder()) / (std::string(kSavedGameFiles[1]) + ".unreadable")) << "older";
    test::LogCapture log;
    game::KeepSavedGameFilesAside();
    EXPECT_FALSE(fs::exists(file(0)));
    EXPECT_FALSE(fs::exists(file(1)));
    EXPECT_TRUE(fs::exists(file(0).string() + ".unreadable"));
    EXPECT_TRUE(fs::exists(file(1).string() + ".unreadable1"));
    // Two lines for three file names: the third file does not exist, and nothing is logged for it.
    EXPECT_EQ(log.lines_with("Kept the unreadable saved game").size(), 2u) << log.text();
}

}  // namespace
