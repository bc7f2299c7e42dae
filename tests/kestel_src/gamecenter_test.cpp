/*
 * Checks the sign-in, the leaderboard fetches and the score reports of kestel_ios_gamecenter
 * against a scripted provider. wait_auth tells how the sign-in stands: 0 is signed in, 1 is signed
 * out with nothing running, 2 is still running when the timeout ends. Fetches and reports are
 * answered by their index in the order they were made, so a test can let them finish late or out
 * of order. update_leaderboard is both the request and the read: it returns null while it starts
 * or awaits a fetch, and the rows once the fetch was answered.
 */
#include "kestel_src/gamecenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kestel_src/detail/local_gamekit.h"
#include "kestel_src/scripted_gamekit.h"
#include "util_src/exception.h"

namespace {

namespace gk = kestel::gamekit;
using kestel::kestel_ios_gamecenter;

// The provider's player after the sign-in settles, with a service over it.
struct scripted_fixture {
    std::shared_ptr<test::scripted_gamekit> kit = std::make_shared<test::scripted_gamekit>();
    std::unique_ptr<kestel_ios_gamecenter> gc = std::make_unique<kestel_ios_gamecenter>(kit);

    void sign_in(std::int32_t mode = 1) {
        gc->initialize_gamecenter(mode);
        // The assertion needs a function that returns void. On failure it leaves only this helper,
        // and the calling test goes on.
        ASSERT_EQ(gc->wait_auth(60000), 0);
    }
};

// The two prefixes keep the ids of one player distinct, so a row shows which of them the service
// picked.
gk::score_t score(std::string const& who, std::int64_t value) {
    return {.player = {.team_player_id = "T:" + who, .game_player_id = "G:" + who, .display_name = who + " name"},
            .value = value};
}

// Keeps the order of the rows, so comparing the ids checks the ranking as well.
std::vector<std::string> ids_of(std::vector<kestel::leaderboard_entry_t> const& rows) {
    std::vector<std::string> ids;
    for (auto const& r : rows) ids.push_back(r.player_id);
    return ids;
}

TEST(GameCenter, SignsInAndIdentifiesThePlayerByTheModesId) {
    // Mode 2 identifies players by their game id, every other mode by their team id.
    for (auto const& [mode, id] : {std::pair{1, "T:me"}, std::pair{2, "G:me"}}) {
        scripted_fixture f;
        f.sign_in(mode);
        EXPECT_TRUE(f.gc->is_signedin());
        EXPECT_FALSE(f.gc->is_auth_running());
        EXPECT_EQ(f.gc->get_player_id(), id);
        EXPECT_EQ(f.gc->get_player_name(), "Me");
        EXPECT_EQ(f.gc->get_player_name_u32(), U"Me");
        ASSERT_NE(f.gc->playerid_to_playername(id), nullptr);
        EXPECT_EQ(*f.gc->playerid_to_playername(id), "Me");
        EXPECT_EQ(f.gc->num_auth(), 0);
    }
}

TEST(GameCenter, SignInSettlesSignedOutWithoutACompletePlayer) {
    struct case_t {
        char const* what;
        gk::local_player_t player;
        std::optional<gk::error_t> error;
        // No value means that the text must be absent, which is not the same as an empty one.
        std::optional<std::string> error_text;  // expected under "error_init"
    };
    gk::local_player_t const complete{
        .authenticated = true, .team_player_id = "T:me", .game_player_id = "G:me", .display_name = "Me"};
    gk::local_player_t no_name = complete;
    no_name.display_name.reset();
    // Each row signs in with mode 1, which needs the team id. The game id is still present here
    // and does not make up for it.
    gk::local_player_t no_team_id = complete;
    no_team_id.team_player_id.reset();
    case_t const cases[] = {
        {"not authenticated", {}, std::nullopt, std::nullopt},
        {"no display name", no_name, std::nullopt, std::nullopt},
        {"no id of the mode", no_team_id, std::nullopt, std::nullopt},
        {"an error", {}, gk::error_t{.description = "The user cancelled"}, "The user cancelled"},
        {"an error without text", {}, gk::error_t{}, "description was nil"},
    };
    for (auto const& c : cases) {
        scripted_fixture f;
        f.kit->player_after_auth = c.player;
        f.kit->auth_error = c.error;
        f.gc->initialize_gamecenter(1);
        EXPECT_EQ(f.gc->wait_auth(60000), 1) << c.what;
        EXPECT_FALSE(f.gc->is_signedin()) << c.what;
        EXPECT_EQ(f.gc->get_player_id(), "") << c.what;
        EXPECT_EQ(f.gc->get_player_name(), "") << c.what;
        auto const msgs = f.gc->get_msgs();
        // Folding presence and text into one optional checks both: an error text that turns up
        // where none is expected fails too.
        EXPECT_EQ(msgs.contains("error_init") ? std::optional(msgs.at("error_init")) : std::nullopt, c.error_text)
            << c.what;
    }
}

TEST(GameCenter, ModeZeroInitialisesWithoutSigningIn) {
    scripted_fixture f;
    f.gc->initialize_gamecenter(0);
    EXPECT_TRUE(f.gc->is_init());
    EXPECT_FALSE(f.gc->is_auth_running());
    // No sign-in was started, so there is nothing to wait for: even 0 ms gives 1 and not the 2 of
    // a timeout.
    EXPECT_EQ(f.gc->wait_auth(0), 1);
    EXPECT_EQ(f.kit->auth_calls, 0);
}

TEST(GameCenter, OperationsBeforeInitialisationThrow) {
    scripted_fixture f;
    // Gives true only for a util::exception whose text names the failed check. A call that does
    // not throw gives false, and an exception of another type is not caught here.
    auto const throws_with = [](auto&& call, std::string const& expression) {
        try {
            call();
        } catch (util::exception const& e) {
            return std::string(e.what()).find(expression) != std::string::npos;
        }
        return false;
    };
    EXPECT_TRUE(throws_with([&] { (void)f.gc->is_signedin(); }, "is_init()"));
    EXPECT_TRUE(throws_with([&] { (void)f.gc->get_player_name(); }, "is_init()"));
    EXPECT_TRUE(throws_with([&] { (void)f.gc->update_leaderboard("a"); }, "is_init()"));
    EXPECT_TRUE(throws_with([&] { f.gc->start_auth_gui(); }, "impl_->is_init_"));
    EXPECT_FALSE(f.gc->is_init());
}

TEST(GameCenter, WaitAuthGivesUpOnlyAfterTheTimeoutInWholeSeconds) {
    scripted_fixture f;
    f.kit->hold_auth = true;
    f.gc->initialize_gamecenter(1);
    EXPECT_TRUE(f.gc->is_auth_running());
    // 0 ms is below one whole second: the first second that passes ends the wait.
    EXPECT_EQ(f.gc->wait_auth(0), 2);
    // A sign-in already running is not started twice.
    f.gc->initialize_gamecenter(1);
    EXPECT_EQ(f.kit->auth_calls, 1);
    // The first wait gave up only on waiting, not on the sign-in, which can still complete and
    // make the next wait return 0.
    f.kit->release_auth();
    EXPECT_EQ(f.gc->wait_auth(60000), 0);
}

TEST(GameCenter, StartAuthGuiSignsInAgainWithTheStoredMode) {
    scripted_fixture f;
    f.kit->player_after_auth = {};
    f.gc->initialize_gamecenter(2);
    ASSERT_EQ(f.gc->wait_auth(60000), 1);
    // Changed only after the first attempt has settled, so that just the repeat succeeds.
    // start_auth_gui takes no mode, so getting "G:x" and not "T:x" shows that the 2 given earlier
    // was kept.
    f.kit->player_after_auth = {.authenticated = true, .team_player_id = "T:x", .game_player_id = "G:x", .display_name = "X"};
    f.gc->start_auth_gui();
    EXPECT_EQ(f.gc->wait_auth(60000), 0);
    EXPECT_EQ(f.gc->get_player_id(), "G:x");
    EXPECT_EQ(f.kit->auth_calls, 2);
}

// The title page tells "tap to sign in" (no view shown yet) from "sign in error" by this count.
TEST(GameCenter, StartAuthGuiCountsOnlyTheSignInsItStarts) {
    scripted_fixture f;
    f.kit->player_after_auth = {};
    f.kit->hold_auth = true;
    f.gc->initialize_gamecenter(1);
    EXPECT_EQ(f.gc->num_gui(), 0);  // the start-up sign-in is not one the player asked for
    f.gc->start_auth_gui();         // a sign-in is running: nothing starts
    EXPECT_EQ(f.gc->num_gui(), 0);
    // Releasing also ends the holding: the later sign-ins of this service settle without another
    // release.
    f.kit->release_auth();
    ASSERT_EQ(f.gc->wait_auth(60000), 1);
    f.gc->start_auth_gui();
    EXPECT_EQ(f.gc->num_gui(), 1);
    ASSERT_EQ(f.gc->wait_auth(60000), 1);
    f.gc->start_auth_gui();
    EXPECT_EQ(f.gc->num_gui(), 2);
    ASSERT_EQ(f.gc->wait_auth(60000), 1);
    // One sign-in at start-up and two from start_auth_gui; the call made while the first was
    // running added none.
    EXPECT_EQ(f.kit->auth_calls, 3);

    scripted_fixture off;
    off.gc->initialize_gamecenter(0);
    off.gc->start_auth_gui();  // mode 0 never signs in
    EXPECT_EQ(off.gc->num_gui(), 0);
    EXPECT_EQ(off.kit->auth_calls, 0);

    scripted_fixture in;
    in.sign_in();
    in.gc->start_auth_gui();  // already signed in
    EXPECT_EQ(in.gc->num_gui(), 0);
}

TEST(GameCenter, UpdateLeaderboardStartsOneFetchAndThenReturnsItsRows) {
    scripted_fixture f;
    f.sign_in();
    // Null means that there are no rows yet. The first call starts the fetch, and the second finds
    // it pending and must not start another.
    EXPECT_EQ(f.gc->update_leaderboard("jumps"), nullptr);
    EXPECT_EQ(f.gc->update_leaderboard("jumps"), nullptr);
    auto const requests = f.kit->score_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].identifier, "jumps");
    EXPECT_EQ(requests[0].player_scope, 0);
    EXPECT_EQ(requests[0].time_scope, 2);
    EXPECT_EQ(requests[0].range_location, 1);
    EXPECT_EQ(requests[0].range_length, 10);

    f.kit->answer_scores(0, std::vector{score("b", 900), score("a", 700), score("c", 5)});
    auto const rows = f.gc->update_leaderboard("jumps");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(ids_of(*rows), (std::vector<std::string>{"T:b", "T:a", "T:c"}));
    EXPECT_EQ((*rows)[0].score, 900);
    EXPECT_FALSE((*rows)[0].extra_score.has_value());
    EXPECT_EQ((*rows)[0].sport, 0u);
    // Players seen in fetched rows join the same name lookup that answers for the local player.
    ASSERT_NE(f.gc->playerid_to_playername("T:a"), nullptr);
    EXPECT_EQ(*f.gc->playerid_to_playername("T:a"), "a name");
    // Reading finished rows starts no new fetch, so the count stays at 1.
    EXPECT_EQ(f.kit->score_requests().size(), 1u);
}

