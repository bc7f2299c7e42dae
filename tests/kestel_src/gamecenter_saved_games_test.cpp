/*
 * Drives the blocking load and save calls of kestel_ios_gamecenter against a scripted provider and
 * checks what reaches the caller. A fixture_t settles the sign-in on construction; a test then
 * scripts the answers, calls load() or save(), and compares the output, the results given to the
 * finish callback, the stored state and the status texts. A save depends on the load before it on
 * the same fixture, since the copies found there decide whether a conflict is resolved first.
 * Answers scripted as held_t stay pending until released, which produces the timeouts and the late
 * completions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "kestel_src/gamecenter.h"
#include "kestel_src/scripted_gamekit.h"
#include "support/test_support.h"

namespace {

namespace gk = kestel::gamekit;
using kestel::ECloudService_LoadSnapshotResult;
using kestel::ECloudService_SaveSnapshotResult;
using kestel::ESavedGameLoadState;
using kestel::ESavedGameSaveState;
using test::held_t;
using test::scripted_copy_t;

// load() asks for this name and save() uses it by default; copies listed under another name are
// not handed back.
constexpr char const* name = "zuvella_saved_game";
// Long enough that a copy the script answers is never cut off; a held copy still ends the wait.
constexpr std::int64_t no_timeout_ms = 60000;
// For requests that nothing answers: the wait is sure to run out, so its length only costs test
// time.
constexpr std::int64_t short_timeout_ms = 150;
// When an answered copy must arrive before a held one times the wait out: long enough for the answer
// on a loaded machine, short enough to keep the test quick.
constexpr std::int64_t answer_then_timeout_ms = 3000;

// The fill value tells buffers of equal length apart, so a test can check whose data arrived and
// not just how much.
std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t v = 7) { return std::vector<std::uint8_t>(n, v); }

scripted_copy_t copy(std::size_t n, std::string copy_name = name) { return {.name = std::move(copy_name), .answer = bytes(n)}; }

// finishes collects each call of the finish callback, so comparing it with a one-element vector
// checks the result and also that the callback ran exactly once.
struct load_outcome_t {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<ECloudService_LoadSnapshotResult> finishes;

    // Sorting frees the tests from the order in which copies arrive: 20 and 10 bytes give {10, 20}
    // either way.
    std::vector<std::size_t> sorted_sizes() const {
        std::vector<std::size_t> sizes;
        for (auto const& o : out) sizes.push_back(o.size());
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    }
};

struct save_outcome_t {
    bool saved = false;
    std::vector<ECloudService_SaveSnapshotResult> finishes;
};

// The test shares ownership of the provider with the service, so it can change the script and read
// the recorded calls after gc was built. kit must stay declared before gc, whose initializer uses
// it.
struct fixture_t {
    std::shared_ptr<test::scripted_gamekit> kit = std::make_shared<test::scripted_gamekit>();
    std::unique_ptr<kestel::kestel_ios_gamecenter> gc = std::make_unique<kestel::kestel_ios_gamecenter>(kit);

    explicit fixture_t(bool signed_in = true) {
        // The player has to be replaced before the sign-in starts. A default player is not
        // authenticated, so the sign-in settles as signed out.
        if (!signed_in) kit->player_after_auth = {};
        gc->initialize_gamecenter(1);
        // initialize_gamecenter only starts the sign-in. Waiting for it here means that the first
        // load or save meets a settled state.
        gc->wait_auth(no_timeout_ms);
    }

    load_outcome_t load(std::int64_t timeout_ms = no_timeout_ms) {
        load_outcome_t o;
        o.out = {bytes(3, 9)};  // whatever the caller held before is replaced
        // The callback holds the local o by reference, so this relies on the result being
        // delivered before the blocking call returns.
        gc->load_snapshot_blocking(name, timeout_ms, o.out, [&](auto r) { o.finishes.push_back(r); });
        return o;
    }

    save_outcome_t save(std::vector<std::uint8_t> const& data, std::string const& save_name = name,
                        std::int64_t timeout_ms = no_timeout_ms) {
        save_outcome_t o;
        o.saved = gc->save_snapshot_blocking(data, save_name, timeout_ms, [&](auto r) { o.finishes.push_back(r); });
        return o;
    }

    // The status texts in `expected` are present with these values.
    void expect_msgs(std::map<std::string, std::string> const& expected, char const* what) const {
        auto const msgs = gc->get_msgs();
        for (auto const& [key, text] : expected) {
            // Stops at a missing key, for which at() would throw. The assertion leaves only this
            // helper and the calling test goes on, so the message carries the case and the key.
            ASSERT_TRUE(msgs.contains(key)) << what << ": " << key;
            EXPECT_EQ(msgs.at(key), text) << what << ": " << key;
        }
    }
};

TEST(GameCenterSavedGames, LoadHandsBackEveryCopyOfTheName) {
    fixture_t f;
    // The 5-byte copy belongs to another name: it counts in the total of 3, but only the 10 and 20
    // bytes are handed back.
    f.kit->fetch_answer = std::vector{copy(10), copy(5, "another_game"), copy(20)};
    load_outcome_t const o = f.load();
    EXPECT_EQ(o.sorted_sizes(), (std::vector<std::size_t>{10, 20}));
    EXPECT_EQ(o.finishes, std::vector{ECloudService_LoadSnapshotResult::Loaded});
    EXPECT_EQ(f.gc->load_state(), ESavedGameLoadState::Success);
    EXPECT_EQ(f.gc->loadedgames_total(), 3);
    f.expect_msgs({{"load_snapshot_num_games", "3"}}, "");
}

TEST(GameCenterSavedGames, LoadOutcomes) {
    struct case_t {
        char const* what;
        // Taking the provider's own answer type lets a row hold a list of copies, an error, no
        // list at all or a held answer.
        decltype(test::scripted_gamekit::fetch_answer) fetch;
        std::int64_t timeout_ms;
        std::vector<std::size_t> loaded;
        ECloudService_LoadSnapshotResult result;
        ESavedGameLoadState state;
        std::map<std::string, std::string> msgs;
    };
    scripted_copy_t const empty_copy{.name = name, .answer = bytes(0)};
    scripted_copy_t const failing_copy{.name = name, .answer = gk::error_t{.description = "broken"}};
    scripted_copy_t const held_copy{.name = name, .answer = held_t{}};
    // The list entry itself is nil here, so its one byte is never loaded and the expected sizes
    // leave it out.
    scripted_copy_t const nil_entry{.name = name, .answer = bytes(1), .listed_as_nil = true};
    using R = ECloudService_LoadSnapshotResult;
    using S = ESavedGameLoadState;
    // The number inside a text such as load_snapshot_1_error is the copy's position in the fetched
    // list, counted from 0: there the failing copy stands second, while in
    // load_snapshot_0_size_error the empty one stands first. An error without a description is
    // reported as "nullstr".
    case_t const cases[] = {
        {"no saved games", std::vector<scripted_copy_t>{}, no_timeout_ms, {}, R::NoSavedGames, S::Failure_NoSavedGamesFound,
         {{"load_snapshot_num_games", "0"}}},
        {"the only copy is empty", std::vector{empty_copy}, no_timeout_ms, {}, R::Failure, S::Failure_SizeWasZero,
         {{"load_snapshot_0_size_error", "0"}}},
        {"the fetch fails", gk::error_t{.description = "offline"}, no_timeout_ms, {}, R::Failure,
         S::Failure_LoadSavedGameIDs, {{"load_snapshot_error", "offline"}}},
        {"the fetch fails without text", gk::error_t{}, no_timeout_ms, {}, R::Failure, S::Failure_LoadSavedGameIDs,
         {{"load_snapshot_error", "nullstr"}}},
        {"the fetch lists nothing", std::nullopt, no_timeout_ms, {}, R::Failure, S::Failure_LoadSavedGameIDs,
         {{"savedGames was nil", ""}}},
        {"the fetch never answers", held_t{}, short_timeout_ms, {}, R::Timeout, S::Failure_Timeout, {}},
        // A load that misses a copy is not a success, even with another copy loaded.
        {"a copy fails beside one that loads", std::vector{copy(10), failing_copy}, no_timeout_ms, {10}, R::Failure,
         S::Failure_LoadSaveGameData, {{"load_snapshot_1_error", "broken"}}},
        {"a copy is empty beside one that loads", std::vector{empty_copy, copy(10)}, no_timeout_ms, {10}, R::Failure,
         S::Failure_SizeWasZero, {{"load_snapshot_0_size_error", "0"}}},
        {"a copy times out beside one that loads", std::vector{copy(10), held_copy}, answer_then_timeout_ms,
         {10}, R::Timeout, S::Failure_Timeout, {}},
        {"a nil entry beside a copy", std::vector{nil_entry, copy(10)}, no_timeout_ms, {10}, R::Failure,
         S::Failure_LoadSaveGameData, {{"load_snapshot_0_is_nil", ""}}},
    };
    for (auto const& c : cases) {
        // A new fixture for each row keeps the state, texts and held answers of one case out of
        // the next.
        fixture_t f;
        f.kit->fetch_answer = c.fetch;
        load_outcome_t const o = f.load(c.timeout_ms);
        EXPECT_EQ(o.sorted_sizes(), c.loaded) << c.what;
        EXPECT_EQ(o.finishes, std::vector{c.result}) << c.what;
        EXPECT_EQ(f.gc->load_state(), c.state) << c.what;
        // Only the listed keys are compared, so the empty maps of the timeout rows check no text.
        f.expect_msgs(c.msgs, c.what);
        // A completion that arrives after the caller gave up finds its state still there.
        f.kit->release_held();
    }
}

TEST(GameCenterSavedGames, LoadWhileSignedOutClearsTheOutputAndFetchesNothing) {
    fixture_t f(false);
    load_outcome_t const o = f.load();
    // load() puts three bytes into the output before the call, so an empty output shows that the
    // signed-out path cleared it.
    EXPECT_TRUE(o.out.empty());
    EXPECT_EQ(o.finishes, std::vector{ECloudService_LoadSnapshotResult::NotSignedIn});
    EXPECT_EQ(f.kit->fetch_calls, 0);
    f.expect_msgs({{"load_snapshot_error_not_signed_in", ""}}, "");
}

TEST(GameCenterSavedGames, ConflictIsResolvedOnceWithTheNewData) {
    fixture_t f;
    // Two copies under the same name are the conflict. The save below brings 400 bytes, more than
    // half of the largest copy (150 of 300), so it resolves before saving.
    f.kit->fetch_answer = std::vector{copy(100), copy(300)};
    ASSERT_EQ(f.load().finishes, std::vector{ECloudService_LoadSnapshotResult::Loaded});

    save_outcome_t const first = f.save(bytes(400, 1));
    EXPECT_TRUE(first.saved);
    EXPECT_EQ(first.finishes, std::vector{ECloudService_SaveSnapshotResult::Saved});
    ASSERT_EQ(f.kit->resolves.size(), 1u);
    // The first member holds the conflicting copies passed to the provider, the second the data
    // that replaces them.
    EXPECT_EQ(f.kit->resolves[0].first.size(), 2u);
    EXPECT_EQ(f.kit->resolves[0].second, bytes(400, 1));
    EXPECT_EQ(f.gc->resolve_count(), 1);
    f.expect_msgs({{"resolve_success", "1"},
                   {"resolve_ch_success", "1"},
                   {"resolve_ch_saved_games_src", "2"},
                   {"resolve_ch_saved_games_dst", "1"}},
                  "first save");
    ASSERT_EQ(f.kit->saves.size(), 1u);
    EXPECT_EQ(f.kit->saves[0].second, name);

    // Conflicting copies again: the process never resolves a second time.
    ASSERT_EQ(f.load().finishes, std::vector{ECloudService_LoadSnapshotResult::Loaded});
    EXPECT_TRUE(f.save(bytes(400, 2)).saved);
    EXPECT_EQ(f.kit->resolves.size(), 1u);
    // The text joins the number of copies from the last load and the number of resolutions so far:
    // the reload found 2 and 1 was made. One copy and no resolution would read "1-0".
    f.expect_msgs({{"resolve_no_conflicts", "2-1"}}, "second save");
}

TEST(GameCenterSavedGames, SaveOutcomes) {
    struct case_t {
        char const* what;
        std::vector<scripted_copy_t> loaded;  // loaded before the save when not empty
        std::vector<std::uint8_t> data;
        std::string save_name;
        std::optional<gk::error_t> resolve_error;
        decltype(test::scripted_gamekit::save_answer) save_answer;
        std::int64_t timeout_ms;
        ECloudService_SaveSnapshotResult result;
        ESavedGameSaveState state;
        std::size_t resolves;
        std::size_t saves;
        std::map<std::string, std::string> msgs;
    };
    using R = ECloudService_SaveSnapshotResult;
    using S = ESavedGameSaveState;
    // A resolution needs more than one loaded copy and new data larger than half of the largest.
    // With 300 and 50 bytes loaded, 150 bytes sit on the limit and are saved without resolving,
    // while 151 go over it. A refused resolution does not stop the save, so that row still ends in
    // Saved with one resolve and one save. An empty name or empty data fails before the provider
    // is called and leaves the state at None.
    case_t const cases[] = {
        {"one copy, nothing to resolve", {copy(50)}, bytes(10), name, {}, {}, no_timeout_ms, R::Saved, S::Success, 0, 1,
         {{"resolve_no_conflicts", "1-0"}, {"save_snapshot_success", ""}}},
        {"no more than half the largest copy", {copy(300), copy(50)}, bytes(150), name, {}, {}, no_timeout_ms, R::Saved,
         S::Success, 0, 1, {{"resolve_shapshot_not_large_enough", "150-300"}}},
        {"more than half the largest copy", {copy(300), copy(50)}, bytes(151), name, {}, {}, no_timeout_ms, R::Saved,
         S::Success, 1, 1, {{"resolve_success", "1"}}},
        {"the resolution is refused", {copy(10), copy(10)}, bytes(20), name, gk::error_t{.description = "nope"}, {},
         no_timeout_ms, R::Saved, S::Success, 1, 1, {{"resolve_ch_err", "nope"}}},
        {"the save is refused", {}, bytes(10), name, {}, gk::error_t{.description = "quota"}, no_timeout_ms, R::Failure,
         S::Failure_Snapshot, 0, 1, {{"save_snapshot_error", "quota"}, {"resolve_no_conflicts", "0-0"}}},
        {"the save is never confirmed", {}, bytes(10), name, {}, held_t{}, short_timeout_ms, R::Timeout,
         S::Failure_Timeout, 0, 1, {}},
        {"an empty name", {}, bytes(10), "", {}, {}, no_timeout_ms, R::Failure, S::None, 0, 0, {}},
        {"empty data", {}, bytes(0), name, {}, {}, no_timeout_ms, R::Failure, S::None, 0, 0, {}},
    };
    for (auto const& c : cases) {
        fixture_t f;
        // Rows without copies skip the load, so their save knows of no copies and the text reads
        // "0-0".
        if (!c.loaded.empty()) {
            f.kit->fetch_answer = c.loaded;
            ASSERT_EQ(f.load().finishes, std::vector{ECloudService_LoadSnapshotResult::Loaded}) << c.what;
        }
        f.kit->resolve_error = c.resolve_error;
        f.kit->save_answer = c.save_answer;
        save_outcome_t const o = f.save(c.data, c.save_name, c.timeout_ms);
        EXPECT_EQ(o.saved, c.result == R::Saved) << c.what;
        EXPECT_EQ(o.finishes, std::vector{c.result}) << c.what;
        EXPECT_EQ(f.gc->save_state(), c.state) << c.what;
        EXPECT_EQ(f.kit->resolves.size(), c.resolves) << c.what;
        EXPECT_EQ(f.kit->saves.size(), c.saves) << c.what;
        f.expect_msgs(c.msgs, c.what);
        // Answers a save that is still held while the fixture is alive, so the late confirmation
        // also passes through the service.
        f.kit->release_held();
    }
}

// Starts a thread that, once `held` saved-game requests are held (an earlier request that timed out
// and the current one), answers the oldest: a completion arriving while a later request waits.
std::thread answer_late_while_the_next_request_waits(test::scripted_gamekit& kit, std::size_t held) {
    // The thread refers to kit, so the caller must join it while the provider still exists. Its
    // polling has no time limit: it ends only if the caller really gets `held` requests pending.
    return std::thread([&kit, held] {
        while (kit.held_count() < held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kit.release_oldest_held();
    });
}

// A confirmation that comes after its save timed out is not the confirmation of the next save.
TEST(GameCenterSavedGames, LateSaveAnswerDoesNotAnswerTheNextSave) {
    fixture_t f;
    // This script stays in force for both saves, so the second one is held as well and can end
    // only by its own timeout.
    f.kit->save_answer = held_t{};
    ASSERT_EQ(f.save(bytes(10), name, short_timeout_ms).finishes, std::vector{ECloudService_SaveSnapshotResult::Timeout});

    test::LogCapture log;
    // Started first because save() blocks this thread. The timed-out save is still held, so the
    // count reaches 2 only when the second save is waiting, and the oldest request released is
    // then the first save's.
    std::thread late = answer_late_while_the_next_request_waits(*f.kit, 2);
    // One second leaves time for the late answer to arrive during this wait. Were it taken for
    // this save's confirmation, the result would be Saved.
    save_outcome_t const second = f.save(bytes(20), name, 1000);
    late.join();
    EXPECT_FALSE(second.saved);
    EXPECT_EQ(second.finishes, std::vector{ECloudService_SaveSnapshotResult::Timeout});
    EXPECT_EQ(f.gc->save_state(), ESavedGameSaveState::Failure_Timeout);
    EXPECT_FALSE(f.gc->get_msgs().contains("save_snapshot_success"));
    // Requests are numbered from 1, so this line shows that the dropped answer was the first
    // save's.
    EXPECT_EQ(log.lines_with("gamecenter save request 1 answered after the caller gave up").size(), 1u) << log.text();
    f.kit->release_held();
}

// A fetch answered after its load timed out leaves the next load's state, texts and copies alone.
TEST(GameCenterSavedGames, LateLoadAnswerDoesNotReachTheNextLoad) {
    fixture_t f;
    f.kit->fetch_answer = held_t{};
    ASSERT_EQ(f.load(short_timeout_ms).finishes, std::vector{ECloudService_LoadSnapshotResult::Timeout});

    // The next load lists two copies and waits for the second; meanwhile the first fetch fails late.
    f.kit->fetch_answer = std::vector{copy(10), scripted_copy_t{.name = name, .answer = held_t{}}};
    test::LogCapture log;
    std::thread late = answer_late_while_the_next_request_waits(*f.kit, 2);
    load_outcome_t const second = f.load(1000);
    late.join();
    EXPECT_EQ(second.finishes, std::vector{ECloudService_LoadSnapshotResult::Timeout});
    EXPECT_EQ(second.sorted_sizes(), std::vector<std::size_t>{10});
    EXPECT_EQ(f.gc->load_state(), ESavedGameLoadState::Failure_Timeout);
    // Both copies on the second load's list count, although one never arrived in time.
    EXPECT_EQ(f.gc->loadedgames_total(), 2);
    // The late failure would have left this text if it had been taken for the current load's
    // fetch.
    EXPECT_FALSE(f.gc->get_msgs().contains("load_snapshot_error"));
    EXPECT_EQ(log.lines_with("gamecenter load request 1 : the fetch answered after the caller gave up").size(), 1u)
        << log.text();

    // The second load's own copy, late as well, is dropped too.
    f.kit->release_held();
    EXPECT_EQ(f.gc->load_state(), ESavedGameLoadState::Failure_Timeout);
    EXPECT_EQ(log.lines_with("gamecenter load request 2 : a copy answered after").size(), 1u);
}

TEST(GameCenterSavedGames, SaveWhileSignedOutFailsWithoutTouchingTheProvider) {
    fixture_t f(false);
    save_outcome_t const o = f.save(bytes(10));
    EXPECT_FALSE(o.saved);
    // The finish callback runs even though nothing was started, so a caller can rely on it for the
    // signed-out case too.
    EXPECT_EQ(o.finishes, std::vector{ECloudService_SaveSnapshotResult::NotSignedIn});
    EXPECT_TRUE(f.kit->saves.empty());
    f.expect_msgs({{"save_snapshot_error_not_signed_in", ""}}, "");
}

TEST(GameCenterSavedGames, StateNamesForThePage) {
    EXPECT_EQ(kestel::saved_game_load_state_name(ESavedGameLoadState::Failure_Timeout), "Failure_Timeout");
    // The casts give values outside the named states, a negative one included, and the lookup must
    // fall back to "Unknown" for them.
    EXPECT_EQ(kestel::saved_game_load_state_name(static_cast<ESavedGameLoadState>(11)), "Unknown");
    EXPECT_EQ(kestel::saved_game_save_state_name(ESavedGameSaveState::Failure_Snapshot), "Failure_Snapshot");
    EXPECT_EQ(kestel::saved_game_save_state_name(static_cast<ESavedGameSaveState>(7)), "Unknown");
    EXPECT_EQ(kestel::saved_game_save_state_name(static_cast<ESavedGameSaveState>(-1)), "Unknown");
}

}  // namespace
