#include "game_src/multiplayer/multiplayer_session.h"

#include <gtest/gtest.h>

namespace {

using game::client_id_list_t;
using game::client_uid_t;

TEST(MultiplayerSession, ClientPositionsAreFoundById) {
    game::MultiplayerSession s;
    EXPECT_FALSE(s.FindClientPosition(5).has_value());
    s.client_frames_ = {{3, {{1, 2, 3}}}, {7, {{4, 5, 6}}}};
    EXPECT_EQ(s.FindClientPosition(7), (math::Vec3<float>{4, 5, 6}));
    EXPECT_FALSE(s.FindClientPosition(5).has_value());  // between two ids
    EXPECT_FALSE(s.FindClientPosition(9).has_value());
}

TEST(MultiplayerSession, OtherClientsAreParticipantsWithAFrame) {
    game::MultiplayerSession s;
    s.client_frames_ = {{3, {{1, 2, 3}}}, {7, {{4, 5, 6}}}};
    s.participants_.client_ids_ = {3, 5, 7};
    game::other_clients_t const others = s.ListOtherClients(99);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].first, 3u);
    EXPECT_EQ(others[1].second->pos_.z, 6.0f);
    EXPECT_EQ(s.ListOtherClients(3).size(), 1u);

    s.participants_.client_ids_ = {3};
    EXPECT_TRUE(s.ListOtherClients(3).empty());
}

// Each channel is the uid times its own factor, modulo 100, in hundredths. The first three uids,
// which would come out dark (or, in principle, pale), have their own channel raised (or lowered) by
// a half: red for 0, green for 1, blue for 2.
TEST(ParticipantColor, SpreadByTheUidWithTheFirstThreeUidsKeptApart) {
    struct case_t {
        client_uid_t uid;
        math::Vec3<float> colour;
    };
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

TEST(MultiplayerSession, ClientIdSetDifference) {
    struct case_t {
        std::vector<client_uid_t> first;
        std::vector<client_uid_t> second;
        std::vector<client_uid_t> want;
    };
    case_t const cases[] = {
        {{1, 3, 5, 7}, {3, 4, 7}, {1, 5}},
        {{1, 3, 5}, {}, {1, 3, 5}},
        {{}, {1, 2}, {}},
        {{2, 2, 2, 4}, {2}, {2, 2, 4}},
        {{0xFFFFFFF0u, 0xFFFFFFFFu}, {0xFFFFFFFFu}, {0xFFFFFFF0u}},
    };
    for (case_t const& c : cases) {
        client_id_list_t const got = game::ClientIdSetDifference(c.first, c.second);
        EXPECT_EQ(std::vector<client_uid_t>(got.begin(), got.end()), c.want);
    }
}

TEST(MultiplayerSession, IdListsGrowPastTheirInPlaceRoom) {
    client_id_list_t ids;
    auto out = std::back_inserter(ids);
    for (client_uid_t id = 0; id < 31; ++id)
        out = game::PushClientId(out, id * 2);
    ASSERT_EQ(ids.size(), 31u);
    EXPECT_EQ(ids[30], 60u);
}

TEST(MultiplayerSession, DroppingTheRecordAnnouncesTheLeaveOnce) {
    std::vector<client_uid_t> told;
    {
        game::MultiplayerSession s;
        s.room_handler_->open([&](client_uid_t id) { told.push_back(id); });
        s.room_handler_->add_known_client(11);
        s.room_handler_->add_known_client(12);
        s.client_frames_ = {{11, {}}};
    }
    EXPECT_EQ(told, (std::vector<client_uid_t>{11, 12}));
    {
        game::MultiplayerSession idle;  // no room: nothing to announce
    }
    EXPECT_EQ(told.size(), 2u);
}

}  // namespace
