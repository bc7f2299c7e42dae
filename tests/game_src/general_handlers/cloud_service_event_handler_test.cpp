// The cloud-service handler: the leaderboard score of a challenge result, when a periodic
// synchronisation is due, and the sign-in announcements, the last two also through updates over
// the local Game Center of this platform (in a preference folder of the test's own).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "game_src/cloud_service/csp_data.h"
#include "game_src/cloud_service/csp_proxy.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/cloud_service_event_handler.h"
#include "game_src/handler_fixture.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "kestel_src/gamecenter.h"
#include "support/test_support.h"

namespace {

using game::EEvent;

// Builds the two fields that choose a score's slot: kind_ from the first argument, param_ from the
// second. The other fields keep their defaults, so a test that needs name_ or text_ sets them
// afterwards.
game::ChallengeInfo Challenge(std::uint8_t kind, std::uint8_t sub) {
    game::ChallengeInfo c;
    c.kind_ = kind;
    c.param_ = sub;
    return c;
}

// Which number carries the score, by the kind it is reported as.
std::optional<float> Slot(kestel::leaderboard_score_t const& s, int slot) {
    // Lays the four optional fields out as an array so that a loop can compare them by index: 0 is
    // first, 3 is fourth. The index is not checked, so callers must stay within 0 to 3.
    std::optional<float> const slots[4] = {s.first, s.second, s.third, s.fourth};
    return slots[slot];
}

// Each row gives a kind and sub-kind, the one slot that must be filled and the record kind
// reported with it. Slot and record kind go together in the table: 0 with 2, 1 with 1, 2 with 3, 3
// with 4.
TEST(CloudServiceEventHandler, AChallengeScoreGoesToTheSlotOfItsKind) {
    struct case_t {
        std::uint8_t kind;
        std::uint8_t sub;
        int slot;
        std::int32_t record_kind;
    };
    for (case_t const& c : {
             // The kind alone does not settle the slot. Kind 2 gives a time for sub-kind 4, uses
             // the first slot for 3 and 5, and the third for 7; kind 5 gives a count for 1 and 2
             // but points for 0.
             case_t{1, 0, 1, 1},  // a gate challenge: a time
             case_t{2, 4, 1, 1},  // an air-time trial: a time
             case_t{4, 0, 0, 2},  // distance
             case_t{6, 0, 0, 2},  // drop
             case_t{2, 3, 0, 2},
             case_t{2, 5, 0, 2},
             case_t{3, 6, 0, 2},
             case_t{5, 1, 3, 4},  // pushing skiers: a count
             case_t{5, 2, 3, 4},
             case_t{5, 0, 2, 3},  // points
             case_t{2, 7, 2, 3},
             case_t{3, 0, 2, 3},
         }) {
        auto const score = game::ChallengeLeaderboardScore(Challenge(c.kind, c.sub), 83.4f, 2);
        // Must be fatal, because the lines below dereference the optional.
        ASSERT_TRUE(score.has_value());
        EXPECT_EQ(score->kind, c.record_kind) << int(c.kind) << "/" << int(c.sub);
        // Looks at all four slots, so a score written to a second slot as well as the right one
        // also fails. For case 1/0, slot 1 must hold 83.4 and slots 0, 2 and 3 must be empty.
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(Slot(*score, slot), slot == c.slot ? std::optional(83.4f) : std::nullopt)
                << int(c.kind) << "/" << int(c.sub) << " slot " << slot;
        EXPECT_EQ(score->context, 2u);
    }
}

TEST(CloudServiceEventHandler, OnlyAPositiveScoreIsPublishedAndAnUnknownSportIsZero) {
    EXPECT_FALSE(game::ChallengeLeaderboardScore(Challenge(1, 0), 0.0f, 1));
    EXPECT_FALSE(game::ChallengeLeaderboardScore(Challenge(1, 0), -3.0f, 1));
    // NaN compares false with everything, so a filter that only rejected values of 0 or less would
    // let it through; the score has to be required to be above 0.
    EXPECT_FALSE(game::ChallengeLeaderboardScore(Challenge(1, 0), std::numeric_limits<float>::quiet_NaN(), 1));
    EXPECT_EQ(game::ChallengeLeaderboardScore(Challenge(1, 0), 1.0f, 4)->context, 4u);
    // 4 is the last sport passed on as the context. 5 lies beyond the range and falls back to 0,
    // and the score is still published.
    EXPECT_EQ(game::ChallengeLeaderboardScore(Challenge(1, 0), 1.0f, 5)->context, 0u);
    EXPECT_EQ(game::ChallengeLeaderboardScore(Challenge(1, 0), 1.0f, 0)->context, 0u);
}

TEST(CloudServiceEventHandler, PeriodicSyncDue) {
    // The baseline in which a synchronisation is due, half a second past the 15 s limit. Fields
    // not named here keep their defaults.
    game::cloud_sync_situation_t const due{.since_last_sync = 15.5f, .signed_in = true, .queues_idle = true};
    EXPECT_TRUE(game::PeriodicSyncDue(due));
    struct case_t {
        char const* what;
        game::cloud_sync_situation_t s;
    };
    // Copies the baseline and changes one condition, so each refusal below can only come from that
    // condition.
    auto with = [&](auto change) {
        game::cloud_sync_situation_t s = due;
        change(s);
        return s;
    };
    for (case_t const& c : {
             // Exactly 15 s is not enough: the limit has to be exceeded.
             case_t{"15 s only", with([](auto& s) { s.since_last_sync = 15.0f; })},
             case_t{"signed out", with([](auto& s) { s.signed_in = false; })},
             case_t{"a cloud load runs", with([](auto& s) { s.cloud_load_running = true; })},
             case_t{"a cloud copy was imported", with([](auto& s) { s.cloud_candidates_seen = true; })},
             case_t{"a queue is busy", with([](auto& s) { s.queues_idle = false; })},
             case_t{"the cloud holds no saved game", with([](auto& s) { s.last_cloud_load_result = 2; })},
         })
        EXPECT_FALSE(game::PeriodicSyncDue(c.s)) << c.what;
    // Only result 2 stops the periodic synchronisation; the values on either side of it, and -1,
    // do not.
    for (int result : {-1, 0, 1, 3, 4})
        EXPECT_TRUE(game::PeriodicSyncDue(with([result](auto& s) { s.last_cloud_load_result = result; })));
}

// A new memory counts as neither signed in nor signed out, so the first call reports a change
// whichever state it is given. After that, only a differing state does.
TEST(CloudServiceEventHandler, TheFirstStateAndEveryChangeAreAnnounced) {
    game::sign_in_memory_t memory;
    using enum game::ESignInChange;
    EXPECT_EQ(game::TrackSignIn(memory, false), SignedOut);
    EXPECT_EQ(game::TrackSignIn(memory, false), None);
    EXPECT_EQ(game::TrackSignIn(memory, true), SignedIn);
    EXPECT_EQ(game::TrackSignIn(memory, true), None);
    EXPECT_EQ(game::TrackSignIn(memory, false), SignedOut);
    game::sign_in_memory_t fresh;
    EXPECT_EQ(game::TrackSignIn(fresh, true), SignedIn);
}

// The preference folder made before the session, whose preferences live in it.
struct CloudHandlerFolder {
    // The folder carries the running test's name, which keeps the preferences of one test out of
    // another. It is a base listed before HandlerFixture because bases are constructed in that
    // order.
    test::ScopedPrefFolder prefs_{std::string("cloud_handler_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// The handler over the local Game Center, its synchronisations' results kept instead of imported.
class CloudHandler : public ::testing::Test,
                     public CloudHandlerFolder,
                     public test::HandlerFixture<game::CloudServiceEventHandler> {
public:
    // The callback writes to results_, a member built after the base that receives the callback,
    // so it must not be called until construction has finished.
    CloudHandler() : HandlerFixture([this](game::cloud_sync_result_t r) { results_.push_back(std::move(r)); }) {
        // The proxy shares gc_ with the fixture, so a sign-in made through gc_ is what the handler
        // sees on its next Update.
        context().csp_ = std::make_shared<game::CSPProxy>(gc_);
    }
    // Returns nothing because the ASSERT macros need a void function.
    void SignIn() {
        gc_->initialize_gamecenter(1);
        ASSERT_EQ(gc_->wait_auth(20000), 0);
    }
    game::SavedGameHolderLoadingInfo& loading() { return *context().saving_; }

    std::vector<game::cloud_sync_result_t> results_;
    std::shared_ptr<kestel::kestel_ios_gamecenter> gc_ = kestel::make_gamecenter();
};

TEST_F(CloudHandler, APlayerWhoSignsInDuringPlayIsAnnounced) {
    // Capturing starts before the first Update, since that one already logs a change.
    test::LogCapture log;
    auto raised = Update(1.0f);
    EXPECT_EQ(test::OfType(raised, EEvent::SignedOut).size(), 1u);
    EXPECT_FALSE(test::Has(raised, EEvent::SignedIn));
    EXPECT_TRUE(Update(2.0f).empty());

    SignIn();
    raised = Update(3.0f);
    EXPECT_EQ(test::OfType(raised, EEvent::SignedIn).size(), 1u);
    EXPECT_FALSE(test::Has(raised, EEvent::SignedOut));
    // Two changes: the first state seen, signed out, and then the sign-in.
    EXPECT_EQ(log.lines_with("Signin status changed").size(), 2u) << log.text();
    EXPECT_EQ(log.lines_with("Just signed in").size(), 1u);
    EXPECT_EQ(log.lines_with("Just signed out").size(), 1u);
}

// An empty cloud answers "no saved game" (2) to the first synchronisation, and none follows.
TEST_F(CloudHandler, AnEmptyCloudEndsThePeriodicSynchronisation) {
    SignIn();
    (void)Update(1.0f);
    (void)Update(14.0f);
    // Lets any queued cloud work finish first; otherwise a synchronisation started too early could
    // go unnoticed.
    loading().que_cloud.wait();
    EXPECT_TRUE(results_.empty());  // not yet 15 s

    (void)Update(16.0f);
    loading().que_cloud.wait();
    ASSERT_EQ(results_.size(), 1u);
    // This is the value PeriodicSyncDue refuses, which is what keeps the later updates quiet.
    EXPECT_EQ(loading().cloud_load_result.load(), 2);
    EXPECT_EQ(results_[0].cloud_progress, -1);
    EXPECT_FALSE(results_[0].save_after);

    // The gaps are 16, 16 and 52 s, all beyond the limit, so time alone would allow three more
    // synchronisations.
    for (float t : {32.0f, 48.0f, 100.0f})
        (void)Update(t);
    loading().que_cloud.wait();
    EXPECT_EQ(results_.size(), 1u);
}

TEST_F(CloudHandler, NoSynchronisationWhileSignedOut) {
    // 20 s and 40 s are late enough for a synchronisation, which leaves the missing sign-in as the
    // reason for none.
    for (float t : {1.0f, 20.0f, 40.0f})
        (void)Update(t);
    loading().que_cloud.wait();
    EXPECT_TRUE(results_.empty());
}

// While the menu is open the Game Center name is kept in the local preferences.
TEST_F(CloudHandler, TheMenuKeepsThePlayerName) {
    SignIn();
    std::string const name = gc_->get_player_name();
    // Rules out the last check passing on two empty names.
    ASSERT_FALSE(name.empty());
    (void)Update(1.0f);
    // Being signed in is not enough to store the name; the update after MenuOpened does it.
    EXPECT_NE(prefs().GetLocalPlayerName(), name);
    history().PushEmpty(EEvent::MenuOpened, 1.5f);
    (void)Update(2.0f);
    EXPECT_EQ(prefs().GetLocalPlayerName(), name);
}

// A challenge result with a positive score reaches the leaderboard the list names for the challenge on
// the current mountain; a result of 0 publishes nothing.
TEST_F(CloudHandler, AChallengeResultIsPublishedToItsLeaderboard) {
    SignIn();
    game::CSPDataHolder list{
        .table_ = game::CSPData::ParseLeaderboards("firnhorn_Firnhorn_Slalom_(easy)\nfirnhorn_Long_Jump\n",
                                                   std::vector<std::string>{"firnhorn"})};
    // The context keeps a plain pointer, so the list has to outlive every Update below.
    context().csp_data_ = &list;
    immortal().current_scene_ = std::make_unique<game::SceneHeader>("firnhorn");
    immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
    game::ChallengeInfo slalom = Challenge(1, 0);
    slalom.name_ = "Firnhorn Slalom";  // the achievements' key, not the leaderboard's
    // The leaderboard id is the mountain, then this text with underscores for spaces:
    // firnhorn_Firnhorn_Slalom_(easy).
    slalom.text_ = "Firnhorn Slalom (easy)";
    game::ChallengeInfo jump = Challenge(4, 0);
    jump.text_ = "Long Jump";
    // The order matters: challenge_index 0 is the slalom and 1 the jump.
    immortal().scene_info_->challenges_ = {slalom, jump};

    // Records a result at time t and runs the handler 0.1 s later, so the event is already in the
    // history when Update looks.
    auto finish = [&](std::uint32_t challenge, float result, float t) {
        game::GameEvent e;
        e.type = EEvent::ChallengeResult;
        e.time = t;
        e.payload.value.emplace<game::ns_events::challenge_result_t>(
            game::ToResultPayload({.challenge_index = challenge, .result = result}));
        history().PushEvent(std::move(e));
        (void)Update(t + 0.1f);
    };
    // Asks again every 2 ms until the leaderboard arrives, for at least a minute in all. Null
    // means no answer came, while an empty list is a real answer.
    auto rows = [&](std::string const& id) {
        std::shared_ptr<std::vector<kestel::leaderboard_entry_t> const> r;
        for (int i = 0; i < 30000 && !(r = gc_->update_leaderboard(id)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return r;
    };
    // The zero result goes first, so it has already been through an Update when the slalom's row
    // is found.
    finish(1, 0.0f, 1.0f);
    finish(0, 83.4f, 2.0f);
    auto const slalom_rows = rows("firnhorn_Firnhorn_Slalom_(easy)");
    ASSERT_NE(slalom_rows, nullptr);
    ASSERT_EQ(slalom_rows->size(), 1u);
    EXPECT_GT(slalom_rows->front().score.value_or(0), 0);
    auto const jump_rows = rows("firnhorn_Long_Jump");
    ASSERT_NE(jump_rows, nullptr);
    EXPECT_TRUE(jump_rows->empty());
}

}  // namespace
