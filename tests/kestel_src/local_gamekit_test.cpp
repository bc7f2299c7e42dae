/*
 * Runs the game center service on a local backend that keeps leaderboards and saved games as
 * files. Each `local_fixture` builds a service over an emptied folder, and tests wait for sign-in
 * before they use it. Saves and loads block until they are answered, while leaderboard rows arrive
 * later and are polled for. Many tests put files into the folder directly, to play another device
 * or a damaged file, and then check what the service reports and what is left on disk. The last
 * tests cover the file formats and the rules for names on their own.
 */
#include "kestel_src/detail/local_gamekit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kestel_src/detail/local_cloud_files.h"
#include "kestel_src/gamecenter.h"
#include "kestel_src/storage.h"

namespace {

namespace fs = std::filesystem;
namespace lc = kestel::local_cloud;
using kestel::ECloudService_LoadSnapshotResult;
using kestel::elocal_gamecenter_mode;

constexpr char const* game_name = "zuvella_saved_game";
// Long enough that no wait in these tests should end by time, so a failed call points to the
// service and not to a slow machine.
constexpr std::int64_t no_timeout_ms = 60000;

using copies = std::vector<std::vector<std::uint8_t>>;

// A block of one repeated byte. Giving each copy its own length and value shows which one came
// back.
std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t v = 7) { return std::vector<std::uint8_t>(n, v); }

// The local service over a cloud folder of this test's own, emptied first.
struct local_fixture {
    // Relative, because `storage::read` takes names inside the preference folder. It ends in a
    // slash, since `path` and `read_raw` simply append to it.
    std::string folder;  // inside the preference folder
    std::unique_ptr<kestel::kestel_ios_gamecenter> gc;

    explicit local_fixture(elocal_gamecenter_mode mode = elocal_gamecenter_mode::signed_in) {
        // The running test's name keeps tests out of each other's files. It also means that a
        // fixture can only be made inside a running test, as there is no current test otherwise.
        folder = std::string("gamecenter_test/") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/cloud/";
        // Has to happen before the service exists, so that it never sees files left by an earlier
        // run or by an earlier fixture in the same test.
        fs::remove_all(path(""));
        gc = std::make_unique<kestel::kestel_ios_gamecenter>(kestel::make_local_gamekit(
            {.mode = mode, .player_name = "alice", .device_name = "here", .cloud_folder = folder}));
        // Sign-in may still be under way when the constructor returns, so tests call `wait_auth`
        // before they rely on its outcome.
        gc->initialize_gamecenter(1);
    }

    fs::path path(std::string const& rel) const { return fs::path(*kestel::storage::get_pref_dir()) / (folder + rel); }

    // Writes past the service, so a test can plant any bytes. The stream is a temporary that
    // closes at the end of the statement, so the file is complete when this returns.
    void write_raw(std::string const& rel, std::vector<std::uint8_t> const& data) const {
        fs::create_directories(path(rel).parent_path());
        std::ofstream(path(rel), std::ios::binary).write(reinterpret_cast<char const*>(data.data()),
                                                         static_cast<std::streamsize>(data.size()));
    }
    // Call it only for a file that must exist: the result is dereferenced without a check.
    std::vector<std::uint8_t> read_raw(std::string const& rel) const {
        return *kestel::storage::read(folder + rel);
    }