TEST(GameCenter, FetchedRowsAreFiledUnderTheIdTheyWereRequestedFor) {
    scripted_fixture f;
    f.sign_in();
    f.gc->update_leaderboard("jumps");
    f.gc->update_leaderboard("speed");
    // The first fetch finishes after the second was requested: its rows still belong to "jumps".
    f.kit->answer_scores(0, std::vector{score("j", 1)});
    ASSERT_NE(f.gc->update_leaderboard("jumps"), nullptr);
    EXPECT_EQ(ids_of(*f.gc->update_leaderboard("jumps")), std::vector<std::string>{"T:j"});
    // Still null, because the answer to the first fetch must not complete the second.
    EXPECT_EQ(f.gc->update_leaderboard("speed"), nullptr);
    f.kit->answer_scores(1, std::vector{score("s", 2)});
    ASSERT_NE(f.gc->update_leaderboard("speed"), nullptr);
    EXPECT_EQ(ids_of(*f.gc->update_leaderboard("speed")), std::vector<std::string>{"T:s"});
}

TEST(GameCenter, FailedFetchLeavesEmptyRowsAndAStatusText) {
    scripted_fixture f;
    f.sign_in();
    f.gc->update_leaderboard("a");
    f.gc->update_leaderboard("b");
    f.kit->answer_scores(0, std::nullopt, gk::error_t{.description = "offline"});
    // Neither scores nor an error: this case leaves a status text of its own, apart from the one
    // for a failed fetch.
    f.kit->answer_scores(1, std::nullopt);
    // A failed fetch counts as answered: the rows are empty but not null, which sets them apart
    // from a fetch still in progress.
    ASSERT_NE(f.gc->update_leaderboard("a"), nullptr);
    EXPECT_TRUE(f.gc->update_leaderboard("a")->empty());
    ASSERT_NE(f.gc->update_leaderboard("b"), nullptr);
    EXPECT_TRUE(f.gc->update_leaderboard("b")->empty());
    auto const msgs = f.gc->get_msgs();
    EXPECT_EQ(msgs.at("update_leaderboard_error"), "offline");
    EXPECT_EQ(msgs.at("update_leaderboard_scores_was_nil"), "");
}

