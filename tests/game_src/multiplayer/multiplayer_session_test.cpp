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
