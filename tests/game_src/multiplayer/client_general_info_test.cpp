// What a client reports of its challenge: each case of the choice, first match first, and the
// reports a second client's participants turn into a shared challenge that starts, runs and ends.

#include "game_src/multiplayer/client_general_info.h"

#include <gtest/gtest.h>

#include <functional>

#include "game_src/multiplayer/scene_participants.h"

namespace {

using namespace game;
using K = ClientGeneralInfo;
using S = general_info_situation_t;

constexpr client_uid_t kLocal = 1;
constexpr client_uid_t kOther = 2;

// Participants of a room of two in which `starter` started shared challenge 77 (index 4) at 100 s;
// `local_state` ends the local member's part at 120 s unless it runs (the other member keeps running).
SceneParticipants Room(client_uid_t starter, std::optional<std::uint8_t> local_state) {
    SceneParticipants p;
    p.local_id_ = kLocal;
    p.insert_client(kLocal);
    p.insert_client(kOther);
    p.apply_general_info(starter, {.kind = K::Starting, .challenge_id = 77, .result = 0.0f, .challenge_index = 4},
                         100.0f, 100.0f);
    p.add_member(starter == kLocal ? kOther : kLocal, 77, 100.0f);
    if (local_state == member_t::Finished)
        p.end_membership(kLocal, 77, 31.5f, member_t::Finished, std::nullopt, 120.0f);
    if (local_state == member_t::Quit)
        p.end_membership(kLocal, 77, std::nullopt, member_t::Quit, 3, 120.0f);
    return p;
}

// Another started it; the local client has not joined.
SceneParticipants Watching() {
    SceneParticipants p;
    p.local_id_ = kLocal;
    p.insert_client(kLocal);
    p.insert_client(kOther);
    p.apply_general_info(kOther, {.kind = K::Starting, .challenge_id = 77, .result = 0.0f, .challenge_index = 4},
                         100.0f, 100.0f);
    return p;
}

// The same challenge closed at 125 s after the other member finished too.
SceneParticipants Closed(std::uint8_t local_state) {
    SceneParticipants p = Room(kLocal, local_state);
    p.end_membership(kOther, 77, 40.0f, member_t::Finished, std::nullopt, 125.0f);
    return p;
}

TEST(ClientGeneralInfo, TheFirstCaseThatHoldsIsReported) {
    SceneParticipants const alone = Room(kLocal, std::nullopt);
    S const base{.local_uid = kLocal, .mode = 2, .now = 130.0f};
    auto with = [&base](std::function<void(S&)> const& change) {
        S s = base;
        change(s);
        return s;
    };
    S::finished_t const finished{.run_id = 77, .result = 31.5f};
    S::failed_t const failed{.run_id = 77, .reason = 3};
    struct case_t {
        char const* what;
        S situation;
        SceneParticipants participants;
        K expected;
    };
    case_t const cases[] = {
        {"finished this frame", with([&](S& s) { s.finished = finished; s.running = S::running_t{77, 2.0f}; }), alone,
         {.kind = K::Finished, .challenge_id = 77, .result = 31.5f}},
        {"a failure this frame wins over a result", with([&](S& s) { s.finished = finished; s.failed = failed; }),
         alone, {.kind = K::Failed, .challenge_id = 77, .fail_reason = 3}},
        {"riding the challenge it started: the room's mode", with([](S& s) { s.running = S::running_t{77, 12.5f}; }),
         alone, {.kind = K::Running, .challenge_id = 77, .result = 12.5f, .mode = 2}},
        {"riding one another started: no mode", with([](S& s) { s.running = S::running_t{77, 12.5f}; }),
         Room(kOther, std::nullopt), {.kind = K::Running, .challenge_id = 77, .result = 12.5f}},
        {"riding a challenge the scene lacks: no value", with([](S& s) { s.running = S::running_t{78, {}}; }),
         SceneParticipants{}, {.kind = K::Running, .challenge_id = 78}},
        {"counting down its own proposal", with([](S& s) { s.countdown = S::countdown_t{4, 77, kLocal, 1.25f}; }),
         alone, {.kind = K::Starting, .challenge_id = 77, .result = 1.25f, .challenge_index = 4, .mode = 2}},
        {"counting down a joined one", with([](S& s) { s.countdown = S::countdown_t{4, 77, kOther, 1.25f}; }),
         Room(kOther, std::nullopt), {.kind = K::Running, .challenge_id = 77}},
        {"its part finished, the challenge still on", base, Room(kLocal, member_t::Finished),
         {.kind = K::Finished, .challenge_id = 77, .result = 31.5f}},
        {"its part given up", base, Room(kLocal, member_t::Quit),
         {.kind = K::Failed, .challenge_id = 77, .fail_reason = 3}},
        {"a member that rides nothing", base, alone, {}},
        {"closed less than 5 s ago", with([](S& s) { s.now = 129.5f; }), Closed(member_t::Finished),
         {.kind = K::Finished, .challenge_id = 77, .result = 31.5f}},
        {"closed 5 s ago", base, Closed(member_t::Finished), {}},
        {"no member of the active one", base, Watching(), {}},
        {"nothing at all", base, SceneParticipants{}, {}},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(ChooseClientGeneralInfo(c.situation, c.participants), c.expected) << c.what;
}

// Two clients' participants fed with each other's reports and their own, as the update does: the
// proposer's countdown starts the shared challenge on both, the joiner's running reports make it a
// member on both, and the finish of one and the failure of the other close it on both.
TEST(ClientGeneralInfo, TwoClientsAgreeOnAChallengeFromTheirReports) {
    SceneParticipants a;
    SceneParticipants b;
    a.local_id_ = kLocal;
    b.local_id_ = kOther;
    for (SceneParticipants* p : {&a, &b}) {
        p->insert_client(kLocal);
        p->insert_client(kOther);
    }
    auto exchange = [&](S const& sa, S const& sb, float now) {
        K const from_a = ChooseClientGeneralInfo(sa, a);
        K const from_b = ChooseClientGeneralInfo(sb, b);
        a.apply_general_info(kLocal, from_a, now, now);
        b.apply_general_info(kOther, from_b, now, now);
        a.apply_general_info(kOther, from_b, now, now);
        b.apply_general_info(kLocal, from_a, now, now);
    };
    S idle_a{.local_uid = kLocal, .mode = 2, .now = 10.0f};
    S idle_b{.local_uid = kOther, .now = 10.0f};
    S sa = idle_a;
    sa.countdown = S::countdown_t{4, 77, kLocal, 0.5f};
    exchange(sa, idle_b, 10.0f);
    ASSERT_EQ(a.active_challenge_, 77u);
    ASSERT_EQ(b.active_challenge_, 77u);
    EXPECT_EQ(b.active_record()->starter_uid, kLocal);
    EXPECT_FALSE(b.is_in_active_challenge(kOther)) << "joining is the driver's step";

    S sb = idle_b;
    sb.countdown = S::countdown_t{4, 77, kLocal, 0.1f};
    sa.now = sb.now = 11.0f;
    exchange(sa, sb, 11.0f);
    EXPECT_TRUE(a.is_in_active_challenge(kOther)) << "a late join on the proposer's side";

    sa = idle_a;
    sa.finished = S::finished_t{77, 33.0f};
    sb = idle_b;
    sb.running = S::running_t{77, 20.0f};
    exchange(sa, sb, 40.0f);
    EXPECT_EQ(b.active_record()->members[0].result, 33.0f);
    EXPECT_EQ(a.active_member(kOther)->running_result, 20.0f);

    sa = idle_a;
    sb = idle_b;
    sb.failed = S::failed_t{77, 3};
    exchange(sa, sb, 41.0f);
    for (SceneParticipants const* p : {&a, &b}) {
        EXPECT_FALSE(p->active_challenge_);
        EXPECT_EQ(p->finished_challenges_, (std::vector<std::uint64_t>{77}));
    }
}

}  // namespace
