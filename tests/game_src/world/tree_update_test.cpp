// The tree step of the world update: touches rustle a tree and shake its snow off, fast riders and
// avalanches fell it, a falling trigger pushes it over, and it falls along its trunk.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game_src/events/event_history.h"
#include "game_src/player/player_state.h"
#include "game_src/player/posture_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_state.h"
#include "game_src/world/tree_data.h"
#include "game_src/world/world_families.h"
#include "../session_fixture.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::Tree;
using V3 = math::Vec3<float>;
using S = EGameItemSub;

constexpr float kStep = 1.0f / 60.0f;

struct world_t {
    test::SessionFixture s;
    game::EntityTree& tree() { return *s.immortal().entity_tree_; }

    // A 10 m tree standing at `at`, 1 m wide.
    std::uint32_t AddTree(EGameItemSub sub, V3 at, float lean = 0.0f) {
        // The box reaches 2 m to each side, well beyond the 0.5 m trunk, so bodies that pass close
        // by overlap it without touching the trunk.
        std::uint32_t const id = tree().AddBody(sub, math::box_from_min_max(at - V3{2, 2, 0}, at + V3{2, 2, 10}));
        auto data = std::make_unique<Tree>();
        data->subtype_ = sub;
        data->position_ = at;
        data->scale_ = 1.0f;
        // Resting and current ends start out equal, so the tree begins upright and unmoved. The
        // lean is only stored as a number; neither the ends nor the capsule are tilted by it.
        data->rest_base_ = data->current_base_ = at;
        data->rest_top_ = data->current_top_ = at + V3{0, 0, 10};
        data->lean_ = lean;
        tree().entity(id).data_ = std::move(data);
        tree().entity(id).shapes_.push_back({.geometry = math::Capsule{at, at + V3{0, 0, 10}, 0.5f}});
        return id;
    }
    // A moving body brushing past `at`, 1 m from the trunk's surface.
    std::uint32_t AddHitter(EGameItemSub sub, V3 at, float speed) {
        // The gap is 1.8 m less the trunk's radius of 0.5 and the hitter's 0.3, which leaves 1 m.
        // The hitter's box starts 1.3 m from the trunk's axis, inside the tree's 2 m box, so the
        // two boxes overlap.
        V3 const p = at + V3{1.8f, 0, 1};
        std::uint32_t const id = tree().AddBody(sub, math::box_from_min_max(p - V3{0.5f, 0.5f, 1}, p + V3{0.5f, 0.5f, 1}));
        // Direction and speed are only stated on the shape. Update runs the trees it is given and
        // does not move the hitter, so the contact lasts for as many frames as a test runs.
        tree().entity(id).shapes_.push_back(
            {.geometry = math::Capsule{p, p + V3{0, 0, 1}, 0.3f}, .direction = {0, 1, 0}, .speed = speed});
        return id;
    }
    // The cast is to a reference, so an entity whose data is not a Tree throws std::bad_cast
    // instead of yielding a null pointer.
    Tree& data(std::uint32_t id) { return dynamic_cast<Tree&>(*tree().entity(id).data_); }
    // One update of the trees at `time`: the sounds it requested.
    std::vector<std::string> Update(float time, std::vector<std::uint32_t> const& ids) {
        // Requests pile up in the session state, so they are cleared first; the names returned
        // then belong to this call alone.
        s.state().sound_requests_.clear();
        auto frame = s.Frame(time, kStep);
        // Trees are updated in the order of the ids, which decides which of two trees gets to fall
        // first.
        for (std::uint32_t const id : ids)
            game::UpdateTree(tree().entity(id), frame->info, frame->mutator);
        std::vector<std::string> names;
        for (auto const& r : s.state().sound_requests_)
            names.emplace_back(r.Name());
        return names;
    }
};

using Sounds = std::vector<std::string>;