    // Polls until `ready` holds; the deadline only keeps a broken build from hanging.
    template <typename Ready>
    static bool eventually(Ready&& ready) {
        // A steady clock, so that a change of the system time can neither shorten nor stretch the
        // wait.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Null means that no answer has arrived yet, while an empty list is an answer, for example
    // after an error. If the deadline passes, the expectation fails and null is returned.
    std::shared_ptr<std::vector<kestel::leaderboard_entry_t> const> rows(std::string const& id) {
        std::shared_ptr<std::vector<kestel::leaderboard_entry_t> const> r;
        EXPECT_TRUE(eventually([&] { return (r = gc->update_leaderboard(id)) != nullptr; }));
        return r;
    }

    std::pair<std::vector<std::vector<std::uint8_t>>, ECloudService_LoadSnapshotResult> load() {
        std::vector<std::vector<std::uint8_t>> out;
        std::optional<ECloudService_LoadSnapshotResult> result;
        gc->load_snapshot_blocking(game_name, no_timeout_ms, out, [&](auto r) { result = r; });
        // Sorted by size so that the tests do not depend on the order in which the copies arrive.
        // Copies that are loaded together therefore need different sizes.
        std::sort(out.begin(), out.end(), [](auto const& a, auto const& b) { return a.size() < b.size(); });
        // `value` throws if the callback never ran, so every load here also checks that the result
        // is reported before the blocking call returns.
        return {out, result.value()};
    }

    bool save(std::vector<std::uint8_t> const& data, std::string const& name = game_name) {
        return gc->save_snapshot_blocking(data, name, no_timeout_ms, [](auto) {});
    }

    std::string msg(std::string const& key) const {
        auto const msgs = gc->get_msgs();
        // A missing key gives a visible word instead of an exception, which keeps it apart from an
        // empty message and shows up in the failure text.
        return msgs.contains(key) ? msgs.at(key) : "<absent>";
    }
};

// The file name joins the game's name and the device's name with "@". "here" is the device name
// given to the service in the fixture.
std::string own_copy() { return std::string("savedgames/") + game_name + "@here.sav"; }
// The same game from a different device. Having both files in the folder is what makes a conflict.
std::string other_copy() { return std::string("savedgames/") + game_name + "@other-phone.sav"; }

TEST(LocalGameCenter, SignsInAsTheLocalUserUnlessToldOtherwise) {
    struct case_t {
        elocal_gamecenter_mode mode;
        int wait;
        char const* name;
    };
    // 0 stands for signed in and 1 for signed out. The failing mode still signs in, because its
    // failures are meant for the calls that come afterwards.
    for (auto const& c : {case_t{elocal_gamecenter_mode::signed_in, 0, "alice"},
                          case_t{elocal_gamecenter_mode::signed_out, 1, ""},
                          case_t{elocal_gamecenter_mode::fail, 0, "alice"}}) {
        local_fixture f(c.mode);
        EXPECT_EQ(f.gc->wait_auth(no_timeout_ms), c.wait);
        EXPECT_EQ(f.gc->get_player_name(), c.name);
    }
    local_fixture f;
    ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 0);
    EXPECT_EQ(f.gc->get_player_id(), "T:local.alice");
}

TEST(LocalGameCenter, SigningInAgainWhileToldToStaySignedOutIsAShownViewThatFails) {
    local_fixture f(elocal_gamecenter_mode::signed_out);
    ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 1);
    EXPECT_EQ(f.gc->num_gui(), 0);
    f.gc->start_auth_gui();
    // The count goes up although the sign-in fails again: it tells how often a view was shown, not
    // how often it helped.
    EXPECT_EQ(f.gc->num_gui(), 1);
    EXPECT_EQ(f.gc->wait_auth(no_timeout_ms), 1);
    EXPECT_FALSE(f.gc->is_signedin());
    EXPECT_FALSE(f.gc->is_auth_running());
}

TEST(LocalGameCenter, LeaderboardRowsComeFromTheFileRankedAndCutToTen) {
    local_fixture f;
    std::vector<lc::leaderboard_row_t> others;
    // Eleven rows with values 1100 down to 100. With the player's own row there are twelve, two
    // more than the service returns.
    for (int i = 11; i >= 1; --i) others.push_back({.player_key = "p" + std::to_string(i), .display_name = "P", .value = i * 100});
    f.write_raw("leaderboards/jumps.lb", lc::encode_leaderboard(others));
    ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 0);

    // Scores are stored in thousandths, so 0.65 becomes 650 and ranks between 700 and 600. That
    // makes it the sixth row and pushes 200 and 100 off the list.
    f.gc->publish_to_leaderboard("jumps", {.first = 0.65f, .kind = 2});
    // The report is answered before the fetch that follows it: the rows hold the new score.
    auto rows = f.rows("jumps");
    ASSERT_EQ(rows->size(), 10u);
    std::vector<std::int64_t> values;
    for (auto const& r : *rows) values.push_back(*r.score);
    EXPECT_EQ(values, (std::vector<std::int64_t>{1100, 1000, 900, 800, 700, 650, 600, 500, 400, 300}));
    EXPECT_EQ((*rows)[5].player_id, "T:local.alice");
    // Names of other players are known once their rows have been fetched.
    ASSERT_NE(f.gc->playerid_to_playername("T:p11"), nullptr);

    // A later report replaces the player's row.
    f.gc->publish_to_leaderboard("jumps", {.first = 2.0f, .kind = 2});
    // A fetch may still return rows from before the second report, so the test polls until the
    // player leads.
    ASSERT_TRUE(local_fixture::eventually([&] {
        auto const r = f.gc->update_leaderboard("jumps");
        return r && !r->empty() && r->front().player_id == "T:local.alice";
    }));
    std::string error;
    auto const stored = lc::decode_leaderboard(f.read_raw("leaderboards/jumps.lb"), error);
    ASSERT_TRUE(stored.has_value()) << error;
    // The file keeps all twelve rows, as the cut to ten applies only to what is returned. A
    // thirteenth row would mean that the second report was added instead of replacing the first.
    EXPECT_EQ(stored->size(), 12u);
    EXPECT_EQ(stored->front().value, 2000);
}