TEST(GameCenter, SignedOutLeaderboardCallsDoNothing) {
    scripted_fixture f;
    f.kit->player_after_auth = {};
    f.gc->initialize_gamecenter(1);
    ASSERT_EQ(f.gc->wait_auth(60000), 1);
    EXPECT_EQ(f.gc->update_leaderboard("jumps"), nullptr);
    // This score would be worth 3000 and be reported if the player were signed in, so the empty
    // list below is due to the sign-in alone.
    f.gc->publish_to_leaderboard("jumps", {.first = 3.0f, .kind = 2});
    EXPECT_TRUE(f.kit->score_requests().empty());
    EXPECT_TRUE(f.kit->reports().empty());
}

TEST(GameCenter, ScoreValueFollowsTheKind) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct case_t {
        kestel::leaderboard_score_t score;
        std::int64_t value;
    };
    // The kind selects the number and its scale. Kind 1 reads the second in hundredths (12.345
    // gives 1235), kind 2 the first in thousandths (1.5 gives 1500), kind 3 the third, and kind 4
    // the fourth unscaled. A result of 0 stands for nothing to report and covers an absent number,
    // an unknown kind, NaN and overflow. Only kind 1 turns an absent number into a real value,
    // 1000000.
    case_t const cases[] = {
        {{.kind = 1}, 1000000},                      // a time without a number: the worst time
        {{.second = 12.345f, .kind = 1}, 1235},      // 1234.50003 rounds up
        {{.first = 1.5f, .kind = 2}, 1500},
        {{.fourth = -2.5f, .kind = 4}, -3},          // halves round away from zero
        {{.third = 0.0004f, .kind = 3}, 0},          // rounds to 0: not reported
        {{.fourth = 7.0f, .kind = 4}, 7},
        {{.first = 5.0f, .kind = 4}, 0},             // the fourth number is absent
        {{.first = 5.0f, .kind = 5}, 0},
        {{.first = 5.0f, .kind = 0}, 0},
        {{.first = nan, .kind = 2}, 0},
        {{.first = 1e30f, .kind = 2}, 0},            // does not fit 64 bits
    };
    for (auto const& c : cases) EXPECT_EQ(kestel::leaderboard_score_value(c.score), c.value) << c.score.kind;
}

