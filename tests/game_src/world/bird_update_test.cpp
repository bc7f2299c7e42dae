// The bird step of the world update: ground birds take off in front of a rider and stay over the
// mountain, swarms cross it and come round at the far side, following birds circle the rider and
// flee once it comes too near.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_state.h"
#include "game_src/world/bird_data.h"
#include "game_src/world/world_families.h"
#include "../session_fixture.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::BirdFollowingPlayer;
using game::ns_entitydata::BirdGround;
using game::ns_entitydata::BirdSwarm;
using V3 = math::Vec3<float>;

// The tests use this both as the frame's step and to advance the clock between updates, so the two
// have to agree for distances and intervals to match the speeds expected below.
constexpr float kStep = 1.0f / 60.0f;

// A 200 m square rising 0.2 m per metre eastwards (a cell per metre), with the player at `player`
// riding north at `speed` and the camera 10 m behind and 5 m above, looking along the ride.
struct world_t {
    test::SessionFixture s;

    // The z of `player` is ignored: it is replaced by the ground height at its x before the
    // position and the camera are derived from it. The default player stands at (100, 50, 20),
    // with the camera at (100, 40, 25) looking at (100, 60, 20).
    explicit world_t(V3 player = {100, 50, 0}, float speed = 10.0f) {
        auto& d = s.immortal();
        auto scene = std::make_unique<game::EditorScene>();
        // One sample per metre with both edges included, hence 201 and not 200; the vectors that
        // fill the grids must hold exactly 201 * 201 values.
        math::marray_size_t const size{201, 201};
        scene->world_min_ = {0, 0};
        scene->world_max_ = {200, 200};
        scene->grids_.material_idx_ = math::marray<unsigned char>(size, std::vector<unsigned char>(201 * 201, 0));
        scene->grids_.heights_ = math::marray<float>(size, std::vector<float>(201 * 201, 0.0f));
        for (std::int32_t x = 0; x <= 200; ++x)
            for (std::int32_t y = 0; y <= 200; ++y)
                scene->grids_.heights_(x, y) = 0.2f * static_cast<float>(x);
        d.editor_scene_ = std::move(scene);
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        // The top of 40 is the ground height at x = 200. The limits checked by the tests are
        // worked out from this box, so changing it changes their expected numbers.
        info->bounds_ = math::box_from_min_max({0, 0, 0}, {200, 200, 40});
        d.scene_info_ = std::move(info);
        player.z = Ground(player.x);
        d.players_[0].center_ = player;
        d.players_[0].velocity_ = {0, speed, 0};
        d.players_[0].heading_ = {0, 1};
        d.camera_.SetPerspective({640, 400}, {1, 1000}, player + V3{0, -10, 5}, player + V3{0, 10, 0}, {0, 0, 1},
                                 60.0f);
    }
    // This does not clamp: it keeps rising past x = 200 and goes negative below 0, unlike the
    // grid, so a caller that may be outside the square has to clamp x first.
    static float Ground(float x) { return 0.2f * x; }
    game::EntityTree& tree() { return *s.immortal().entity_tree_; }

    // Any position already in `record` is overwritten by `at`, which also centres the 4 m box. The
    // returned id matters beyond lookup, since the random draws of a bird are taken at it.
    template <typename Record>
    std::uint32_t Add(EGameItemSub sub, Record record, V3 at) {
        std::uint32_t const id = tree().AddBody(sub, math::box_from_min_max(at - V3{2, 2, 2}, at + V3{2, 2, 2}));
        record.position_ = at;
        tree().entity(id).data_ = std::make_unique<Record>(record);
        return id;
    }
    template <typename Record>
    Record& data(std::uint32_t id) {
        // The cast to a reference throws when the entity holds another kind of record, so a wrong
        // `Record` fails the test instead of reading foreign memory.
        return dynamic_cast<Record&>(*tree().entity(id).data_);
    }
    // One update of the bird at `time`: the sounds it requested.
    std::vector<std::string> Update(std::uint32_t id, float time, float step = kStep) {
        // Cleared before the update rather than after it, so the names returned belong to this
        // update alone while the requests stay readable until the next call; the swarm test reads
        // the volume from them.
        s.state().sound_requests_.clear();
        auto frame = s.Frame(time, step);
        game::UpdateBird(tree().entity(id), frame->info, frame->mutator);
        std::vector<std::string> names;
        for (auto const& r : s.state().sound_requests_)
            names.emplace_back(r.Name());
        return names;
    }
};

