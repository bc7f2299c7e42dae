/*
 * Checks the settings that MakeNPCProfile returns for each kind of character, and two helpers that
 * work on directions and moving shapes. The first test walks a table with one row per kind and
 * compares states, speeds and flags. The second looks at the lists of kinds that a profile hunts,
 * follows or is not shaken by. The last two feed hand-made points and entities to the helpers, so
 * no scene or session is needed.
 */
#include "game_src/npc/npc_profile.h"

#include <gtest/gtest.h>

#include <vector>

#include "game_src/scene/entity_tree.h"

namespace {

using S = game::EGameItemSub;

TEST(MakeNPCProfile, EachKindHasItsStatesSpeedsAndHabits) {
    struct case_t {
        S sub;
        std::vector<std::uint32_t> states;
        float cruise_kmh;
        float hunt_kmh;
        float top_kmh;
        bool leans;
        bool aligns;
        float zigzag;
    };
    // The kid, the snowboarder and the skier share this list and differ only in speed, leaning and
    // zigzag width.
    std::vector<std::uint32_t> const people{1, 2, 4, 5, 6, 7, 11, 12};
    // Speeds are in km/h here and are divided by 3.6 for the comparison, so 30 expects 8.33 m/s.
    // The last two rows have no states and mark where the ranges end: StandingSkier12 still has
    // states 11 and 12, StandingSkier13 has none.
    case_t const cases[] = {
        {S::NPC_Sledge0, {1, 2, 6, 7, 11, 12}, 30, 10, 30, true, false, 0},
        {S::NPC_StandingMoose1, {11, 12}, 1, 10, 30, true, false, 0},
        {S::NPC_StandingSkier0, {11, 12}, 1, 10, 30, true, false, 0},
        {S::NPC_StandingSkier12, {11, 12}, 1, 10, 30, true, false, 0},
        {S::NPC_Kid, people, 20, 10, 30, true, false, 3},
        {S::NPC_Snowboarder0, people, 40, 10, 30, true, false, 3},
        {S::NPC_Skier1, people, 40, 10, 70, false, false, 8},
        {S::NPC_AnimatedWolf0, {1, 2, 8, 11, 13}, 15, 40, 30, false, true, 0},
        {S::NPC_AnimatedMoose0, {1, 2, 8, 11, 13}, 15, 40, 30, false, true, 0},
        {S::NPC_AnimatedFox0, {1, 2, 4, 5, 11, 12, 13}, 10, 10, 30, false, true, 0},
        {S::NPC_SnowGroomer1, {10, 11}, 15, 10, 30, false, true, 0},
        {S::NPC_SnowScooter0, {9, 11, 12}, 65, 10, 30, false, true, 0},
        {S::NPC_StandingSkier13, {}, 10, 10, 30, false, false, 0},
        {S::NPC_Control_EndOfPist, {}, 10, 10, 30, false, false, 0},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(game::GetEntityTypeNames()[game::to_index(c.sub)]);
        game::NPCProfile const p = game::MakeNPCProfile(c.sub);
        EXPECT_EQ(std::vector<std::uint32_t>(p.allowed_states_.begin(), p.allowed_states_.end()), c.states);
        EXPECT_FLOAT_EQ(p.cruise_speed_, c.cruise_kmh / 3.6f);
        EXPECT_FLOAT_EQ(p.hunt_speed_, c.hunt_kmh / 3.6f);
        EXPECT_FLOAT_EQ(p.top_speed_, c.top_kmh / 3.6f);
        EXPECT_EQ(p.leans_, c.leans);
        EXPECT_EQ(p.aligns_to_ground_, c.aligns);
        EXPECT_EQ(p.zigzag_width_, c.zigzag);
        EXPECT_EQ(p.look_ahead_, 15.0f);
        // Numbers 0 and 3 are in none of the lists, so this also proves that Allows refuses a
        // state no row has.
        for (std::uint32_t state = 0; state <= 13; ++state) {
            bool const listed = std::find(c.states.begin(), c.states.end(), state) != c.states.end();
            EXPECT_EQ(p.Allows(state), listed) << state;
        }
    }
}

TEST(MakeNPCProfile, WhoHuntsFollowsAndShrugsOffWhom) {
    game::NPCProfile const bear = game::MakeNPCProfile(S::NPC_AnimatedBear0);
    EXPECT_EQ(bear.prey_.size(), 7u);
    EXPECT_EQ(bear.prey_.front(), S::Character_PlayerProxy);
    EXPECT_EQ(std::vector<S>(bear.unshaken_by_.begin(), bear.unshaken_by_.end()), std::vector<S>{S::NPC_AnimatedBear0});
    EXPECT_TRUE(bear.followed_.empty());

    game::NPCProfile const kid = game::MakeNPCProfile(S::NPC_Kid);
    EXPECT_EQ(std::vector<S>(kid.followed_.begin(), kid.followed_.end()),
              (std::vector<S>{S::Character_PlayerProxy, S::NPC_Kid, S::NPC_Snowboarder0}));
    EXPECT_TRUE(kid.prey_.empty());

    game::NPCProfile const deer = game::MakeNPCProfile(S::NPC_AnimatedDeer1);
    EXPECT_EQ(std::vector<S>(deer.followed_.begin(), deer.followed_.end()),
              (std::vector<S>{S::NPC_AnimatedDeer0, S::NPC_AnimatedDeer1, S::NPC_AnimatedFox0}));
}

TEST(IsAheadOf, OnlyPointsPastTheLineSquareToTheDirection) {
    // With the direction along +y, the line to pass is y = 10, and x does not matter: (-50, 10.01)
    // is ahead by 0.01, while (30, 10, 5) gives a dot product of exactly 0 and does not count.
    math::Vec3<float> const a{10, 10, 0}, d{0, 1, 0};
    EXPECT_TRUE(game::IsAheadOf(a, d, {10, 11, 0}));
    EXPECT_TRUE(game::IsAheadOf(a, d, {-50, 10.01f, 0}));
    EXPECT_FALSE(game::IsAheadOf(a, d, {30, 10, 5}));  // abreast
    EXPECT_FALSE(game::IsAheadOf(a, d, {10, 9, 0}));
}

TEST(FastestShapeSpeedSq, TheFastestShapeCountsAndNoShapeIsStill) {
    game::Entity e;
    EXPECT_EQ(game::FastestShapeSpeedSq(e), 0.0f);
    e.shapes_.resize(2);
    // Speeds are signed, so the comparison has to use squares: 9 from the -3 beats 4 from the 2,
    // while a signed comparison would pick the second shape.
    e.shapes_[0].speed = -3.0f;
    e.shapes_[0].direction = {1, 0, 0};
    e.shapes_[1].speed = 2.0f;
    EXPECT_EQ(game::FastestShapeSpeedSq(e), 9.0f);
    math::Vec4<float> const m = game::FastestShapeMotion(e);
    EXPECT_EQ(m.x, 1.0f);
    // The fourth component keeps the sign that the squared speed loses.
    EXPECT_EQ(m.w, -3.0f);
}

}  // namespace
