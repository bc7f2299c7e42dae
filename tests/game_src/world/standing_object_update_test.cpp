// The world update of standing props: a slap or a moving body makes a swinging prop wobble with a
// sound, not twice within a second; a prop for challenges only is left alone in free riding; locked
// poles go in a multiplayer room.

#include <gtest/gtest.h>

#include <memory>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/standing_data.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/world/world_families.h"
#include "game_src/session_fixture.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::StandingData;
using V3 = math::Vec3<float>;

class StandingUpdate : public ::testing::Test {
protected:
    game::EntityTree& tree() { return *s_.immortal().entity_tree_; }

    std::uint32_t AddProp(EGameItemSub sub, V3 at, bool challenge_only = false) {
        auto data = std::make_unique<StandingData>();
        data->pose_.position = at;
        data->swings_ = sub == EGameItemSub::Standing_Bench0 ? 0 : 1;
        data->challenge_only_ = challenge_only ? 1 : 0;
        std::uint32_t const id = tree().AddBody(sub, math::box_from_min_max(at - V3{0.2f, 0.2f, 0.0f}, at + V3{0.2f, 0.2f, 2.0f}));
        tree().entity(id).data_ = std::move(data);
        tree().entity(id).shapes_.push_back(game::collision_shape_t{.geometry = math::Capsule{at, at + V3{0, 0, 1.9f}, 0.05f}});
        return id;
    }

    // The rider's centre 2 m from the props at (10, 10).
    void PlaceRider() { s_.immortal().players_[0].center_ = {12.0f, 10.0f, 1.0f}; }

    void Slap(float time) { s_.history().PushEmpty(game::EEvent::PoleSwing, time); }

    // One update of the prop: the sounds it requested.
    std::vector<std::string> Update(std::uint32_t id, float time) {
        auto frame = s_.Frame(time);
        std::size_t const before = s_.state().sound_requests_.size();
        game::UpdateStandingObject(tree().entity(id), frame->info, frame->mutator);
        std::vector<std::string> out;
        for (std::size_t i = before; i < s_.state().sound_requests_.size(); ++i)
            out.emplace_back(s_.state().sound_requests_[i].Name());
        return out;
    }

    StandingData& Data(std::uint32_t id) { return dynamic_cast<StandingData&>(*tree().entity(id).data_); }

    test::SessionFixture s_;
};

// Slapped twice within a second a sign swings once; after the second it swings again. The arrow sign
// knocks like wood; a bench does not swing at all.
TEST_F(StandingUpdate, SlapsWithinASecondSwingOnce) {
    PlaceRider();
    std::uint32_t const sign = AddProp(EGameItemSub::Standing_SignWarning0, {10, 10, 0});
    std::uint32_t const arrow = AddProp(EGameItemSub::Standing_SignArrow0, {10, 10.5f, 0});
    std::uint32_t const bench = AddProp(EGameItemSub::Standing_Bench0, {10, 9.5f, 0});
    Slap(2.0f);
    EXPECT_EQ(Update(sign, 2.05f), std::vector<std::string>{"hit_swinging_pole"});
    EXPECT_EQ(Update(arrow, 2.05f), std::vector<std::string>{"hit_wood"});
    EXPECT_TRUE(Update(bench, 2.05f).empty());
    EXPECT_EQ(Data(sign).hit_state_.hitter, -1);
    ASSERT_TRUE(Data(sign).hit_state_.direction.has_value());
    EXPECT_NEAR(Data(sign).hit_state_.direction->w, 5.5555558f, 1e-5f);
    EXPECT_FALSE(Data(bench).hit_state_.time.has_value());

    Slap(2.5f);
    EXPECT_TRUE(Update(sign, 2.55f).empty());
    Slap(3.2f);
    EXPECT_EQ(Update(sign, 3.25f).size(), 1u);
    // The slap is old after 0.2 s.
    EXPECT_TRUE(Update(sign, 5.0f).empty());
}

TEST_F(StandingUpdate, AChallengeOnlyPropIsLeftAloneInFreeRiding) {
    PlaceRider();
    std::uint32_t const sign = AddProp(EGameItemSub::Standing_SignWarning0, {10, 10, 0}, true);
    Slap(2.0f);
    EXPECT_TRUE(Update(sign, 2.05f).empty());
    game::GameEvent e;
    game::MakeEventChallengeStarted(e, 0, 0, 1, 0, 3.0f, {}, {});
    s_.history().PushEvent(std::move(e));
    Slap(3.0f);
    EXPECT_EQ(Update(sign, 3.05f).size(), 1u);
}

TEST_F(StandingUpdate, LockedPolesGoInAMultiplayerRoom) {
    s_.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
    game::ChallengeInfo challenge;
    challenge.required_skipasses_ = 5;
    s_.immortal().scene_info_->challenges_ = {challenge};
    std::uint32_t const pole = AddProp(EGameItemSub::Standing_Proxy_LockedPole, {10, 10, 0});
    Data(pole).challenge_index_ = 0;
    (void)Update(pole, 1.0f);
    EXPECT_TRUE(s_.state().entity_ids_to_remove_.empty());
    s_.state().multiplayer_ = std::make_unique<game::MultiplayerSession>();
    (void)Update(pole, 2.0f);
    EXPECT_EQ(s_.state().entity_ids_to_remove_, std::vector<std::uint32_t>{pole});
}

}  // namespace