TEST(LocalGameCenter, CorruptLeaderboardIsAnErrorAndIsKeptAsideByTheNextReport) {
    local_fixture f;
    // A correct magic followed by the largest possible count and no rows at all. The reader has to
    // check the count against the file's size before it trusts it.
    f.write_raw("leaderboards/jumps.lb", {'Z', 'L', 'B', '1', 0xff, 0xff, 0xff, 0xff});
    ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 0);
    // The error is answered with an empty list rather than null, otherwise the polling in `rows`
    // would run into its deadline.
    EXPECT_TRUE(f.rows("jumps")->empty());
    EXPECT_EQ(f.msg("update_leaderboard_error").rfind("corrupt leaderboard file jumps", 0), 0u) << f.msg("update_leaderboard_error");

    f.gc->publish_to_leaderboard("jumps", {.fourth = 3.0f, .kind = 4});
    ASSERT_TRUE(local_fixture::eventually([&] {
        auto const r = f.gc->update_leaderboard("jumps");
        return r && r->size() == 1;
    }));
    // The next report starts a new file with one row, and the damaged one is renamed so that its
    // bytes are not lost.
    EXPECT_TRUE(fs::exists(f.path("leaderboards/jumps.lb.bad")));
}

TEST(LocalGameCenter, NamesThatWouldLeaveTheFolderAreRefused) {
    local_fixture f;
    ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 0);
    EXPECT_TRUE(f.rows("../jumps")->empty());
    EXPECT_EQ(f.msg("update_leaderboard_error"), "invalid leaderboard identifier");
    EXPECT_FALSE(f.save(bytes(10), "../../escape"));
    EXPECT_EQ(f.msg("save_snapshot_error"), "invalid saved game name");
    EXPECT_FALSE(fs::exists(f.path("../escape@here.sav")));
}

TEST(LocalGameCenter, TwoCopiesLoadAndTheConflictIsResolvedOnce) {
    local_fixture f;
    f.write_raw(other_copy(), lc::encode_saved_game(bytes(300, 1)));
    f.write_raw("savedgames/leftover.sav.tmp", bytes(5));  // an interrupted write is no copy
    ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 0);

    // 100 bytes are less than half of the 300 in the other copy, so a save this small must not
    // settle the conflict and both copies stay.
    ASSERT_TRUE(f.save(bytes(100, 2)));
    auto [out, result] = f.load();
    EXPECT_EQ(result, ECloudService_LoadSnapshotResult::Loaded);
    EXPECT_EQ(out, (copies{bytes(100, 2), bytes(300, 1)}));

    // 400 bytes are more than half of the largest copy: both copies give way to one.
    ASSERT_TRUE(f.save(bytes(400, 3)));
    EXPECT_EQ(f.gc->resolve_count(), 1);
    EXPECT_FALSE(fs::exists(f.path(other_copy())));
    std::tie(out, result) = f.load();
    EXPECT_EQ(result, ECloudService_LoadSnapshotResult::Loaded);
    EXPECT_EQ(out, copies{bytes(400, 3)});

    // Brings the other device's copy back to create a second conflict for the same service.
    f.write_raw(other_copy(), lc::encode_saved_game(bytes(300, 4)));
    ASSERT_EQ(f.load().second, ECloudService_LoadSnapshotResult::Loaded);
    // By size alone these 500 bytes would settle it again, but this service has already resolved
    // once. The count stays at 1 and the other device's file is left alone.
    ASSERT_TRUE(f.save(bytes(500, 5)));
    EXPECT_EQ(f.gc->resolve_count(), 1);
    EXPECT_TRUE(fs::exists(f.path(other_copy())));
    EXPECT_EQ(f.msg("resolve_no_conflicts"), "2-1");
}