// The bird's own take-off reach: 10 to 40 m, drawn at its entity id.
float Reach(std::uint32_t id) {
    // The modulo keeps large ids inside the random table. A draw of 0.5 gives 25 m, and a reach
    // above 20 m needs a draw above one third.
    return 10.0f + 30.0f * game::RandomFloatAt(id % game::kRandomTableSize);
}

// Distances are chosen so that the draw does not decide the result: 8 m lies inside the smallest
// reach of 10 m, even 3 m up (about 8.5 m), and 45 m lies outside the largest of 40 m. For the
// bird 14 m up, the camera sees it 14 m ahead and 9 m higher, about 33 degrees above level, while
// it looks 14 degrees downwards.
TEST(BirdUpdate, AGroundBirdTakesOffOnlyAheadOfTheRiderOnScreenAndWithinItsReach) {
    struct row_t {
        char const* what;
        V3 offset;  // from the player, who rides north; z above the ground
        float speed;
        bool takes_off;
    };
    row_t const rows[] = {
        {"8 m ahead", {0, 8, 0}, 10.0f, true},
        {"8 m ahead on a wire", {0, 8, 3}, 10.0f, true},
        {"8 m behind", {0, -8, 0}, 10.0f, false},
        {"4 m ahead but above the top of the screen", {0, 4, 14}, 10.0f, false},
        {"ahead of a rider standing still", {0, 8, 0}, 0.0f, false},
        {"45 m ahead, beyond every reach", {0, 45, 0}, 10.0f, false},
    };
    for (row_t const& r : rows) {
        world_t w({100, 50, 0}, r.speed);
        V3 at = V3{100, 50, 0} + r.offset;
        // The z of the offset counts from the ground under the bird, not from the player's z of 0
        // in the sum above: on a wire at x = 100 it is 20 + 3 = 23.
        at.z = world_t::Ground(at.x) + r.offset.z;
        std::uint32_t const bird = w.Add(EGameItemSub::Moving_BirdGround, BirdGround{}, at);
        std::vector<std::string> const sounds = w.Update(bird, 3.0f);
        BirdGround const& b = w.data<BirdGround>(bird);
        EXPECT_EQ(b.flying_ != 0, r.takes_off) << r.what;
        if (r.takes_off) {
            ASSERT_EQ(sounds.size(), 1u) << r.what;
            EXPECT_TRUE(sounds[0] == "bird_lifting0" || sounds[0] == "bird_lifting1") << sounds[0];
            // Off along the ride, rising: (0, 1, 0) blended 40 % towards straight up.
            EXPECT_NEAR(b.direction_.x, 0.0f, 1e-5f) << r.what;
            // Blending gives 0.6 forward and 0.4 up; comparing their ratio, about 0.667, holds
            // whatever length the direction is scaled to.
            EXPECT_NEAR(b.direction_.z / b.direction_.y, 0.4f / 0.6f, 1e-4f) << r.what;
            // The bird already moves in the update in which it takes off.
            EXPECT_GT(b.position_.y, at.y) << r.what;
        } else {
            EXPECT_TRUE(sounds.empty()) << r.what;
            // Exact equality is meant: a bird that stays on the ground must not be moved at all.
            EXPECT_EQ(b.position_, at) << r.what;
        }
    }
}

