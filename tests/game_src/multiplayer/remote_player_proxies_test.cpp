// The remote riders' proxy entities: one per shown rider, carried along with it, gone with it, and
// met by the index's queries as any other body.

#include "game_src/multiplayer/remote_player_proxies.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace game;
using math::Vec3;

constexpr EGameItemSub kProxy = EGameItemSub::Character_MultiplayerFrameProxy;

// A rider shown at `at` after one update on flat ground.
ParticipantFrame Shown(client_uid_t uid, Vec3<float> at, Vec3<float> velocity = {}) {
    ParticipantFrame f;
    f.uid = uid;
    f.sport = 1;
    f.position = at;
    f.shown_position = at;
    f.velocity = velocity;
    UpdateParticipantFrame(f, 0.0f, [](float, float) { return 0.0f; });
    return f;
}

std::vector<client_uid_t> ProxyUids(EntityTree const& tree) {
    std::vector<client_uid_t> uids;
    for (std::uint32_t id : tree.subtype_list(kProxy))
        uids.push_back(ProxyUid(tree.entity(id)).value_or(0));
    std::sort(uids.begin(), uids.end());
    return uids;
}

void Remove(EntityTree& tree, entity_id_list_t const& gone) {
    std::vector<std::uint32_t> queue(gone.begin(), gone.end());
    tree.FlushRemovedIds(queue);
}

TEST(RemotePlayerProxies, EachShownRiderHasOneProxyThatFollowsItAndGoesWithIt) {
    EntityTree tree(-500, -500, 500, 500);
    std::vector<ParticipantFrame> frames = {Shown(4, {10, 10, 1}), Shown(9, {-50, 20, 1}, {0, 8, 0})};
    ParticipantFrame unseen;  // a frame received but not updated yet shows nothing
    unseen.uid = 12;
    frames.push_back(unseen);

    EXPECT_TRUE(SyncRemotePlayerProxies(tree, frames, 3.0f).empty());
    EXPECT_EQ(ProxyUids(tree), (std::vector<client_uid_t>{4, 9}));
    std::uint32_t const id9 = tree.subtype_list(kProxy)[1];
    Entity const& e = tree.entity(id9);
    EXPECT_EQ(e.tag_, 3.0f) << "made at the time given";
    ASSERT_EQ(e.shapes_.size(), 1u);
    auto const* capsule = std::get_if<math::Capsule>(&e.shapes_[0].geometry);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->radius, 0.9f);
    EXPECT_EQ(e.shapes_[0].speed, 8.0f) << "a moving body, as the player's contacts see it";
    EXPECT_EQ(e.box_.max, (Vec3<float>{-48, 22, 3}));

    // Rider 9 moves on: the same proxy takes its new box and segment; nothing new is made.
    frames[1] = Shown(9, {-40, 30, 1});
    EXPECT_TRUE(SyncRemotePlayerProxies(tree, frames, 4.0f).empty());
    EXPECT_EQ(tree.subtype_list(kProxy).size(), 2u);
    EXPECT_EQ(tree.entity(id9).box_.centre, (Vec3<float>{-40, 30, 1}));
    std::vector<std::uint32_t> near;
    tree.CollectShapedInSphere({{-40, 30, 1}, 3}, {{-40, 30, 1}, 3}, std::nullopt, near);
    EXPECT_EQ(near, (std::vector<std::uint32_t>{id9})) << "found where the rider is now";
    near.clear();
    tree.CollectShapedInSphere({{-50, 20, 1}, 3}, {{-50, 20, 1}, 3}, std::nullopt, near);
    EXPECT_TRUE(near.empty()) << "and no longer where it was";

    // Rider 4 left the room: its proxy is handed back for removal; the next update makes no new one.
    frames.erase(frames.begin());
    entity_id_list_t const gone = SyncRemotePlayerProxies(tree, frames, 5.0f);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(ProxyUid(tree.entity(gone[0])), 4u);
    Remove(tree, gone);
    EXPECT_TRUE(SyncRemotePlayerProxies(tree, frames, 6.0f).empty());
    EXPECT_EQ(ProxyUids(tree), (std::vector<client_uid_t>{9}));

    // Leaving the room removes every proxy.
    Remove(tree, AllRemotePlayerProxies(tree));
    EXPECT_TRUE(tree.subtype_list(kProxy).empty());
}

TEST(RemotePlayerProxies, AProxyNamingNobodyOrARiderTwiceIsRemoved) {
    EntityTree tree(-500, -500, 500, 500);
    std::vector<ParticipantFrame> const frames = {Shown(4, {10, 10, 1})};
    math::BoundingBox const box{.min = {0, 0, 0}, .max = {1, 1, 1}, .centre = {0.5f, 0.5f, 0.5f}, .radius = 0.87f};
    std::uint32_t const empty = tree.AddBody(kProxy, box);
    std::uint32_t const first = tree.AddBody(kProxy, box);
    tree.entity(first).data_ = std::make_unique<ns_multi::mplayer_frame_entity>(4);
    std::uint32_t const second = tree.AddBody(kProxy, box);
    tree.entity(second).data_ = std::make_unique<ns_multi::mplayer_frame_entity>(4);

    entity_id_list_t gone = SyncRemotePlayerProxies(tree, frames, 1.0f);
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(std::vector<std::uint32_t>(gone.begin(), gone.end()), (std::vector<std::uint32_t>{empty, second}));
    EXPECT_EQ(tree.entity(first).box_.centre, (Vec3<float>{10, 10, 1})) << "the kept one follows its rider";
}

}  // namespace
