/*
 * Exercises the session's frame list, its participant set and two helpers for lists of client ids,
 * directly and without a network. Frames enter through FindOrAddFrame and participants through
 * participants_; the two stores are filled separately, and ListOtherClients joins them.
 */
#include "game_src/multiplayer/multiplayer_session.h"

#include <gtest/gtest.h>

namespace {

using game::client_id_list_t;
using game::client_uid_t;

TEST(MultiplayerSession, ClientPositionsAreTheShownPositionsFoundById) {
    game::MultiplayerSession s;
    EXPECT_FALSE(s.FindClientPosition(5).has_value());
    s.FindOrAddFrame(7).shown_position = {4, 5, 6};
    s.FindOrAddFrame(3).shown_position = {1, 2, 3};
    ASSERT_EQ(s.frames_.size(), 2u);
    // 7 was added before 3, so finding 3 first shows that a new frame is inserted by uid, not
    // appended.
    EXPECT_EQ(s.frames_[0].uid, 3u) << "kept sorted by uid";
    EXPECT_EQ(s.FindOrAddFrame(7).shown_position.x, 4.0f) << "found, not added again";
    EXPECT_EQ(s.FindClientPosition(7), (math::Vec3<float>{4, 5, 6}));
    EXPECT_FALSE(s.FindClientPosition(5).has_value());  // between two ids
    EXPECT_FALSE(s.FindClientPosition(9).has_value());
    EXPECT_EQ(s.FindOrAddFrame(9).box.max.x, -1.0f) << "a new frame starts with an empty box";
    s.EraseFrame(3);
    EXPECT_FALSE(s.FindClientPosition(3).has_value());
}

TEST(MultiplayerSession, OtherClientsAreParticipantsWithAFrame) {
    game::MultiplayerSession s;
    s.FindOrAddFrame(3).shown_position = {1, 2, 3};
    s.FindOrAddFrame(7).shown_position = {4, 5, 6};
    // 5 takes part without a frame, which leaves 3 and 7 to be listed.
    for (client_uid_t id : {3u, 5u, 7u})
        s.participants_.insert_client(id);
    // 99 is no participant, so asking as 99 leaves nobody out; asking as 3 leaves only 7.
    game::other_clients_t const others = s.ListOtherClients(99);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].first, 3u);
    EXPECT_EQ(others[1].second->shown_position.z, 6.0f);
    EXPECT_EQ(s.ListOtherClients(3).size(), 1u);

    // Nothing here erases 7's frame, so the empty list shows that a frame alone is not enough.
    s.participants_.remove_client(7, 1.0f);
    s.participants_.remove_client(5, 1.0f);
    EXPECT_TRUE(s.ListOtherClients(3).empty());
}

TEST(MultiplayerSession, ClientIdSetDifference) {
    struct case_t {
        std::vector<client_uid_t> first;
        std::vector<client_uid_t> second;
        std::vector<client_uid_t> want;
    };
    // An id in second cancels one equal id in first, not every copy: {2, 2, 2, 4} less {2} keeps
    // two 2s.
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
    // The iterator that comes back is used for the next push; the last id is 30 * 2 = 60.
    for (client_uid_t id = 0; id < 31; ++id)
        out = game::PushClientId(out, id * 2);
    ASSERT_EQ(ids.size(), 31u);
    EXPECT_EQ(ids[30], 60u);
}

}  // namespace