// The bird at (100, 70, 20) is exactly 20 m from the rider at (100, 50, 20), so its reach alone
// decides. The padding of 0, 7, 14 up to 77 bodies varies the id and with it the draw.
TEST(BirdUpdate, AGroundBirdTwentyMetresAheadTakesOffOnlyWhenItsReachExceedsTwenty) {
    int near_ones = 0, far_ones = 0;
    for (int k = 0; k < 12; ++k) {
        world_t w;
        // Different ids give different reaches: pad the index with other bodies first.
        for (int pad = 0; pad < k * 7; ++pad)
            w.tree().AddBody(EGameItemSub::Tree_Stump0, math::box_from_min_max({1, 1, 0}, {2, 2, 1}));
        std::uint32_t const bird = w.Add(EGameItemSub::Moving_BirdGround, BirdGround{}, {100, 70, 20});
        w.Update(bird, 3.0f);
        bool const flies = w.data<BirdGround>(bird).flying_ != 0;
        EXPECT_EQ(flies, Reach(bird) > 20.0f) << "reach " << Reach(bird);
        (flies ? far_ones : near_ones) += 1;
    }
    // Without both outcomes among the twelve birds, the comparison in the loop could pass for an
    // update that ignores the reach.
    EXPECT_GT(far_ones, 0);
    EXPECT_GT(near_ones, 0);
}

// Setting `flying_` beforehand skips the take-off. Even at 22.5 m/s the bird covers 13.5 m/s in x
// and 18 m/s in z, so it needs under 5 s for the 65 m to the east limit and under 1 s for the 13 m
// to the top; the rest of the 20 s shows that it stays there.
TEST(BirdUpdate, AFlyingBirdKeepsInsideTheMountainsBoundsEnlargedBySixteenPercent) {
    world_t w;
    BirdGround flying;
    flying.flying_ = 1;
    flying.direction_ = {0.6f, 0.0f, 0.8f};
    std::uint32_t const bird = w.Add(EGameItemSub::Moving_BirdGround, flying, {150, 100, 30});
    for (int k = 0; k < 60 * 20; ++k)  // 20 s at 22.5 to 25 m/s
        w.Update(bird, 3.0f + static_cast<float>(k) * kStep);
    BirdGround const& b = w.data<BirdGround>(bird);
    // Bounds (0, 0, 0)..(200, 200, 40) grown 1.15 times about their centre.
    EXPECT_NEAR(b.position_.x, 215.0f, 1e-3f);
    // The direction has no y part, so being held at the other two limits must not push it
    // sideways.
    EXPECT_NEAR(b.position_.y, 100.0f, 1e-3f);
    EXPECT_NEAR(b.position_.z, 43.0f, 1e-3f);
    // `Add` made a box reaching 2 m each way, so 1.5 m shows that the update rebuilt it around the
    // new position.
    math::BoundingBox const& box = w.tree().entity(bird).box_;
    EXPECT_NEAR(math::length(box.min - (b.position_ - V3{1.5f, 1.5f, 1.5f})), 0.0f, 1e-4f);
    EXPECT_NEAR(math::length(box.max - (b.position_ + V3{1.5f, 1.5f, 1.5f})), 0.0f, 1e-4f);
}

// At about 5 m/s the swarm needs 2 s for the 10 m to the edge, which leaves about 4 s, or 20 m, on
// the far side; hence the limit of 30 m further down.
TEST(BirdUpdate, ASwarmCrossingTheEastEdgeComesBackAtTheWestEdgeAtItsHeightAboveTheGround) {
    world_t w;
    BirdSwarm swarm;
    swarm.heading_ = {1, 0};
    swarm.height_above_ground_ = 25.0f;
    std::uint32_t const id = w.Add(EGameItemSub::Moving_BirdSwarm, swarm, {190, 100, world_t::Ground(190) + 25});
    bool wrapped = false;
    float last_x = 190.0f;
    float time = 3.0f;
    for (int k = 0; k < 60 * 6; ++k, time += kStep) {
        w.Update(id, time);
        float const x = w.data<BirdSwarm>(id).position_.x;
        // The range is half open: a swarm reaching x = 200 must already have come round to the
        // west edge.
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 200.0f);
        // One step is less than 0.1 m, so a drop of over 100 m can only be the wrap.
        if (x < last_x - 100.0f)
            wrapped = true;
        last_x = x;
    }
    ASSERT_TRUE(wrapped);
    BirdSwarm const& s = w.data<BirdSwarm>(id);
    EXPECT_LT(s.position_.x, 30.0f);  // about 5 m/s
    // The expected ground is taken at the whole metre nearest to a point 1 m further along x: at x
    // = 20.3 that is 21, giving 4.2 + 25 = 29.2. The tolerance of 0.5 m covers a shift of two
    // cells, 0.4 m.
    EXPECT_NEAR(s.position_.z - world_t::Ground(std::round(s.position_.x + 1.0f)), 25.0f, 0.5f);
    EXPECT_NEAR(s.position_.y, 100.0f, 1e-3f);
    V3 const extent = w.tree().entity(id).box_.max - w.tree().entity(id).box_.min;
    EXPECT_NEAR(math::length(extent - V3{10, 10, 10}), 0.0f, 1e-3f);
}

