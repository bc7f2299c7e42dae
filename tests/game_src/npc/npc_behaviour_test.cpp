/*
 * Checks how a character picks its numbered state, which target, path and speed that state gives
 * it, and how it reacts to slaps and collisions. Most tests use the NPCStep fixture: Install sets
 * up a slope, AddNPC and AddPlayer place bodies, and Step or StepDeciding runs one character at a
 * given session time. The tests then read its NPCData and the events and sounds it raised. An
 * ordinary Step does not decide on every call, so tests that need a decision at a set time use
 * StepDeciding. The remaining tests call MakeNPCEntities, FollowPath and FindDetour directly.
 */
#include "game_src/npc/npc_behaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "game_src/session_fixture.h"
#include "game_src/camera/camera_update.h"
#include "game_src/events/game_event.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/npc/npc_data.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/npc_step_fixture.h"

namespace {

using S = game::EGameItemSub;
using V3 = math::Vec3<float>;
using game::ns_entitydata::NPCData;

constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

using test::NPCStep;

TEST_F(NPCStep, ChoosesAStateFromTheKindAndWhatIsNear) {
    struct player_t {
        float x, y;
        V3 velocity;
    };
    struct case_t {
        char const* what;
        S sub;
        // Height gained per metre of y: the ground lies at slope times y, so a heading of -90
        // degrees points straight down it and 90 straight up.
        float slope;
        float heading_degrees;
        std::optional<player_t> player;
        bool ground_path;
        std::uint32_t state;
        bool aims_at_player;
    };
    // The row names give the meaning of the numbers: 1 makes way, 5 follows, 6 rides a ground
    // path, 7 zigzags, 8 hunts, 9 drifts, 10 grooms, 11 idles and 13 wanders. For the kid, the
    // speed of a player coming at it decides between 1 and 5: 2 m/s is slow, 5 m/s is fast.
    case_t const cases[] = {
        {"a kid with nothing to do on flat ground idles", S::NPC_Kid, 0.0f, 90, {}, false, 11, false},
        {"a kid on a slope zigzags down", S::NPC_Kid, 0.3f, -90, {}, false, 7, false},
        {"a kid above a ground path rides it", S::NPC_Kid, 0.6f, -90, {}, true, 6, false},
        {"a kid makes way for a slow player coming at it", S::NPC_Kid, 0.0f, 90, player_t{100, 108, {0, -2, 0}},
         false, 1, true},
        {"a kid follows a fast player coming at it", S::NPC_Kid, 0.0f, 90, player_t{100, 108, {0, -5, 0}}, false, 5,
         true},
        {"a kid follows a fast player passing ahead", S::NPC_Kid, 0.0f, 90, player_t{100, 106, {0, 5, 0}}, false, 5,
         true},
        {"a kid ignores a slow player off to the side", S::NPC_Kid, 0.0f, 90, player_t{110, 100, {0, 1, 0}}, false,
         11, false},
        {"a wolf hunts the player near it", S::NPC_AnimatedWolf0, 0.0f, 90, player_t{110, 100, {0, 0, 0}}, false, 8,
         true},
        {"a wolf alone wanders", S::NPC_AnimatedWolf0, 0.0f, 90, {}, false, 13, false},
        {"a deer alone wanders", S::NPC_AnimatedDeer0, 0.0f, 90, {}, false, 13, false},
        {"a standing skier stays put when the player passes", S::NPC_StandingSkier3, 0.0f, 90,
         player_t{100, 108, {0, -2, 0}}, false, 11, false},
        {"a groomer grooms", S::NPC_SnowGroomer0, 0.3f, 90, {}, false, 10, false},
        {"a scooter drifts", S::NPC_SnowScooter0, 0.0f, 90, {}, false, 9, false},
        {"the end-of-piste marker never moves", S::NPC_StandingSkier20, 0.0f, 90, {}, false, 11, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        Install(c.slope);
        if (c.ground_path) {
            // Seven points from y = 95 down to 35, 4 m to the side of the character and starting 5
            // m below it. Their heights follow the slope, for example 0.6 * 95 = 57.
            std::vector<math::Vec4<float>> path;
            for (float y = 95; y >= 35; y -= 10)
                path.push_back({104, y, c.slope * y, 3});
            scene_info().all_ground_paths_.push_back(path);
        }
        std::uint32_t const npc = AddNPC(c.sub, {100, 100, 0}, c.heading_degrees);
        // Stays empty in rows without a player. Where one is expected as the target, the
        // comparison is between two optionals, so a missing target fails too.
        std::optional<std::uint32_t> player;
        if (c.player)
            player = AddPlayer(c.player->x, c.player->y, c.player->velocity);
        Step(npc, 1.0f);
        game::NPCState const& st = Data(npc).state_;
        EXPECT_EQ(st.state_, c.state);
        EXPECT_EQ(st.start_time_, 1.0f);
        if (c.aims_at_player)
            EXPECT_EQ(st.target_entity_, player);
        else
            EXPECT_FALSE(st.target_entity_.has_value());
    }
}

TEST_F(NPCStep, PathStatesGetTheirPaths) {
    Install(0.3f);
    std::uint32_t const kid = AddNPC(S::NPC_Kid, {100, 100, 0}, -90);
    Step(kid, 1.0f);
    game::npc_path_t const& zigzag = Data(kid).state_.path_;
    ASSERT_FALSE(zigzag.empty());
    // The zigzag ends 10 m away on the map. The start is at height 0.3 * 100 = 30, so the next
    // check wants a drop of more than 1 m; straight down the slope it would be 3 m.
    EXPECT_NEAR(std::hypot(zigzag.back().x - 100, zigzag.back().y - 100), 10.0f, 1e-3f);
    EXPECT_LT(zigzag.back().z, 30.0f - 1.0f);

    std::uint32_t const groomer = AddNPC(S::NPC_SnowGroomer1, {60, 150, 0}, 95);
    Step(groomer, 1.0f);
    game::npc_path_t const& line = Data(groomer).state_.path_;
    ASSERT_EQ(line.size(), 10u);
    EXPECT_FLOAT_EQ(line.front().x, 58.0f);
    EXPECT_FLOAT_EQ(line.back().y, 150.0f + 150.0f);
}

TEST_F(NPCStep, IdlingKeepsItsStartTime) {
    Install(0.0f);
    std::uint32_t const kid = AddNPC(S::NPC_Kid);
    Step(kid, 1.0f);
    // The second decision picks idling again. Start times are what timed states are measured from,
    // so choosing the same idle state must not reset it.
    StepDeciding(kid, 2.0f);
    EXPECT_EQ(Data(kid).state_.state_, 11u);
    EXPECT_EQ(Data(kid).state_.start_time_, 1.0f);
    // Standing still is expressed as a target at the character's own position together with a
    // speed of its own, set to zero.
    EXPECT_EQ(Data(kid).target_, Data(kid).position_);
    EXPECT_TRUE(Data(kid).own_speed_);
    EXPECT_EQ(Data(kid).target_speed_, 0.0f);
}

TEST_F(NPCStep, DecidesOnEveryThirdCallOnly) {
    Install(0.0f);
    std::uint32_t const kid = AddNPC(S::NPC_Kid);
    Step(kid, 1.0f);  // call 1: first decision
    ASSERT_EQ(Data(kid).state_.state_, 11u);
    std::uint32_t const player = AddPlayer(100, 108, {0, -2, 0});
    // The player is already approaching, but with the count at 2 this call takes no decision, so
    // the character goes on idling.
    Step(kid, 1.1f);  // call 2
    EXPECT_EQ(Data(kid).state_.state_, 11u);
    // The count reaches 3, and the character now notices the player. The decision on call 1 was
    // the exception, made because no state had been chosen yet.
    Step(kid, 1.2f);  // call 3
    EXPECT_EQ(Data(kid).state_.state_, 1u);
    EXPECT_EQ(Data(kid).state_.target_entity_, player);
    EXPECT_EQ(Data(kid).call_counter_, 3u);
}

TEST_F(NPCStep, ASlappedCharacterFallsOverOnceAndStaysDown) {
    struct case_t {
        S sub;
        std::vector<std::string> extra_sounds;  // after "npc_slapped0" or "npc_slapped1"
    };
    case_t const cases[] = {
        {S::NPC_StandingSkier0, {}},
        {S::NPC_Kid, {"npc_slapped_kid"}},
        {S::NPC_AnimatedFox0, {"animal_die"}},
    };
    float t0 = 0.0f;  // the session clock runs on from case to case
    for (case_t const& c : cases) {
        SCOPED_TRACE(game::GetEntityTypeNames()[game::to_index(c.sub)]);
        // The gap keeps the cases apart: the last swing of one case is 8 s old when the next
        // character takes its first step, far too old to count as a slap.
        t0 += 10.0f;
        Install(0.0f);
        s_.state().sound_requests_.clear();
        std::uint32_t const npc = AddNPC(c.sub);
        Step(npc, t0 + 1.0f);
        Data(npc).call_counter_ = 7;  // the slap forces a decision on a call that would not decide
        // The swing below is placed relative to this spot, and the 5 m fall is measured from it.
        // Any drift from the first step would shift both.
        Data(npc).position_ = {100, 100, 0};  // back where it stood before its first step

        PushPoleSwing({101, 100, 1}, t0 + 1.5f);
        s_.Frame(t0 + 1.55f);  // the swing reaches the history
        // Drops what the first step and the frame requested, so that the sounds counted below come
        // from the slap alone.
        s_.state().sound_requests_.clear();
        Step(npc, t0 + 1.6f);
        NPCData const& d = Data(npc);
        EXPECT_EQ(d.state_.state_, 3u);
        EXPECT_EQ(d.knocked_, 1);
        EXPECT_EQ(d.knocked_time_, t0 + 1.6f);
        ASSERT_EQ(d.state_.path_.size(), 1u);
        EXPECT_NEAR(d.state_.path_[0].y, 105.0f, 1e-4f);  // 5 m ahead along its facing

        std::vector<game::GameEvent> const hits = Pushed(game::EEvent::NpcHit);
        ASSERT_EQ(hits.size(), 1u);
        auto const& hit = hits[0].Payload<game::EEvent::NpcHit>();
        EXPECT_EQ(hit.id, npc);
        EXPECT_EQ(hit.sub_type, game::to_index(c.sub));
        // Just the first flag is set for a slap. A character that is run into gets the second and
        // third instead, as the deer test below shows.
        EXPECT_EQ(hit.flags, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
        ASSERT_EQ(Pushed(game::EEvent::NpcPushed).size(), 1u);
        EXPECT_EQ(Pushed(game::EEvent::NpcPushed)[0].Payload<game::EEvent::NpcPushed>().id, npc);
        ASSERT_EQ(Pushed(game::EEvent::TrickLevel).size(), 1u);
        EXPECT_EQ(Pushed(game::EEvent::TrickLevel)[0].Payload<game::EEvent::TrickLevel>().level, 2.0f);

        std::vector<std::string> const sounds = Sounds();
        ASSERT_EQ(sounds.size(), 1 + c.extra_sounds.size());
        // rfind with position 0 tests for a prefix. The slap sound ends in 0 or 1, and the test
        // accepts either.
        EXPECT_EQ(sounds[0].rfind("npc_slapped", 0), 0u);
        for (std::size_t k = 0; k < c.extra_sounds.size(); ++k)
            EXPECT_EQ(sounds[k + 1].rfind(c.extra_sounds[k], 0), 0u) << sounds[k + 1];

        // A second slap does nothing: no new events, still down.
        PushPoleSwing({101, 100, 1}, t0 + 3.0f);
        s_.Frame(t0 + 3.05f);
        // A decision is forced here, so staying in state 3 is the outcome of deciding again and
        // not of a call that skipped it. The start and knock times must remain those of the first
        // slap.
        StepDeciding(npc, t0 + 3.1f);
        EXPECT_EQ(Data(npc).state_.state_, 3u);
        EXPECT_EQ(Data(npc).state_.start_time_, t0 + 1.6f);
        EXPECT_TRUE(Pushed(game::EEvent::NpcHit).empty());
        EXPECT_EQ(Data(npc).knocked_time_, t0 + 1.6f);
    }
}

TEST_F(NPCStep, ASwingTooFarOrTooOldIsNoSlap) {
    Install(0.0f);
    std::uint32_t const npc = AddNPC(S::NPC_StandingSkier1);
    // Recent enough at 0.1 s, so the distance alone rules it out. The second swing is the reverse:
    // 1 m away, but 0.6 s old when the character decides.
    PushPoleSwing({104, 100, 0}, 0.5f);  // 4 m away
    Step(npc, 0.6f);
    EXPECT_EQ(Data(npc).state_.state_, 11u);
    PushPoleSwing({100, 101, 0}, 1.0f);
    s_.Frame(1.1f);
    StepDeciding(npc, 1.6f);  // 0.6 s later
    EXPECT_EQ(Data(npc).state_.state_, 11u);
    EXPECT_EQ(Data(npc).knocked_, 0);
}

TEST_F(NPCStep, ADeerRunIntoTumblesAWolfDoesNot) {
    struct case_t {
        S sub;
        bool tumbles;
    };
    for (case_t const c : {case_t{S::NPC_AnimatedDeer1, true}, case_t{S::NPC_AnimatedWolf0, false}}) {
        SCOPED_TRACE(game::GetEntityTypeNames()[game::to_index(c.sub)]);
        Install(0.0f);
        s_.state().sound_requests_.clear();
        std::uint32_t const npc = AddNPC(c.sub);
        // Half a metre away at 20 m/s, so the two are in contact at the first step.
        std::uint32_t const player = AddPlayer(100.5f, 100.0f, {20, 0, 0});
        Step(npc, 1.0f);
        NPCData const& d = Data(npc);
        std::vector<std::string> const sounds = Sounds();
        bool const tumble_sound = std::find(sounds.begin(), sounds.end(), "npc_tumble") != sounds.end();
        EXPECT_EQ(tumble_sound, c.tumbles);
        if (!c.tumbles) {
            // Just the tumble is ruled out, not a particular state, since a wolf with a player
            // this near may well start to hunt.
            EXPECT_NE(d.state_.state_, 12u);
            EXPECT_TRUE(Pushed(game::EEvent::NpcHit).empty());
            continue;
        }
        EXPECT_EQ(d.state_.state_, 12u);
        EXPECT_EQ(d.state_.target_entity_, player);
        // The motion is stored as a direction in x, y, z and a speed in w: the player's 20 m/s
        // along +x becomes 1 and 20.
        EXPECT_FLOAT_EQ(d.state_.imposed_motion_.x, 1.0f);
        EXPECT_FLOAT_EQ(d.state_.imposed_motion_.w, 20.0f);
        std::vector<game::GameEvent> const hits = Pushed(game::EEvent::NpcHit);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].Payload<game::EEvent::NpcHit>().flags, (std::array<std::uint8_t, 4>{0, 1, 1, 0}));

        // The tumble is over one second after it began.
        SetMotion(player, {0, 0, 0});
        tree().MoveBody(player, math::box_from_min_max({150, 150, 0}, {151, 151, 2}), 0);
        // 0.9 s into the tumble it still lasts. At 2.0 s exactly one second has passed, and that
        // already ends it.
        StepDeciding(npc, 1.9f);
        EXPECT_EQ(Data(npc).state_.state_, 12u);
        StepDeciding(npc, 2.0f);
        EXPECT_NE(Data(npc).state_.state_, 12u);
    }
}

TEST_F(NPCStep, AHuntedDeerFleesDownTheFallLine) {
    Install(0.3f);
    std::uint32_t const deer = AddNPC(S::NPC_AnimatedDeer0, {100, 100, 0}, -90);
    std::uint32_t const wolf = AddNPC(S::NPC_AnimatedWolf0, {100, 103, 0}, -90);
    // The hunt is set by hand, and just the deer is stepped, so the wolf keeps this state and
    // target until the test changes them.
    Data(wolf).state_.state_ = 8;
    Data(wolf).state_.target_entity_ = deer;
    SetMotion(wolf, {0, -4, 0});

    Step(deer, 1.0f);
    ASSERT_EQ(Data(deer).state_.state_, 4u);
    ASSERT_EQ(Data(deer).state_.target_entity_, wolf);

    // The wolf comes within 3 m of where the deer is heading: a new point 10 m down the fall line.
    Data(deer).target_ = {100, 102, 30.6f};
    Data(deer).position_ = {100, 100, 30};  // back where it stood before its first step
    StepDeciding(deer, 1.2f);
    NPCData const& d = Data(deer);
    EXPECT_EQ(d.state_.state_, 4u);
    EXPECT_NEAR(d.target_.x, 100.0f, 1e-3f);
    EXPECT_NEAR(d.target_.y, 90.0f, 1e-3f);
    EXPECT_NEAR(d.target_.z, 27.0f, 1e-3f);
    EXPECT_TRUE(d.own_speed_);
    // The deer flees at 1.2 times the speed of its hunter: 1.2 * 4 = 4.8 m/s.
    EXPECT_NEAR(d.target_speed_, 1.2f * 4.0f, 1e-4f);

    // The wolf turns to other prey: the flight is over.
    Data(wolf).state_.target_entity_.reset();
    StepDeciding(deer, 1.4f);
    EXPECT_NE(Data(deer).state_.state_, 4u);
}

TEST_F(NPCStep, AChallengeOnlyCharacterWaitsForAChallenge) {
    Install(0.0f);
    // The last argument marks the character as challenge-only. Until a challenge starts it is
    // inactive, has no shape in the tree and stays in state 0, meaning that it has not decided
    // anything.
    std::uint32_t const kid = AddNPC(S::NPC_Kid, {100, 100, 0}, 90, true);
    Step(kid, 1.0f);
    EXPECT_EQ(Data(kid).active_, 0.0f);
    EXPECT_TRUE(tree().entity(kid).shapes_.empty());
    EXPECT_EQ(Data(kid).state_.state_, 0u);

    game::GameEvent started;
    game::MakeEventChallengeStarted(started, 0, 0, 0, 0, 1.5f, {100, 100, 0}, {0, 0, 0});
    s_.history().PushEvent(std::move(started));
    Step(kid, 2.0f);
    EXPECT_EQ(Data(kid).active_, 1.0f);
    EXPECT_EQ(tree().entity(kid).shapes_.size(), 1u);
    EXPECT_EQ(Data(kid).state_.state_, 11u);
}

TEST_F(NPCStep, NobodyTakesPartWhileALocalRoomIsInUse) {
    Install(0.0f);
    std::uint32_t const kid = AddNPC(S::NPC_Kid);
    Step(kid, 1.0f);
    ASSERT_EQ(tree().entity(kid).shapes_.size(), 1u);
    // The session object just has to exist; it has no participants here. The next step takes the
    // character out of play and removes its shape.
    s_.state().multiplayer_ = std::make_unique<game::MultiplayerSession>();
    Step(kid, 1.1f);
    EXPECT_EQ(Data(kid).active_, 0.0f);
    EXPECT_TRUE(tree().entity(kid).shapes_.empty());
    // Calls are counted while the character is out of play as well, so its rhythm of decisions
    // runs on.
    EXPECT_EQ(Data(kid).call_counter_, 2u);
    s_.state().multiplayer_.reset();
}

TEST(MakeNPCEntities, OneEntityPerPlacedCharacterOnTheTerrain) {
    // The height is half of y, which gives the kid at y = 20 its expected z of 10, although its
    // item says 0.
    test::slope_terrain const slope(0.5f);
    std::vector<game::GameItem> items(4);
    items[0].subtype_ = S::NPC_Kid;
    items[0].pos_ = {10, 20, 0};
    items[0].offset_ = {1, 0, 0};
    items[0].rot_z_ = 0.5f;
    items[1].subtype_ = S::NPC_Control_EndOfPist;
    items[2].subtype_ = S::Tree_Gran_Tall0;
    items[3].subtype_ = S::NPC_SnowGroomer0;
    items[3].pos_ = {50, 60, 0};
    items[3].flag_ = true;
    std::uint64_t cursor = 0;
    std::vector<game::pending_entity_t> const pending = game::MakeNPCEntities(items, slope.proxy, cursor);
    // The tree is no character, and the end-of-piste control item gets no entity either. The kid
    // and the groomer remain, in the order of the items.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].subtype_, S::NPC_Kid);
    auto const* kid = dynamic_cast<NPCData const*>(pending[0].data_.get());
    ASSERT_NE(kid, nullptr);
    // The offset is added to the placed position, 10 + 1 = 11. The heading is the item's rotation
    // plus a quarter turn.
    EXPECT_EQ(kid->position_.x, 11.0f);
    EXPECT_FLOAT_EQ(kid->position_.z, 10.0f);
    EXPECT_FLOAT_EQ(kid->heading_, 0.5f + std::numbers::pi_v<float> / 2.0f);
    EXPECT_EQ(kid->state_.state_, 0u);
    // The starting count is bounded but not fixed. Characters that start at different counts take
    // their decisions on different calls.
    EXPECT_LE(kid->call_counter_, 30u);
    EXPECT_EQ(kid->challenge_only_, 0);
    EXPECT_FLOAT_EQ(pending[0].box_.min.z, 10.0f);
    auto const* groomer = dynamic_cast<NPCData const*>(pending[1].data_.get());
    ASSERT_NE(groomer, nullptr);
    EXPECT_EQ(groomer->challenge_only_, 1);
}

TEST(FollowPath, MovesOnWhenThePointIsReachedOrPassed) {
    struct case_t {
        char const* what;
        bool started;
        std::uint32_t cursor;
        // Distances are to the path point at the cursor, x = 10 for cursor 0. At (16, 5) that
        // point is 7.8 m away and the next one 6.4 m, so the character moves on without having
        // come within 3 m.
        V3 at;
        V3 leg_start;
        // Direction and speed, from which the position a second ago follows. At (0, 12) moving 6
        // m/s along +y, the character was at (0, 6), 11.7 m from the point against 15.6 m now, so
        // it is moving away and the point counts as passed.
        math::Vec4<float> motion;
        bool done;
        std::uint32_t cursor_after;
    };
    math::Vec4<float> const still{0, 1, 0, 0};
    case_t const cases[] = {
        {"a new path starts at its first point", false, 0, {0, 0, 0}, {0, 0, 0}, still, false, 0},
        {"far from the point: keep going", true, 0, {0, 1, 0}, {0, 1, 0}, {1, 0, 0, 2}, false, 0},
        {"within 3 m", true, 0, {8, 0, 0}, {0, 0, 0}, still, false, 1},
        {"the next point is nearer", true, 0, {16, 5, 0}, {0, 0, 0}, still, false, 1},
        {"the leg started nearer to the point", true, 0, {10, 12, 0}, {10, -5, 0}, still, false, 1},
        {"a second ago it was nearer", true, 0, {0, 12, 0}, {0, 12, 0}, {0, 1, 0, 6}, false, 1},
        {"the last point reached ends the path", true, 2, {29, 0, 0}, {0, 0, 0}, still, true, 2},
        {"the last point still ahead", true, 2, {0, 0, 0}, {0, 0, 0}, {1, 0, 0, 1}, false, 2},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        NPCData d;
        d.state_.path_ = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
        d.state_.cursor_valid_ = c.started;
        d.state_.cursor_ = c.cursor;
        d.position_ = c.at;
        d.leg_start_ = c.leg_start;
        d.motion_ = c.motion;
        // Set beforehand so that clearing it can be seen: starting a new leg drops the character's
        // own speed, while staying on the same leg leaves it alone.
        d.own_speed_ = true;
        EXPECT_EQ(game::FollowPath(d), c.done);
        EXPECT_EQ(d.state_.cursor_, c.cursor_after);
        if (c.done)
            continue;
        EXPECT_EQ(d.target_.x, d.state_.path_[c.cursor_after].x);
        bool const new_leg = !c.started || c.cursor_after != c.cursor;
        EXPECT_EQ(d.own_speed_, !new_leg);
        if (new_leg) {
            EXPECT_EQ(d.leg_start_, c.at);
        }
    }
    // An empty path counts as finished at once, so a caller need not check for one first.
    NPCData empty;
    EXPECT_TRUE(game::FollowPath(empty));
}

TEST(FindDetour, AFreeWayWantsNoDetour) {
    test::slope_terrain const flat;
    EXPECT_FALSE(game::FindDetour({100, 100, 0}, 0.0f, 15.0f, flat.proxy, flat.data.get()).has_value());
    // The terrain data may be null; the terrain's own surface is then enough to judge the way.
    EXPECT_FALSE(game::FindDetour({100, 100, 0}, 2.0f, 15.0f, flat.proxy, nullptr).has_value());
}

TEST(FindDetour, AWallAheadSendsTheCharacterAroundIt) {
    test::slope_terrain flat;
    // The wall starts 5 m ahead and runs 40 m to either side, so a 15 m detour cannot get round
    // its ends and has to stay in front of it, below x = 105. It must still cover more than half
    // of the 15 m.
    for (int y = 60; y <= 140; ++y)
        for (int x = 105; x <= 108; ++x)
            flat.data->avoid_data_.set(x, y, true);
    std::optional<V3> const detour = game::FindDetour({100, 100, 0}, 0.0f, 15.0f, flat.proxy, flat.data.get());
    ASSERT_TRUE(detour.has_value());
    EXPECT_LT(detour->x, 105.0f);
    float const reach = std::hypot(detour->x - 100, detour->y - 100);
    EXPECT_GT(reach, 7.5f);
    EXPECT_LE(reach, 15.0f + 1e-3f);
}

TEST(FindDetour, TheTerrainsBorderTurnsTheCharacterBack) {
    test::slope_terrain const flat;
    // Straight on, 15 m from x = 195 would end at 210, beyond the border at 200. With at most 5 m
    // left in x, the way has to turn well to the side. From x = 150 the same 15 m end at 165,
    // inside the terrain.
    std::optional<V3> const detour = game::FindDetour({195, 100, 0}, 0.0f, 15.0f, flat.proxy, flat.data.get());
    ASSERT_TRUE(detour.has_value());
    EXPECT_LE(detour->x, 200.0f);
    EXPECT_GT(std::fabs(detour->y - 100.0f), 7.5f);
    // Far from the border the same heading is free.
    EXPECT_FALSE(game::FindDetour({150, 100, 0}, 0.0f, 15.0f, flat.proxy, flat.data.get()).has_value());
}

TEST(FindDetour, PrefersAWayThatDoesNotClimb) {
    // Ground falling towards -y; a wall straight ahead (east): of the free ways within 70 degrees the
    // character takes one that goes down, never one that climbs.
    test::slope_terrain t(0.1f);
    // The wall reaches equally far to both sides of y = 100, so nothing but the slope favours one
    // side over the other.
    for (int y = 60; y <= 140; ++y)
        for (int x = 107; x <= 110; ++x)
            t.data->avoid_data_.set(x, y, true);
    std::optional<V3> const detour = game::FindDetour({100, 100, 10}, 0.0f, 15.0f, t.proxy, t.data.get());
    ASSERT_TRUE(detour.has_value());
    EXPECT_LT(detour->y, 100.0f);
}

}  // namespace