TEST(GameCenter, PublishReportsTheValueAndTheContext) {
    scripted_fixture f;
    f.sign_in();
    f.gc->publish_to_leaderboard("jumps", {.first = 2.25f, .context = 3, .kind = 2});
    f.gc->publish_to_leaderboard("jumps", {.third = 0.0004f, .kind = 3});
    f.gc->publish_to_leaderboard("jumps", {.first = 1.0f, .kind = 5});
    auto const reports = f.kit->reports();
    // Three calls but one report: 0.0004 rounds to 0 and kind 5 has no value, and a 0 is not sent.
    // The remaining one is 2.25 * 1000 = 2250.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, "jumps");
    EXPECT_EQ(reports[0].value, 2250);
    EXPECT_EQ(reports[0].context, 3u);
}

TEST(GameCenter, AcceptedScoreMakesTheNextUpdateFetchAgain) {
    scripted_fixture f;
    f.sign_in();
    f.gc->update_leaderboard("jumps");
    f.gc->update_leaderboard("speed");
    // Both boards must hold rows before anything is published, so that a null afterwards can only
    // mean that the rows were dropped.
    f.kit->answer_scores(0, std::vector{score("a", 1)});
    f.kit->answer_scores(1, std::vector{score("b", 2)});
    f.gc->publish_to_leaderboard("jumps", {.first = 1.0f, .kind = 2});
    // The two scores are worth 1000 and 100. Neither is 0, so both are reported, and index 0 below
    // is the "jumps" report and index 1 the "speed" one.
    f.gc->publish_to_leaderboard("speed", {.second = 1.0f, .kind = 1});
    // The report to "jumps" is accepted after "speed" was published to: "jumps" is dropped.
    f.kit->answer_report(0);
    // This call also starts the new fetch, the third request counted below.
    EXPECT_EQ(f.gc->update_leaderboard("jumps"), nullptr);
    EXPECT_NE(f.gc->update_leaderboard("speed"), nullptr);
    EXPECT_EQ(f.kit->score_requests().size(), 3u);
    // A refused report keeps the rows.
    f.kit->answer_report(1, gk::error_t{});
    EXPECT_NE(f.gc->update_leaderboard("speed"), nullptr);
    // The refusal carried no description, so the text falls back to "nullstr".
    EXPECT_EQ(f.gc->get_msgs().at("error_publish"), "nullstr");
}

}  // namespace