// The first update sounds at once. With gaps of 60 or 61 updates the next sounds fall at 60 or 61
// and at 120 to 122; a fourth could come at 180 at the earliest, after the last update, 179.
TEST(BirdUpdate, ASwarmRequestsItsWingSoundOnceASecondAtATenthOfTheVolume) {
    world_t w;
    BirdSwarm swarm;
    swarm.height_above_ground_ = 25.0f;
    std::uint32_t const id = w.Add(EGameItemSub::Moving_BirdSwarm, swarm, {100, 100, 45});
    std::vector<int> sounded;
    for (int k = 0; k < 60 * 3; ++k) {
        std::vector<std::string> const sounds = w.Update(id, 3.0f + static_cast<float>(k) * kStep);
        if (sounds.empty())
            continue;
        EXPECT_TRUE(sounds == std::vector<std::string>{"bird_flying0"} ||
                    sounds == std::vector<std::string>{"bird_flying1"});
        EXPECT_FLOAT_EQ(w.s.state().sound_requests_.front().volume, 0.1f);
        sounded.push_back(k);
    }
    ASSERT_EQ(sounded.size(), 3u);
    EXPECT_EQ(sounded[0], 0);
    for (std::size_t k = 1; k < sounded.size(); ++k)
        EXPECT_NEAR(sounded[k] - sounded[k - 1], 60.5, 0.6);  // just over a second of 60 updates
}

// The rider stands still, so `centre` stays valid throughout. All loops share `time`, which is
// advanced after each update, so no moment is updated twice.
TEST(BirdUpdate, AFollowingBirdCirclesTheRiderUntilScaredThenLeavesAtThreeTimesTheSpeed) {
    world_t w({100, 100, 0}, 0.0f);
    // The raised top gives the fleeing bird room to climb, so that no height limit cuts short the
    // step whose length is measured.
    w.s.immortal().scene_info_->bounds_ = math::box_from_min_max({0, 0, 0}, {200, 200, 5000});
    BirdFollowingPlayer follower;
    follower.heading_ = 0.0f;
    follower.pitch_ = 1.5f;
    std::uint32_t const id = w.Add(EGameItemSub::Moving_BirdFollowingPlayer, follower, {60, 100, 40});
    V3 const centre = w.s.immortal().players_[0].center_;
    float time = 3.0f;
    float nearest = 1e9f;
    for (int k = 0; k < 60 * 10 && w.data<BirdFollowingPlayer>(id).scared_ == 0; ++k, time += kStep) {
        w.Update(id, time);
        nearest = std::min(nearest, math::length(w.data<BirdFollowingPlayer>(id).position_ - centre));
    }
    BirdFollowingPlayer const& b = w.data<BirdFollowingPlayer>(id);
    ASSERT_EQ(b.scared_, 1) << "closest " << nearest;
    float const scared_at = b.scare_time_;
    // Being scared and leaving are separate moments: the bird sets off up to half a second after
    // `scare_time_`, by a draw that depends on its id.
    float const delay = 0.5f * game::RandomFloatAt((id + 80) % game::kRandomTableSize);
    // Flown for a second after leaving: it is far off, having flown at 54 to 66 m/s.
    for (; time < scared_at + delay + 1.0f; time += kStep)
        w.Update(id, time);
    // One step's flight, taken where the step did not wrap round the world's edge.
    float speed = 0.0f;
    // At 66 m/s a step is 1.1 m, so a change of 100 m in x or y means a wrap and the next step is
    // tried. If none qualifies, `speed` stays 0 and the check below fails.
    for (int tries = 0; tries < 10; ++tries, time += kStep) {
        V3 const before = w.data<BirdFollowingPlayer>(id).position_;
        w.Update(id, time);
        V3 const moved = w.data<BirdFollowingPlayer>(id).position_ - before;
        if (std::abs(moved.x) < 100.0f && std::abs(moved.y) < 100.0f) {
            speed = math::length(moved) / kStep;
            break;
        }
    }
    EXPECT_GE(speed, 54.0f * 0.999f);
    EXPECT_LE(speed, 66.0f * 1.001f);
    EXPECT_GT(math::length(w.data<BirdFollowingPlayer>(id).position_ - centre), 20.0f);
}