namespace {

TEST_F(NPCStep, EachStateAimsAtItsTarget) {
    struct case_t {
        char const* what;
        S sub;
        std::uint32_t state;
        float player_y;
        V3 player_velocity;
        V3 target;  // NaN x: on the bisector (make way)
        float speed;
        bool own_speed;
    };
    float const bisector = std::nanf("");
    // 40 km/h in metres per second, about 11.1. Prey within 10 m is chased at twice that.
    float const hunt = 40.0f / 3.6f;
    // The follow speed scales with distance, from 0.95 of the leader's speed at 4 m to 1.05 at 10
    // m. The leader's centre is 0.9 m up and 7 m off, so the distance is the root of 49.81, about
    // 7.06 m, and the speed about 5.005 m/s.
    case_t const cases[] = {
        {"make way: a point beside the midpoint", S::NPC_Kid, 1, 104, {0, -1, 0}, {bisector, 102, 0}, 0, false},
        {"make way: creep at 2 km/h when very near", S::NPC_Kid, 1, 101, {0, -1, 0}, {bisector, 100.5f, 0},
         2.0f / 3.6f, true},
        {"follow: the leader's centre at about its speed", S::NPC_Kid, 5, 107, {0, 5, 0}, {100, 107, 0.9f},
         5.0f * (0.95f + 0.1f * (std::sqrt(49.81f) - 4.0f) / 6.0f), true},
        {"hunt: 3 m ahead of the prey at twice the hunting speed", S::NPC_AnimatedWolf0, 8, 105, {3, 0, 0},
         {103, 105, 0.9f}, 2.0f * hunt, true},
        {"hunt: beyond 10 m at the hunting speed", S::NPC_AnimatedWolf0, 8, 112, {3, 0, 0}, {103, 112, 0.9f}, hunt,
         true},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        Install(0.0f);
        std::uint32_t const npc = AddNPC(c.sub);
        std::uint32_t const player = AddPlayer(100, c.player_y, c.player_velocity);
        // The first step gets the initial decision out of the way. The state under test is then
        // written over it, with a start time recent enough that the state has not run out at 1.5
        // s.
        Step(npc, 1.0f);
        NPCData& d = Data(npc);
        d.position_ = {100, 100, 0};  // back where it stood before its first step
        d.state_.state_ = c.state;
        d.state_.target_entity_ = player;
        d.state_.start_time_ = 1.0f;
        StepDeciding(npc, 1.5f);
        ASSERT_EQ(d.state_.state_, c.state);
        if (std::isnan(c.target.x)) {
            // On the perpendicular bisector of the character and the player, at most an eighth of
            // their distance from the midpoint.
            V3 const p = tree().entity(player).box_.centre;
            // For the player at y = 104, whose centre is 0.9 m up, the distance is 4.1 m and the
            // sideways limit about 0.51 m. Either side is accepted.
            float const reach = math::length(p - d.position_) / 8.0f;
            EXPECT_NEAR(d.target_.y, c.target.y, 1e-4f);
            EXPECT_LE(std::fabs(d.target_.x - 100.0f), reach + 1e-4f);
        } else {
            EXPECT_NEAR(d.target_.x, c.target.x, 1e-4f);
            EXPECT_NEAR(d.target_.y, c.target.y, 1e-4f);
            EXPECT_NEAR(d.target_.z, c.target.z, 1e-4f);
        }
        EXPECT_EQ(d.own_speed_, c.own_speed);
        if (c.own_speed) {
            EXPECT_NEAR(d.target_speed_, c.speed, 1e-4f);
        }
    }
}

TEST_F(NPCStep, FollowingEndsAfterTenSecondsEvenBehindAFastLeader) {
    Install(0.0f);
    std::uint32_t const kid = AddNPC(S::NPC_Kid);
    AddPlayer(100, 107, {0, 5, 0});
    Step(kid, 1.0f);
    ASSERT_EQ(Data(kid).state_.state_, 5u);
    // 9.9 s into the follow, so the start time still stands. At 11.1 s it is 10.1 s, over the
    // limit. The leader stays in place throughout, because just the kid is stepped.
    StepDeciding(kid, 10.9f);
    EXPECT_EQ(Data(kid).state_.start_time_, 1.0f);
    StepDeciding(kid, 11.1f);
    // Over, and decided anew: the leader is still there, so a new follow begins.
    EXPECT_EQ(Data(kid).state_.state_, 5u);
    // The new follow has the same state number as the old one, so the start time is the one sign
    // that it began again.
    EXPECT_EQ(Data(kid).state_.start_time_, 11.1f);
}

TEST_F(NPCStep, OneMakingWayForTheCharacterIsNotApproachingIt) {
    for (bool const making_way : {false, true}) {
        SCOPED_TRACE(making_way);
        Install(0.0f);
        std::uint32_t const a = AddNPC(S::NPC_Kid, {100, 100, 0});
        std::uint32_t const b = AddNPC(S::NPC_Kid, {100, 106, 0}, -90);
        // b moves slowly towards a, which by itself makes a step aside with state 1. When b is
        // already making way for a, a idles instead, so the two do not both give way.
        SetMotion(b, {0, -2, 0});
        if (making_way) {
            Data(b).state_.state_ = 1;
            Data(b).state_.target_entity_ = a;
        }
        Step(a, 1.0f);
        EXPECT_EQ(Data(a).state_.state_, making_way ? 11u : 1u);
    }
}

TEST_F(NPCStep, AWallAheadTurnsAZigzagIntoADetour) {
    Install(0.3f);
    std::uint32_t const kid = AddNPC(S::NPC_Kid, {100, 100, 0}, -90);
    Step(kid, 1.0f);
    ASSERT_EQ(Data(kid).state_.state_, 7u);
    // The wall goes up after the zigzag has been chosen, 4 m down the slope and 20 m to either
    // side, so the next decision finds the way blocked and replaces the path.
    for (int x = 80; x <= 120; ++x)
        for (int y = 93; y <= 96; ++y)
            s_.immortal().scene_data_->avoid_data_.set(x, y, true);
    StepDeciding(kid, 1.5f);
    EXPECT_EQ(Data(kid).state_.state_, 2u);
    ASSERT_EQ(Data(kid).state_.path_.size(), 2u);
    EXPECT_EQ(Data(kid).state_.start_time_, 1.5f);
}

}  // namespace
