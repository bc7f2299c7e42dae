/*
 * Feeds a participant table by direct calls, with no session around it, and reads back the state
 * it leaves. Client reports enter through apply_general_info with a sender time and a receive
 * time; they fill the clock offsets and move clients through the room's one active challenge. The
 * Room fixture puts three clients in place and starts challenge 77, so later tests add just the
 * reports that follow. Order matters: a client must be inserted before its reports count, and a
 * closed challenge stays closed. The last tests rank finished records built by hand and check the
 * colour derived from a uid.
 */
#include "game_src/multiplayer/scene_participants.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_src/multiplayer/game_messages.h"
#include "game_src/scene/scene_info.h"

namespace {

using game::ClientGeneralInfo;
using game::client_uid_t;
using game::member_t;
using game::SceneParticipants;

TEST(SceneParticipants, ClientsJoinAndLeaveButTheirNamesStay) {
    SceneParticipants p;
    EXPECT_EQ(p.get_name(4), "Unknown");
    EXPECT_EQ(p.get_name_u32(4), U"Unknown");
    p.insert_client(4);
    p.insert_client(2);
    p.insert_client(4);  // twice: nothing changes
    // clients_ iterates in uid order, while room_order_ below keeps the order of arrival, so the
    // same two clients read 2, 4 here and 4, 2 there. The repeated insert must leave both alone.
    EXPECT_EQ(std::vector<client_uid_t>(p.clients_.begin(), p.clients_.end()), (std::vector<client_uid_t>{2, 4}));
    EXPECT_EQ(p.room_order_, (std::vector<client_uid_t>{4, 2}));
    // No value means the client is in the room but has reported no challenge. Once the client is
    // removed the same call throws instead, so callers must tell the two situations apart.
    EXPECT_EQ(p.get_client_challenge(4), std::nullopt);

    p.set_display_name(4, "Mara");
    p.set_client_ip(4, "10.0.0.4");
    p.remove_client(4, 1.0f);
    EXPECT_FALSE(p.clients_.contains(4));
    EXPECT_FALSE(p.clock_offsets_.contains(4));
    EXPECT_EQ(p.room_order_, (std::vector<client_uid_t>{2}));
    EXPECT_EQ(p.get_name(4), "Mara") << "a former participant is still named";
    EXPECT_EQ(p.ips_.at(4), "10.0.0.4");
    EXPECT_THROW((void)p.get_client_challenge(4), std::out_of_range);
    p.remove_client(99, 1.0f);  // unknown: nothing
    EXPECT_EQ(p.clients_.size(), 1u);
}

TEST(SceneParticipants, NamesKeepEveryByteAsOneCodeUnit) {
    struct case_t {
        std::string name;
        std::size_t units;
    };
    case_t const cases[] = {
        {"Mara", 4},
        {"", 0},  // an empty name is a name, not "Unknown"
        {"J\xC3\xB6rg", 5},  // the two-byte letter is two code units: no UTF-8 decoding
    };
    for (case_t const& c : cases) {
        SceneParticipants p;
        // The first name makes each row a replacement. It has six units, a length no row expects,
        // so a stale UTF-32 copy fails the size check even when the new name is empty.
        p.set_display_name(1, "before");
        p.set_display_name(1, c.name);
        EXPECT_EQ(p.get_name(1), c.name);
        std::u32string const& u32 = p.get_name_u32(1);
        // This has to stop the test on a mismatch, because the loop below indexes both strings up
        // to c.units.
        ASSERT_EQ(u32.size(), c.units) << c.name;
        // Bytes from 0x80 up are left out because plain char may be signed: 0xC3 would widen to
        // 0xFFFFFFC3 on one platform and to 0xC3 on another. For the third row that leaves units
        // 0, 3 and 4 to compare.
        for (std::size_t i = 0; i < c.units; ++i)
            if (static_cast<unsigned char>(c.name[i]) < 0x80)
                EXPECT_EQ(u32[i], static_cast<char32_t>(c.name[i])) << c.name;
    }
}

TEST(SceneParticipants, TheHundredAndFirstClockOffsetReplacesTheFirst) {
    game::clock_offset_ring_t ring;
    // Pushes 0 to 100 into a ring that holds 100. The last push drops the 0, so index 0 is the
    // oldest value left, 1, and index 99 is the newest, 100.
    for (int i = 0; i < 101; ++i)
        ring.push(static_cast<float>(i));
    ASSERT_EQ(ring.size(), 100u);
    EXPECT_EQ(ring.at(0), 1.0f);
    EXPECT_EQ(ring.at(99), 100.0f);

    SceneParticipants p;
    p.insert_client(3);
    // An empty report still yields an offset. The sender time comes before the receive time in the
    // argument list, so this is 12.5 - 10 = 2.5 s; swapping them would flip the sign.
    p.apply_general_info(3, {}, 10.0f, 12.5f);
    EXPECT_EQ(p.clock_offsets_.at(3).at(0), 2.5f) << "receive time minus sender time";
    p.apply_general_info(8, {}, 10.0f, 12.5f);  // not in the room: ignored
    EXPECT_FALSE(p.clock_offsets_.contains(8));
}

// Clients 1, 2 and 3 in the room; client 1 starts shared challenge 77 (challenge index 4) at 100 s.
struct Room {
    SceneParticipants p;
    Room() {
        for (client_uid_t id : {1u, 2u, 3u})
            p.insert_client(id);
        // The clients are inserted first because a report from a uid outside the room is ignored.
        // Zero seconds elapsed puts the start at exactly 100 s, the base for the times in the
        // tests below.
        p.apply_general_info(1, Start(77, 4, 0.0f, 1), 100.0f, 100.0f);
    }
    // A start report carries the seconds already run in the result field, not a final result. Sent
    // at 101 s with 1.5, it says that the run began at 99.5 s.
    static ClientGeneralInfo Start(std::uint64_t id, std::uint32_t index, float since, std::uint8_t mode) {
        return {.kind = ClientGeneralInfo::Starting, .challenge_id = id, .result = since, .challenge_index = index,
                .mode = mode};
    }
    // Leaves the challenge index and the mode unset, since they belong to start reports. An empty
    // id goes with K::None, a client that is in no challenge.
    static ClientGeneralInfo Report(std::uint8_t kind, std::optional<std::uint64_t> id,
                                    std::optional<float> result = std::nullopt,
                                    std::optional<std::uint8_t> reason = std::nullopt) {
        return {.kind = kind, .challenge_id = id, .result = result, .fail_reason = reason};
    }
    // Looks the record up by id rather than through active_challenge_, so it still works after the
    // challenge has closed.
    game::challenge_record_t const& record() const { return p.challenges_.at(77); }
    member_t const* member(client_uid_t id) const { return p.active_member(id); }
};

TEST(SharedChallenges, AStartMakesTheChallengeActiveWithItsStarterAsMember) {
    Room r;
    ASSERT_EQ(r.p.active_challenge_, 77u);
    EXPECT_EQ(r.record().challenge_index, 4u);
    EXPECT_EQ(r.record().starter_uid, 1u);
    EXPECT_TRUE(r.record().mode_flag);
    ASSERT_EQ(r.record().members.size(), 1u);
    EXPECT_EQ(r.p.get_client_challenge(1), 77u);
    EXPECT_EQ(r.p.client_challenge_index(1), 4u);

    // Another start meanwhile is ignored; the other starter is not made a member.
    r.p.apply_general_info(2, Room::Start(88, 2, 0.0f, 2), 100.5f, 100.5f);
    EXPECT_EQ(r.p.active_challenge_, 77u);
    EXPECT_FALSE(r.p.challenges_.contains(88));
    EXPECT_FALSE(r.p.is_in_active_challenge(2));
    EXPECT_EQ(r.p.get_client_challenge(2), 88u) << "its own report is kept";
}

// The start time and the elapsed seconds are stored as a pair, and their difference is the
// estimated start. At 101 s, 1.5 s elapsed gives 99.5, earlier than the 100 on record, so the pair
// is replaced. With 0.5 s elapsed it gives 100.5, which is later, and the old pair stays.
TEST(SharedChallenges, TheEarliestStartEstimateWins) {
    struct case_t {
        float at, reported;
        float start_time, start_elapsed;
    };
    case_t const cases[] = {
        {101.0f, 1.5f, 101.0f, 1.5f},  // started earlier than we thought
        {101.0f, 0.5f, 100.0f, 0.0f},  // later: nothing changes
    };
    for (case_t const& c : cases) {
        Room r;
        r.p.apply_general_info(1, Room::Start(77, 4, c.reported, 1), c.at, c.at);
        EXPECT_EQ(r.record().start_time, c.start_time);
        EXPECT_EQ(r.record().start_elapsed, c.start_elapsed);
    }
}

TEST(SharedChallenges, ReportsMoveMembersThroughTheirStates) {
    using K = ClientGeneralInfo;
    struct step_t {
        client_uid_t uid;
        ClientGeneralInfo info;
        float t;
    };
    struct case_t {
        char const* what;
        std::vector<step_t> steps;
        client_uid_t uid;
        std::optional<std::uint8_t> state;  // none: not a member
        std::optional<float> running_result, result;
        std::optional<std::uint8_t> reason;
    };
    // Fields left out at the end of a row are empty optionals and are checked as such. Client 1
    // last reported challenge 77 at 100 s, so a report of something else at 105.5 s ends its
    // membership, while at 104.5 s the silence is still too short.
    case_t const cases[] = {
        {"a late join", {{3, Room::Report(K::Running, 77), 101.0f}}, 3, member_t::Running},
        {"a running report", {{1, Room::Report(K::Running, 77, 3.25f), 103.0f}}, 1, member_t::Running, 3.25f},
        {"a finish", {{1, Room::Report(K::Finished, 77, 41.0f), 140.0f}}, 1, member_t::Finished, std::nullopt, 41.0f},
        {"a failure", {{1, Room::Report(K::Failed, 77, std::nullopt, 3), 120.0f}}, 1, member_t::Quit, std::nullopt,
         std::nullopt, 3},
        {"elsewhere after 5 s of silence", {{1, Room::Report(K::Running, 55), 105.5f}}, 1, member_t::Quit,
         std::nullopt, std::nullopt, game::kLeftRoom},
        {"elsewhere but not silent", {{1, Room::Report(K::Running, 55), 104.5f}}, 1, member_t::Running},
        {"idle after 5 s of silence", {{1, Room::Report(K::None, std::nullopt), 105.5f}}, 1, member_t::Quit,
         std::nullopt, std::nullopt, game::kLeftRoom},
        {"a report of another challenge joins nobody", {{3, Room::Report(K::Running, 55), 101.0f}}, 3, std::nullopt},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        Room r;
        // Without a second running member, the rows where client 1 finishes or quits would close
        // the challenge, and member() looks in the active one.
        r.p.apply_general_info(2, Room::Report(K::Running, 77), 100.2f, 100.2f);  // 2 joins and keeps it open
        for (step_t const& s : c.steps)
            r.p.apply_general_info(s.uid, s.info, s.t, s.t);
        member_t const* m = r.member(c.uid);
        ASSERT_EQ(m != nullptr, c.state.has_value());
        if (!m)
            continue;
        EXPECT_EQ(m->state, *c.state);
        EXPECT_EQ(m->running_result, c.running_result);
        EXPECT_EQ(m->result, c.result);
        EXPECT_EQ(m->reason, c.reason);
        // Holds in every row that has a member: an end time is present exactly when the member has
        // stopped running.
        EXPECT_EQ(m->end_time.has_value(), m->state != member_t::Running);
    }
}

TEST(SharedChallenges, TheLastMemberToEndClosesTheChallengeForGood) {
    using K = ClientGeneralInfo;
    Room r;
    r.p.apply_general_info(2, Room::Report(K::Running, 77), 101.0f, 101.0f);
    r.p.apply_general_info(1, Room::Report(K::Finished, 77, 30.0f), 130.0f, 130.0f);
    EXPECT_EQ(r.p.active_challenge_, 77u) << "2 still runs";
    // The time passed here becomes the end of client 2's membership and, as that is the last one,
    // the finish time of the challenge: 131, not the 130 at which client 1 finished.
    r.p.remove_client(2, 131.0f);  // leaves the room: quits with reason 5
    EXPECT_FALSE(r.p.active_challenge_.has_value());
    EXPECT_EQ(r.p.finished_challenges_, (std::vector<std::uint64_t>{77}));
    EXPECT_EQ(r.record().finish_time, 131.0f);

    // A late start report of the closed challenge cannot revive it.
    r.p.apply_general_info(1, Room::Start(77, 4, 0.0f, 1), 132.0f, 132.0f);
    EXPECT_FALSE(r.p.active_challenge_.has_value());
    EXPECT_EQ(r.p.get_client_challenge(1), 77u) << "what it reports, outside the shared challenge";
}

TEST(SharedChallenges, OnlyTheStarterSetsTheMode) {
    Room r;
    // Mode 2 would clear the flag that mode 1 set in the fixture, so the flag staying set shows
    // that a call from a client other than the starter is ignored.
    r.p.set_challenge_mode(2, 77, 2);
    EXPECT_TRUE(r.record().mode_flag);
    r.p.set_challenge_mode(1, 77, 0);
    EXPECT_TRUE(r.record().mode_flag) << "0 leaves it";
    r.p.set_challenge_mode(1, 77, 2);
    EXPECT_FALSE(r.record().mode_flag);
}

TEST(SharedChallenges, PlacementsShareEqualResultsAndSkipLoneRuns) {
    std::vector<game::ChallengeInfo> challenges(2);
    challenges[0].kind_ = 2;  // a trick challenge: the higher the better
    SceneParticipants p;
    auto const finished = [&p](std::uint64_t id, std::vector<member_t> members) {
        // Writes the record straight into the table, bypassing the reports. start_time keeps its
        // default, which counts as started, unlike the -1 given to record 3.
        p.challenges_[id] = {.challenge_index = 0, .members = std::move(members)};
        p.finished_challenges_.push_back(id);
    };
    auto const done = [](client_uid_t uid, std::optional<float> result) {
        return member_t{.uid = uid, .result = result, .state = result ? member_t::Finished : member_t::Quit};
    };
    // Higher wins, so 2 and 3 share first place with 15.5. The 12.0 of client 1 is then second,
    // not third, because a tie uses up one place. Client 4 is third, and client 5 has no result to
    // rank.
    finished(1, {done(1, 12.0f), done(2, 15.5f), done(3, 15.5f), done(4, 9.0f), done(5, std::nullopt)});
    finished(2, {done(1, 50.0f)});  // alone: not counted
    p.challenges_[3] = {.start_time = -1.0f, .members = {done(1, 1.0f), done(2, 2.0f)}};  // never started here
    p.finished_challenges_.push_back(3);
    // Ranks 4, 7, 6, 5 with 10, 3, 2 and 1. Client 5 comes fourth, which falls under other, and
    // client 4 adds a first place to its third from run 1.
    finished(4, {done(4, 10.0f), done(5, 1.0f), done(6, 2.0f), done(7, 3.0f)});

    game::placement_table_t const t = game::CountPlacements(p, challenges);
    EXPECT_EQ(t.at(2), (game::placement_counts_t{.first = 1}));
    EXPECT_EQ(t.at(3), (game::placement_counts_t{.first = 1}));
    EXPECT_EQ(t.at(1), (game::placement_counts_t{.second = 1}));
    EXPECT_EQ(t.at(4), (game::placement_counts_t{.first = 1, .third = 1}));
    EXPECT_EQ(t.at(5), (game::placement_counts_t{.other = 1, .no_result = 1}));
    EXPECT_EQ(t.size(), 7u);
}

// Each channel is the uid times its own factor, modulo 100, in hundredths. The first three uids,
// which would come out dark (or, in principle, pale), have their own channel raised (or lowered) by
// a half: red for 0, green for 1, blue for 2.
TEST(ParticipantColor, SpreadByTheUidWithTheFirstThreeUidsKeptApart) {
    struct case_t {
        client_uid_t uid;
        math::Vec3<float> colour;
    };
    // The row for uid 1 shows the factors 13, 51 and 1. Uid 7 gives 91, 357 and 7, so 0.91, 0.57
    // and 0.07 after the modulo. For the largest uid the red product ends in 35; wrapped to 32
    // bits it would end in 83.
    case_t const cases[] = {
        {0, {0.5f, 0.0f, 0.0f}},     // would be black
        {1, {0.13f, 0.51f, 0.01f}},  // green above a half already: as it comes
        {2, {0.26f, 0.02f, 0.52f}},
        {3, {0.39f, 0.53f, 0.03f}},
        {7, {0.91f, 0.57f, 0.07f}},
        {100, {0.0f, 0.0f, 0.0f}},             // the rule is the first three uids' only
        {4294967295u, {0.35f, 0.45f, 0.95f}},  // 64-bit products
    };
    for (case_t const& c : cases) {
        math::Vec3<float> const colour = game::ParticipantColor(c.uid);
        EXPECT_FLOAT_EQ(colour.x, c.colour.x) << c.uid;
        EXPECT_FLOAT_EQ(colour.y, c.colour.y) << c.uid;
        EXPECT_FLOAT_EQ(colour.z, c.colour.z) << c.uid;
    }
}

}  // namespace