TEST(BirdUpdate, AFollowingBirdNeverFliesBelowTwoMetresAboveTheGroundNorOutOfTheWrappedWorld) {
    world_t w({100, 100, 0}, 0.0f);
    BirdFollowingPlayer diving;
    diving.heading_ = 0.0f;
    diving.pitch_ = 3.1f;  // nearly straight down
    diving.wanted_pitch_ = 3.1f;
    diving.scared_ = 1;    // and away from the rider for good
    // The bird starts 10 m above the ground of 30 m at x = 150, so its dive soon meets the floor
    // at 32 m.
    std::uint32_t const id = w.Add(EGameItemSub::Moving_BirdFollowingPlayer, diving, {150, 150, 40});
    for (int k = 0; k < 60 * 10; ++k) {
        // Taken before the update, which overwrites the position, so that a wrap can be told from
        // a normal step.
        float const x_before = w.data<BirdFollowingPlayer>(id).position_.x;
        w.Update(id, 3.0f + static_cast<float>(k) * kStep);
        V3 const p = w.data<BirdFollowingPlayer>(id).position_;
        // The world rectangle grown 1.1 times about its centre: -10..210.
        ASSERT_GE(p.x, -10.0f);
        ASSERT_LT(p.x, 210.0f);
        ASSERT_GE(p.y, -10.0f);
        ASSERT_LT(p.y, 210.0f);
        ASSERT_LE(p.z, 50.0f);
        // Bilinear ground on this slope: 0.2 x, clamped at the grid's edge; the floor is taken
        // before the wrap, so a step that came round the edge is left out.
        if (std::abs(p.x - x_before) < 100.0f) {
            // Outside the grid the edge height counts: at x = -5 the floor is 0 + 2 = 2 m, at x =
            // 205 it is 40 + 2 = 42 m.
            ASSERT_GE(p.z, world_t::Ground(std::clamp(p.x, 0.0f, 200.0f)) + 2.0f - 1e-3f) << k;
        }
    }
}

// The bird is 1 m beside the rider and 1.5 m above its centre. It is also 1.3 m above the ground
// of 20.2 m, below the two metres kept in normal flight, so the final height shows that landing is
// exempt from that floor.
TEST(BirdUpdate, ASlapNearAFollowingBirdMakesItSinkToTheGround) {
    world_t w({100, 100, 0}, 0.0f);
    BirdFollowingPlayer follower;
    follower.pitch_ = 1.5f;
    std::uint32_t const id = w.Add(EGameItemSub::Moving_BirdFollowingPlayer, follower, {101, 100, 21.5f});
    // The swing has to be in the history before the update that should react to it; here it is
    // 0.01 s old by then.
    w.s.history().PushEmpty(game::EEvent::PoleSwing, 2.99f);
    std::vector<std::string> const sounds = w.Update(id, 3.0f);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0] == "bird_lifting0" || sounds[0] == "bird_lifting1");
    EXPECT_EQ(w.data<BirdFollowingPlayer>(id).landing_, 1);
    EXPECT_FLOAT_EQ(w.data<BirdFollowingPlayer>(id).landing_time_near_, 3.0f);
    // Starts at 1 because time 3.0 has been used. The lifting sound belongs to the start of the
    // landing and must not repeat during the following two seconds of sinking.
    for (int k = 1; k < 120; ++k)
        EXPECT_TRUE(w.Update(id, 3.0f + static_cast<float>(k) * kStep).empty());
    V3 const p = w.data<BirdFollowingPlayer>(id).position_;
    EXPECT_FLOAT_EQ(p.x, 101.0f);  // it sinks straight down
    EXPECT_NEAR(p.z, world_t::Ground(p.x), 1e-3f);
}

}  // namespace