TEST(TreeUpdate, ARiderBrushingPastRustlesEveryTwoSecondsAndShakesTheSnowOff) {
    world_t w;
    std::uint32_t const tree = w.AddTree(S::Tree_Gran_Tall0, {50, 50, 10});
    w.AddHitter(S::Character_PlayerProxy, {50, 50, 10}, 5.0f);
    std::vector<int> rustled;
    for (int k = 0; k <= 250; ++k) {
        Sounds const sounds = w.Update(3.0f + static_cast<float>(k) / 60.0f, {tree});
        if (!sounds.empty()) {
            EXPECT_EQ(sounds, Sounds{"tree_rustle"}) << k;
            rustled.push_back(k);
        }
        if (k == 0) {
            // At 6 per second a step of 1/60 s takes off 0.1, so ten steps clear a load of 1. The
            // check at k == 10 follows the eleventh update, and its exact zero also shows that the
            // value stops there instead of going negative.
            EXPECT_EQ(w.data(tree).snow_left_rate_, -6.0f);
            EXPECT_LT(w.data(tree).snow_left_, 1.0f);
        }
        if (k == 10) {
            EXPECT_EQ(w.data(tree).snow_left_, 0.0f);  // all gone within a sixth of a second
        }
    }
    EXPECT_EQ(rustled, (std::vector<int>{0, 120, 240}));
    EXPECT_EQ(w.data(tree).fallen_, 0);  // 5 m/s never fells a tree
}

TEST(TreeUpdate, AFastRiderFellsATreeAboutOnceInTwoHundredContacts) {
    int fell = 0;
    constexpr int kTries = 2000;
    world_t w;
    std::vector<std::uint32_t> trees;
    for (int i = 0; i < kTries; ++i) {
        // Fifty trees to a row, 20 m apart, so that each hitter reaches only its own tree. Tree 73
        // stands in column 23 of row 1, at (460, 20).
        V3 const at{20.0f * static_cast<float>(i % 50), 20.0f * static_cast<float>(i / 50), 0.0f};
        trees.push_back(w.AddTree(S::Tree_Gran_Tall0, at));
        w.AddHitter(S::Character_PlayerProxy, at, 13.0f);
    }
    // A single update gives each tree exactly one contact, so the number of fallen trees can be
    // compared with the chance per contact.
    w.Update(3.0f, trees);
    for (std::uint32_t const id : trees)
        fell += w.data(id).fallen_;
    // The bounds are wide because the outcome is random: at 0.5 percent, 2000 contacts would leave
    // no tree fallen only about once in 20,000 runs.
    EXPECT_GE(fell, 1);
    EXPECT_LE(fell, 25);  // 0.5 percent of 2000 is 10
    // A rider below 12.5 m/s never does.
    world_t slow;
    std::vector<std::uint32_t> slow_trees;
    for (int i = 0; i < 300; ++i) {
        V3 const at{20.0f * static_cast<float>(i % 30), 20.0f * static_cast<float>(i / 30), 0.0f};
        slow_trees.push_back(slow.AddTree(S::Tree_Gran_Tall0, at));
        slow.AddHitter(S::Character_PlayerProxy, at, 12.4f);
    }
    slow.Update(3.0f, slow_trees);
    for (std::uint32_t const id : slow_trees)
        EXPECT_EQ(slow.data(id).fallen_, 0);
}

TEST(TreeUpdate, AnAvalancheFellsEveryTreeLeaningLessThanTenDegreesAndADeadTreeFallsSilently) {
    struct row_t {
        EGameItemSub sub;
        float lean;
        float speed;
        bool falls;
        Sounds sounds;
    };
    // The lean limit of ten degrees is about 0.175 rad, so -0.15 falls and 0.2 stands. Speed
    // matters too: 2 m/s fells an upright tree and 1.3 m/s does not. Dead trees leave out the
    // rustle but still request tree_fall, and the fall comes before the rustle in the list.
    row_t const rows[] = {
        {S::Tree_Gran_Tall0, 0.0f, 2.0f, true, {"tree_fall", "tree_rustle"}},
        {S::Tree_Gran_Tall0, -0.15f, 2.0f, true, {"tree_fall", "tree_rustle"}},
        {S::Tree_Gran_Tall0, 0.2f, 2.0f, false, {"tree_rustle"}},
        {S::Tree_Gran_Tall0, 0.0f, 1.3f, false, {"tree_rustle"}},
        {S::Tree_Dead_Tall2, 0.0f, 2.0f, true, {"tree_fall"}},
        {S::Tree_Dead_Short_Birch1, 0.0f, 1.0f, false, {}},
    };
    for (row_t const& r : rows) {
        world_t w;
        std::uint32_t const tree = w.AddTree(r.sub, {50, 50, 10}, r.lean);
        // Copied before the update, because a fall changes the entity's own box.
        math::BoundingBox const box = w.tree().entity(tree).box_;
        w.AddHitter(S::Particles_AvalancheProxy0, {50, 50, 10}, r.speed);
        EXPECT_EQ(w.Update(3.0f, {tree}), r.sounds) << r.lean << " " << r.speed;
        EXPECT_EQ(w.data(tree).fallen_ != 0, r.falls) << r.lean << " " << r.speed;
        EXPECT_EQ(w.data(tree).snow_left_rate_, 2.0f);  // an avalanche heaps snow on
        math::BoundingBox const now = w.tree().entity(tree).box_;
        // A falling tree's box grows fivefold in x, here from 4 m to 20 m, while its height stays
        // at 10 m.
        EXPECT_NEAR(now.max.x - now.min.x, (box.max.x - box.min.x) * (r.falls ? 5.0f : 1.0f), 1e-3f);
        EXPECT_EQ(now.max.z - now.min.z, box.max.z - box.min.z);
    }
}