TEST(LocalGameCenter, UnreadableCopyFailsTheLoadAndNothingElse) {
    struct case_t {
        char const* what;
        std::vector<std::uint8_t> file;
        bool oversized = false;
    };
    std::vector<std::uint8_t> short_data = lc::encode_saved_game(bytes(20));
    // The header still promises 20 bytes while only 19 follow.
    short_data.resize(short_data.size() - 1);
    case_t const cases[] = {
        {"not a saved game", bytes(40, 'x')},
        {"shorter than its header says", short_data},
        {"larger than any saved game", {}, true},
    };
    for (auto const& c : cases) {
        local_fixture f;
        f.write_raw(other_copy(), c.file);
        // Makes the file one byte too large without writing that much data, so the size limit can
        // be tested cheaply.
        if (c.oversized) fs::resize_file(f.path(other_copy()), lc::max_saved_game_file_bytes + 1);  // sparse
        ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 0);
        // A save writes this device's own file and must succeed whatever the other copy looks
        // like.
        ASSERT_TRUE(f.save(bytes(10, 1))) << c.what;

        auto const [out, result] = f.load();
        // The readable copy is handed over even though the whole load counts as a failure. Callers
        // must not take Failure to mean that nothing was loaded.
        EXPECT_EQ(out, copies{bytes(10, 1)}) << c.what;
        EXPECT_EQ(result, ECloudService_LoadSnapshotResult::Failure) << c.what;
        EXPECT_EQ(f.gc->load_state(), kestel::ESavedGameLoadState::Failure_LoadSaveGameData) << c.what;
        // Copies are listed by file name: "...@here.sav" before "...@other-phone.sav".
        EXPECT_EQ(f.msg("load_snapshot_1_error").rfind("corrupt saved game", 0), 0u) << c.what << f.msg("load_snapshot_1_error");
    }
}

TEST(LocalGameCenter, CorruptOwnCopyIsKeptAsideWhenSaving) {
    local_fixture f;
    f.write_raw(own_copy(), bytes(33, 'x'));
    ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 0);
    ASSERT_TRUE(f.save(bytes(10, 1)));
    // The damaged file is moved aside before the new one takes its name. The load below returns a
    // single copy, so a ".bad" file does not count as one.
    EXPECT_EQ(f.read_raw(own_copy() + ".bad"), bytes(33, 'x'));
    EXPECT_EQ(f.load(), std::pair(copies{bytes(10, 1)}, ECloudService_LoadSnapshotResult::Loaded));
}

TEST(LocalGameCenter, SignedOutAndFailingModesReachTheFailurePaths) {
    {
        // The inner block ends this service before the next fixture empties the same folder, which
        // both share because they run in one test.
        local_fixture f(elocal_gamecenter_mode::signed_out);
        ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 1);
        EXPECT_EQ(f.load().second, ECloudService_LoadSnapshotResult::NotSignedIn);
        EXPECT_FALSE(f.save(bytes(10)));
    }
    local_fixture f(elocal_gamecenter_mode::fail);
    ASSERT_EQ(f.gc->wait_auth(no_timeout_ms), 0);
    EXPECT_EQ(f.load().second, ECloudService_LoadSnapshotResult::Failure);
    EXPECT_NE(f.msg("load_snapshot_error").find("ZUV_GAMECENTER=fail"), std::string::npos);
    EXPECT_FALSE(f.save(bytes(10)));
    EXPECT_EQ(f.gc->save_state(), kestel::ESavedGameSaveState::Failure_Snapshot);
    EXPECT_TRUE(f.rows("jumps")->empty());
    // A failing backend must leave no trace: the folder was removed by the fixture and is not
    // created again.
    EXPECT_FALSE(fs::exists(f.path("")));
}

TEST(LocalCloudFiles, LeaderboardFilesRoundTrip) {
    // Covers a negative score, the largest 64-bit value and a missing display name, all of which
    // must survive unchanged.
    std::vector<lc::leaderboard_row_t> const rows{{.player_key = "a", .display_name = "Ann", .value = -5},
                                                  {.player_key = "b", .display_name = "", .value = INT64_MAX}};
    std::string error;
    auto const decoded = lc::decode_leaderboard(lc::encode_leaderboard(rows), error);
    ASSERT_TRUE(decoded.has_value()) << error;
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0].display_name, "Ann");
    EXPECT_EQ((*decoded)[0].value, -5);
    EXPECT_EQ((*decoded)[1].value, INT64_MAX);
    EXPECT_TRUE(lc::decode_leaderboard(lc::encode_leaderboard({}), error).value().empty());
}