TEST(TreeUpdate, AFallenTreeLiesAlongTheGroundAtItsOwnLength) {
    world_t w;
    std::uint32_t const tree = w.AddTree(S::Tree_Gran_Tall0, {50, 50, 10});
    w.AddHitter(S::Particles_AvalancheProxy0, {50, 50, 10}, 6.0f);  // falls along +y
    w.Update(3.0f, {tree});
    ASSERT_EQ(w.data(tree).fallen_, 1);
    w.Update(3.45f, {tree});
    // This refers to the live tree data, so the halfway values have to be checked before the next
    // Update changes them.
    Tree const& half = w.data(tree);
    EXPECT_GT(half.current_top_.y, 50.5f);
    EXPECT_GT(half.current_top_.z, 11.0f);
    w.Update(3.95f, {tree});
    Tree const& t = w.data(tree);
    // The length is taken between the two current ends because the base moves as well: from its
    // resting place at (50, 50, 10) to the top expected below is only about 7.06 m.
    EXPECT_NEAR(math::length(t.current_top_ - t.current_base_), 10.0f, 1e-3f);
    // Towards 1 m above the ground 4 m beyond the top's spot, the trunk kept 10 m long.
    EXPECT_NEAR(t.current_top_.y, 56.85f, 0.05f);
    EXPECT_NEAR(t.current_top_.x, 50.0f, 1e-3f);
    EXPECT_NEAR(t.current_top_.z, 11.71f, 0.05f);
    // The collision capsule lies with it.
    auto const& capsule = std::get<math::Capsule>(w.tree().entity(tree).shapes_.at(0).geometry);
    // Compared exactly: the capsule's end has to be the very value of the tree's top, not one
    // worked out separately.
    EXPECT_EQ(capsule.b, t.current_top_);
    EXPECT_EQ(capsule.radius, 0.5f);
}

TEST(TreeUpdate, OfTwoTreesEnteredInOneFrameOnlyTheFirstFallsAndTheOtherFollows) {
    world_t w;
    std::uint32_t const a = w.AddTree(S::Tree_Gran_Tall0, {50, 50, 10});
    std::uint32_t const b = w.AddTree(S::Tree_Gran_Tall0, {54, 50, 10});
    for (std::uint32_t const id : {a, b}) {
        w.data(id).falls_on_entry_ = 1;
        // The trigger lies between the trees, 2 m from each along x, so pushing away from it means
        // -x for the first tree and +x for the second.
        w.data(id).trigger_point_ = {52, 48, 11};
        w.data(id).trigger_radius_ = 3.0f;
    }
    w.data(b).fall_reversed_ = 1;
    // One metre from the trigger point and so well within its 3 m radius. Both trees are due to
    // fall in the same frame.
    w.s.immortal().players_[0].center_ = {52, 49, 11};
    w.Update(3.0f, {a, b});
    EXPECT_EQ(w.data(a).fallen_, 1);
    EXPECT_EQ(w.data(b).fallen_, 0);
    // The second tree is held back after the first: still standing 0.04 s later, down at 0.06 s.
    w.Update(3.04f, {a, b});
    EXPECT_EQ(w.data(b).fallen_, 0);
    w.Update(3.06f, {a, b});
    EXPECT_EQ(w.data(b).fallen_, 1);
    // Away from the trigger, and towards it for a reversed tree, at 30 km/h.
    EXPECT_LT(w.data(a).fall_direction_->x, 0.0f);
    // Away from the trigger would be +x for this tree; the reversal turns it to -x, so both trees
    // fall the same way.
    EXPECT_LT(w.data(b).fall_direction_->x, 0.0f);
    EXPECT_NEAR(w.data(a).fall_speed_, 8.333334f, 1e-5f);
    // Outside the sphere nothing falls; a tree that needs a challenge waits for one.
    world_t x;
    std::uint32_t const c = x.AddTree(S::Tree_Gran_Tall0, {50, 50, 10});
    x.data(c).falls_on_entry_ = 1;
    // The player is inside the sphere here, so the missing challenge is all that keeps this tree
    // up.
    x.data(c).trigger_needs_challenge_ = 1;
    x.data(c).trigger_point_ = {52, 48, 11};
    x.data(c).trigger_radius_ = 3.0f;
    x.s.immortal().players_[0].center_ = {52, 49, 11};
    x.Update(3.0f, {c});
    EXPECT_EQ(x.data(c).fallen_, 0);
    // With the challenge no longer required, distance alone has to hold the tree: 55.1 - 52 is 3.1
    // m, just over the radius of 3.
    x.data(c).trigger_needs_challenge_ = 0;
    x.s.immortal().players_[0].center_ = {55.1f, 48, 11};
    x.Update(3.5f, {c});
    EXPECT_EQ(x.data(c).fallen_, 0);
}