TEST(LocalCloudFiles, MalformedLeaderboardFilesAreRefused) {
    std::vector<std::uint8_t> const good = lc::encode_leaderboard({{.player_key = "a", .display_name = "Ann", .value = 1}});
    // Changes one thing in a fresh copy of a valid file, so each case can only be refused for that
    // reason.
    auto with = [&](auto change) {
        std::vector<std::uint8_t> b = good;
        change(b);
        return b;
    };
    struct case_t {
        char const* what;
        std::vector<std::uint8_t> file;
    };
    // The bytes used here follow the layout: the magic in 0 to 3, the row count in 4 to 7, and the
    // length of the first key from byte 8 on. The last case is encoded without complaint, so it is
    // the decoder that insists on a player key.
    case_t const cases[] = {
        {"empty", {}},
        {"another magic", with([](auto& b) { b[3] = '2'; })},
        {"no count", {'Z', 'L', 'B', '1', 1}},
        {"a count the file cannot hold", with([](auto& b) { b[4] = b[5] = b[6] = b[7] = 0xff; })},
        {"a key longer than the file", with([](auto& b) { b[8] = 0xff; })},
        {"a cut value", with([](auto& b) { b.pop_back(); })},
        {"a byte after the last row", with([](auto& b) { b.push_back(0); })},
        {"a row without a player", lc::encode_leaderboard({{.player_key = "", .display_name = "x", .value = 1}})},
    };
    for (auto const& c : cases) {
        std::string error;
        EXPECT_FALSE(lc::decode_leaderboard(c.file, error).has_value()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(LocalCloudFiles, SavedGameFilesHoldExactlyTheirData) {
    std::string error;
    // Zero bytes are a valid saved game and must come back as empty data, not as an error.
    for (std::size_t n : {0u, 1u, 1000u}) EXPECT_EQ(lc::decode_saved_game(lc::encode_saved_game(bytes(n)), error), bytes(n));

    std::vector<std::uint8_t> huge_size = lc::encode_saved_game(bytes(4));
    // Sets all eight bytes of the size field to the maximum. Adding the header's length to such a
    // size would wrap around and could make the file look long enough.
    std::fill(huge_size.begin() + 4, huge_size.begin() + 12, 0xff);
    std::vector<std::uint8_t> extra = lc::encode_saved_game(bytes(4));
    extra.push_back(0);
    for (auto const& file : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'Z', 'S', 'G', '1', 0}, huge_size, extra}) {
        // Cleared for each file, so that a message left by the previous one cannot satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(lc::decode_saved_game(file, error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST(LocalGameCenterSettings, ModeNamesAndNames) {
    EXPECT_EQ(kestel::parse_local_gamecenter_mode("signed_in"), elocal_gamecenter_mode::signed_in);
    EXPECT_EQ(kestel::parse_local_gamecenter_mode("signed_out"), elocal_gamecenter_mode::signed_out);
    EXPECT_EQ(kestel::parse_local_gamecenter_mode("fail"), elocal_gamecenter_mode::fail);
    // Mode names are matched with their exact case.
    EXPECT_EQ(kestel::parse_local_gamecenter_mode("FAIL"), std::nullopt);

    struct name_case_t {
        char const* user;
        char const* logname;
        std::string name;
    };
    std::string const long_name(100, 'n');
    // The first name wins and the second is the fallback. Control characters are dropped, and if
    // nothing is left the name is "Player"; long names are cut to 64. The literal with \x7f is
    // split because the following c would otherwise be read as part of the hex number.
    name_case_t const names[] = {
        {"alice", "bob", "alice"},
        {"", "bob", "bob"},
        {nullptr, nullptr, "Player"},
        {"\t\x01", nullptr, "Player"},
        {"a\tb\x7f" "c", nullptr, "abc"},
        {long_name.c_str(), nullptr, std::string(64, 'n')},
    };
    for (auto const& c : names) EXPECT_EQ(kestel::local_player_name(c.user, c.logname), c.name) << (c.user ? c.user : "null");

    EXPECT_EQ(kestel::local_device_name("host-1.lan"), "host-1.lan");
    // Characters that a file name may not hold become underscores. "@" has to go as well, since it
    // separates the game from the device in saved game files.
    EXPECT_EQ(kestel::local_device_name("my host/x@y"), "my_host_x_y");
    EXPECT_EQ(kestel::local_device_name(""), "linux");
    // A valid name must not start with a dot, so "linux" is put in front instead of the dots being
    // removed.
    EXPECT_EQ(kestel::local_device_name(".."), "linux..");
    // Even 300 unusable characters must end as a valid name, which also means shortening it.
    EXPECT_TRUE(lc::is_valid_name(kestel::local_device_name(std::string(300, '/'))));

    for (char const* name : {"firnhorn_Firnhorn_Slalom_(easy)", "a.b-c_d"})
        EXPECT_TRUE(lc::is_valid_name(name)) << name;
    for (char const* name : {"", ".hidden", "a/b", "a b", "..", "a\\b", "a@b"})
        EXPECT_FALSE(lc::is_valid_name(name)) << name;
    // Length matters too: 129 harmless letters are refused.
    EXPECT_FALSE(lc::is_valid_name(std::string(129, 'a')));
}

}  // namespace