TEST(TreeUpdate, AChallengeOnlyTreeIsLeftAloneWithoutAChallenge) {
    world_t w;
    std::uint32_t const tree = w.AddTree(S::Tree_Gran_Tall0, {50, 50, 10});
    w.data(tree).challenge_only_ = 1;
    w.AddHitter(S::Particles_AvalancheProxy0, {50, 50, 10}, 6.0f);
    // An avalanche at this speed fells an ordinary tree. Here there is no sound and no touch time
    // either, so the contact is not even recorded.
    EXPECT_EQ(w.Update(3.0f, {tree}), Sounds{});
    EXPECT_EQ(w.data(tree).fallen_, 0);
    EXPECT_FALSE(w.data(tree).last_touch_time_.has_value());
}

// The world sees the rider through the player's proxy: it follows the posed body with one moving
// capsule, so a tree the rider brushes past rustles.
TEST(TreeUpdate, TheRiderTouchesTreesThroughThePlayersProxy) {
    world_t w;
    std::uint32_t const tree = w.AddTree(S::Tree_Gran_Tall0, {50, 50, 10});
    // The body starts as a point; UpdatePlayerProxy has to give it a capsule and a box before a
    // tree can meet it.
    std::uint32_t const proxy = w.tree().AddPointBody(S::Character_PlayerProxy);
    // The rider came 0.15 m up the y axis since the previous update: 9 m/s.
    game::PlayerState& previous = w.s.immortal().players_[1];
    // Entry 1 holds the previous update's player and entry 0 the current one. Speed comes from the
    // difference: 0.15 m in 1/60 s is 9 m/s, below the 12.5 m/s at which a rider can fell a tree.
    previous.motion_.position_ = {51.5f, 49.85f, 10.0f};
    game::PoseUpright(previous.posture_, previous.motion_);
    previous.posture_.has_pose_ = 1;
    game::SyncPlayerSummary(previous);
    game::PlayerState& player = w.s.immortal().players_[0];
    player.motion_.position_ = {51.5f, 50.0f, 10.0f};
    game::PoseUpright(player.posture_, player.motion_);
    player.posture_.has_pose_ = 1;
    game::SyncPlayerSummary(player);
    {
        // The proxy is updated in a frame of its own, which ends with this block before Update
        // opens another for the tree.
        auto frame = w.s.Frame(3.0f, kStep);
        game::UpdatePlayerProxy(w.tree().entity(proxy), frame->info, frame->mutator);
    }
    game::Entity const& e = w.tree().entity(proxy);
    // An assertion that stops the test, since indexing an empty list of shapes below would be
    // undefined.
    ASSERT_EQ(e.shapes_.size(), 1u);
    auto const& body = std::get<math::Capsule>(e.shapes_[0].geometry);
    EXPECT_NEAR(body.a.x, 51.5f, 0.5f);
    EXPECT_GT(body.b.z, body.a.z + 1.0f);  // feet to head
    EXPECT_NEAR(e.shapes_[0].speed, 9.0f, 1e-3f);
    EXPECT_GT(e.box_.max.z - e.box_.min.z, 1.0f);
    EXPECT_EQ(w.Update(3.0f, {tree}), Sounds{"tree_rustle"});
    EXPECT_EQ(w.data(tree).last_toucher_, proxy);
}

}  // namespace
