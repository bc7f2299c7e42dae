// The weapons: the geometry helpers the handler and the renderer share, and the handler turning
// throws, slaps, hits and drops into entities that fly, end and go, and the weapon buttons into throws
// on a flat 200 m square of snow.

#include "game_src/general_handlers/weapons_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/playbuttons/screen_button.h"
#include "game_src/handler_fixture.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/npc/npc_terrain_fixture.h"
#include "game_src/renderers/weapon_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/world/weapon_data.h"
#include "kestel_src/input_state.h"

namespace {

using game::EEvent;
using game::ns_entitydata::WeaponBullet;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

constexpr float kPi = std::numbers::pi_v<float>;

// The trail has a fixed capacity, and a sample too close to the last one replaces its position
// rather than taking a new place.
TEST(WeaponGeometry, TrailSamplesCloserThanAFrameMoveTheLastAndTheOldestGoFirst) {
    std::vector<game::weapon_trail_sample_t> trail;
    game::AddWeaponTrailSample(trail, 1.0f, {0, 0, 0});
    game::AddWeaponTrailSample(trail, 1.04f, {1, 0, 0});  // within 0.05 s: moves the last
    ASSERT_EQ(trail.size(), 1u);
    // The moved sample keeps its old time. Later samples are therefore measured from 1.0 s and not
    // from the latest move; otherwise a steady run of close updates could keep shifting one sample
    // without adding another.
    EXPECT_EQ(trail[0].time, 1.0f);
    EXPECT_EQ(trail[0].position.x, 1.0f);
    // These 70 samples are 0.1 s apart, so each is added. With the one already there that makes
    // 71; the survivors run from x = 7 to x = 70, which is 64 samples, and the seven oldest are
    // gone.
    for (int i = 1; i <= 70; ++i)
        game::AddWeaponTrailSample(trail, 1.0f + 0.1f * static_cast<float>(i), {static_cast<float>(i), 0, 0});
    ASSERT_EQ(trail.size(), WeaponBullet::kTrailSamples);
    EXPECT_EQ(trail.front().position.x, 7.0f);
    EXPECT_EQ(trail.back().position.x, 70.0f);
}

TEST(WeaponGeometry, AngleSectorsByTheTable) {
    struct case_t {
        V2 to;
        float start, end;
        bool inside;
    };
    for (case_t const& c : {
             case_t{{1, 0}, -0.5f, 0.5f, true}, case_t{{0, 1}, -0.5f, 0.5f, false},
             case_t{{-1, 0.01f}, 3.0f, 3.3f, true},               // across pi
             case_t{{1, -0.01f}, 2.0f * kPi - 0.1f, 0.1f, true},  // across 0
             case_t{{1, 0.5f}, -kPi / 2, 0.2617994f, false},      // 26.6 degrees left is beyond 15
             case_t{{1, -0.5f}, -kPi / 2, 0.2617994f, true},      // right of the ski direction
             case_t{{0.05f, 0.05f}, -1.0f, 2.0f, false},          // nearer than 0.1 m
             case_t{{1, 0}, 0.0f, 0.5f, false},                   // the edge itself is outside
         })
        EXPECT_EQ(game::IsInAngleSector({0, 0}, c.to, c.start, c.end), c.inside)
            << c.to.x << "," << c.to.y << " in " << c.start << ".." << c.end;
}

// The beams start below the snow and rise along the ramp's direction, ending a metre before its
// position. Charge sets length and height, 4 m and 1 m at charge 0 up to 12 m and 3 m at charge 1,
// while age scales the height alone until 0.1 s.
TEST(WeaponGeometry, ARampRisesTowardAMetreBehindItsPlaceAndGrowsOverATenthOfASecond) {
    game::ns_entitydata::WeaponObstacle o;
    o.position = {50, 50, 0};
    o.direction = {0, 1};
    // The ground lies at 10 while the obstacle's own z is 0, so the expected heights show that the
    // ramp stands on the ground function's height and not on its position's z.
    auto const flat = [](V2) { return 10.0f; };
    game::weapon_obstacle_shapes_t const young = game::MakeWeaponObstacleShapes(flat, o, 0.05f);
    ASSERT_EQ(young.beams.size(), 3u);
    ASSERT_EQ(young.posts.size(), 3u);
    math::Capsule const middle = young.beams[1];
    EXPECT_NEAR(middle.a.y, 50.0f - 5.0f, 1e-5f);  // charge 0: 4 m long, from 5 m behind
    EXPECT_NEAR(middle.b.y, 49.0f, 1e-5f);
    // The low end is sunk 0.25 m into the snow, 10 - 0.25 = 9.75, and growing does not move it.
    EXPECT_NEAR(middle.a.z, 9.75f, 1e-5f);
    // At 0.05 s the ramp is half grown, so the 1 m height of charge 0 counts as 0.5 m.
    EXPECT_NEAR(middle.b.z, 9.75f + 0.5f, 1e-5f);   // half grown
    EXPECT_NEAR(young.beams[0].a.x, 50.7f, 1e-5f);  // beams 0.7 m to either side
    EXPECT_NEAR(young.beams[2].a.x, 49.3f, 1e-5f);
    o.charge = 1.0f;
    game::weapon_obstacle_shapes_t const full = game::MakeWeaponObstacleShapes(flat, o, 1.0f);
    // The far end is the position less the 1 m gap and the 12 m length: 50 - 1 - 12 = 37.
    EXPECT_NEAR(full.beams[1].a.y, 50.0f - 13.0f, 1e-5f);  // 12 m long
    EXPECT_NEAR(full.beams[1].b.z, 9.75f + 3.0f, 1e-5f);
    // A post stands under each beam, 80 % of the way up, down into the snow.
    EXPECT_NEAR(full.posts[1].a.y, 37.0f + 0.8f * 12.0f, 1e-4f);
    // The post's lower end must reach the surface at 10 or go below it, or the post would hang in
    // the air.
    EXPECT_LE(full.posts[1].b.z, 10.0f);
}

// The speed grows linearly from 27.78 m/s (100 km/h) to 69.44 m/s (250 km/h). Half a second gives
// the middle, 48.61, and a longer charge is cut to one second.
TEST(WeaponGeometry, AThrowGainsSpeedWithItsChargeUpToASecond) {
    EXPECT_NEAR(game::WeaponThrowSpeed(0.0f), 27.78f, 0.01f);
    EXPECT_NEAR(game::WeaponThrowSpeed(0.5f), 48.61f, 0.01f);
    EXPECT_NEAR(game::WeaponThrowSpeed(1.0f), 69.44f, 0.01f);
    EXPECT_NEAR(game::WeaponThrowSpeed(2.0f), 69.44f, 0.01f);
}

TEST(WeaponLook, ASnowballFadesInOverItsFirstTwentiethAndOutOverATenthAfterItEnds) {
    struct case_t {
        float now;
        std::optional<float> ended;
        float fade;
    };
    // The ball starts at 10 s. At 10.025 s half of the 0.05 s fade-in is over, giving 0.5; a ball
    // that ended at 12 s is at 1 - 0.05 / 0.1 = 0.5 at 12.05 s. Times past either ramp stay at 1
    // or 0.
    for (case_t const& c : {case_t{10.0f, {}, 0.0f}, case_t{10.025f, {}, 0.5f}, case_t{10.05f, {}, 1.0f},
                            case_t{12.0f, {}, 1.0f}, case_t{12.0f, 12.0f, 1.0f}, case_t{12.05f, 12.0f, 0.5f},
                            case_t{12.1f, 12.0f, 0.0f}, case_t{13.0f, 12.0f, 0.0f}})
        EXPECT_NEAR(game::WeaponBulletFade(c.now, 10.0f, c.ended), c.fade, 1e-4f)
            << c.now << " ended " << c.ended.value_or(-1.0f);
}

TEST(WeaponLook, ABeamMeshIsStretchedFromOneEndOfItsCapsuleToTheOther) {
    // The mesh's unit y axis, from -0.5 to 0.5, lands on A and B; its x axis spans the diameter.
    for (math::Capsule const& c : {math::Capsule{{1, 2, 3}, {1, 6, 3}, 0.35f},
                                   math::Capsule{{0, 0, 0}, {-3, 0, 4}, 0.2f},
                                   math::Capsule{{5, 5, 1}, {5, 5, 3}, 0.175f}}) {
        // The three capsules lie level, slant and stand upright, with lengths 4, 5 and 2, so the
        // matrix has to turn as well as stretch the unit mesh.
        math::Mat4 const m = game::WeaponCapsuleMatrix(c);
        V3 const a = math::transform_point(m, {0.0f, -0.5f, 0.0f});
        V3 const b = math::transform_point(m, {0.0f, 0.5f, 0.0f});
        EXPECT_NEAR(math::length(a - c.a), 0.0f, 1e-4f);
        EXPECT_NEAR(math::length(b - c.b), 0.0f, 1e-4f);
        // The mesh's centre lands halfway between A and B. Half a unit along x from there must be
        // one radius, whatever the capsule's length.
        V3 const side = math::transform_point(m, {0.5f, 0.0f, 0.0f}) - (c.a + c.b) * 0.5f;
        EXPECT_NEAR(math::length(side), c.radius, 1e-4f);
    }
}

// Runs the weapons handler on flat snow. Tests push events into the history as other parts of the
// game would, Update lets the handler turn them into entities or changes of them, and Bullet reads
// the result back from the entity tree.
class Weapons : public ::testing::Test {
public:
    Weapons() {
        h.immortal().editor_scene_ = test::MakeSlopeScene(0.0f);
        // Later checks rest on this rider: its 10 m/s is added to a throw, and its centre at 0.9 m
        // sets the height a throw starts from.
        h.immortal().players_[0].center_ = {100, 100, 0.9f};
        h.immortal().players_[0].velocity_ = {0, 10, 0};
    }
    // This just queues the event; the snowball appears with the next Update. The default owner 5
    // is another client than the local rider 1 of the room tests.
    void Throw(float t, std::uint64_t id, V3 at, V3 velocity, std::uint32_t owner = 5) {
        game::GameEvent e;
        game::MakeEventBulletFired(e, at, velocity, id, owner, 1, 0, 0, t, 0.5f);
        h.history().PushEvent(std::move(e));
    }
    // The pointer is borrowed from the tree and null when no such snowball exists. Fetch it again
    // after updates, since the entity may have been removed in between.
    WeaponBullet const* Bullet(std::uint64_t id) {
        game::EntityTree const& tree = *h.immortal().entity_tree_;
        auto const entity = game::FindWeaponBulletEntity(tree, id);
        return entity ? dynamic_cast<WeaponBullet const*>(tree.entity(*entity).data_.get()) : nullptr;
    }
    // Updates every 1/60 s from `from` to `to`.
    void Run(float from, float to) {
        // Both ends are included, with a tolerance for the rounding of the summed steps. To follow
        // on from a single Update, start one step later, or that moment is updated twice.
        for (float t = from; t <= to + 1e-4f; t += test::SessionFixture::kStep) {
            h.Update(t);
            // Removal takes two steps: the ids gathered in the session state are handed to the
            // tree here. Tests that expect a snowball to be gone therefore go through Run and not
            // a bare Update.
            h.immortal().entity_tree_->FlushRemovedIds(h.state().entity_ids_to_remove_);
        }
    }

    test::HandlerFixture<game::Handler_Weapons> h;
};

TEST_F(Weapons, AThrowFliesSinksToTheSnowAndExpiresAfterFifteenSeconds) {
    Throw(1.0f, 77, {100, 20, 3}, {0, 20, 0});
    h.Update(1.0f);
    WeaponBullet const* b = Bullet(77);
    ASSERT_NE(b, nullptr);
    // The throw itself is the first touch, so a slap later makes the count two.
    EXPECT_EQ(b->touches.size(), 1u);
    EXPECT_EQ(b->touches[0].participant, 5u);
    Run(1.0f + test::SessionFixture::kStep, 2.0f);
    b = Bullet(77);
    ASSERT_NE(b, nullptr);
    // The update at 1 s already moves the ball and 60 steps follow, so it ends near 20 + 20 * 61 /
    // 60 = 40.33, within the tolerance.
    EXPECT_NEAR(b->position.y, 40.0f, 0.5f) << "20 m in a second";
    EXPECT_NEAR(b->position.z, WeaponBullet::kRadius, 1e-4f) << "resting on the snow, not below it";
    // 61 moves of 1/3 m ahead, the first few also sinking 0.33 m each: between the straight line and
    // the way round by the corner.
    float const ahead = 20.0f * 61.0f / 60.0f;
    EXPECT_GT(b->distance, std::hypot(ahead, 3.0f - WeaponBullet::kRadius));
    EXPECT_LT(b->distance, ahead + 3.0f - WeaponBullet::kRadius);
    // Slowed to a roll it stays on the square until its fifteen seconds are up.
    Run(2.0f, 7.0f);
    ASSERT_NE(Bullet(77), nullptr);
    EXPECT_EQ(Bullet(77)->state, WeaponBullet::Flying);
}

TEST_F(Weapons, ASnowballLeavingTheMountainIsRemoved) {
    // At 60 m/s the half second simulated below would carry it 30 m, from y = 190 to 220, beyond
    // the 200 m square.
    Throw(1.0f, 78, {100, 190, 3}, {0, 60, 0});
    Run(1.0f, 1.5f);
    EXPECT_EQ(Bullet(78), nullptr);
}

TEST_F(Weapons, ASlapRedirectsOnceASecondSlapBySameRiderChangesNothing) {
    Throw(1.0f, 79, {100, 20, 3}, {0, 20, 0});
    Run(1.0f, 1.2f);
    // Pushes the event and updates at the same time `t`, so each slap has been handled when the
    // lambda returns. It names snowball 79 and the slapping rider `who`.
    auto slap = [&](float t, std::uint32_t who, V3 velocity) {
        game::GameEvent e;
        game::MakeEventBulletSentBack(e, {100, 30, 1}, velocity, 79, 1000 + who, who, t);
        h.history().PushEvent(std::move(e));
        h.Update(t);
    };
    slap(1.3f, 9, {0, -20, 0});
    WeaponBullet const* b = Bullet(79);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->touches.size(), 2u);
    EXPECT_EQ(b->touches.back().participant, 9u);
    EXPECT_LT(b->velocity.y, 0.0f) << "sent back";
    // Rider 9 was the last to touch the ball, so this slap must be dropped as a whole. It points
    // north where the first pointed south, so the sign of the velocity shows whether it was
    // applied.
    slap(1.4f, 9, {0, 50, 0});
    b = Bullet(79);
    EXPECT_EQ(b->touches.size(), 2u);
    EXPECT_LT(b->velocity.y, 0.0f) << "the second slap changed nothing";
    // A slap of a snowball nobody threw is ignored.
    game::GameEvent stray;
    // No snowball has the id 12345, so the handler finds no entity for the event and has to leave
    // it at that.
    game::MakeEventBulletSentBack(stray, {1, 1, 1}, {0, 1, 0}, 12345, 1, 9, 1.5f);
    h.history().PushEvent(std::move(stray));
    EXPECT_NO_THROW(h.Update(1.5f));
}

TEST_F(Weapons, AHitOnARiderSlowsItToTenKilometresAnHourAndItGoesFiveSecondsLater) {
    Throw(1.0f, 80, {100, 20, 3}, {0, 20, 0});
    Run(1.0f, 1.2f);
    game::GameEvent hit;
    game::ns_events::client_words_t words;
    // The hit arrives as plain words: the first holds the snowball's id 80 and the fifth the
    // struck rider 9, as the checks below read them back.
    words.words = {80u, 0u, 1u, 0u, 9u, 0u};
    game::FillEvent<EEvent::BulletHit>(hit, 1.25f, {100, 25, 1}, std::move(words));
    h.history().PushEvent(std::move(hit));
    h.Update(1.25f);
    WeaponBullet const* b = Bullet(80);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, WeaponBullet::HitParticipant);
    EXPECT_EQ(b->hit_participant, 9u);
    // 10 km/h is 10 / 3.6 = 2.7778 m/s. Only the length is checked, not the direction.
    EXPECT_NEAR(math::length(b->velocity), 2.7777777f, 1e-4f);
    std::vector<std::string> const sounds = h.Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "weapon_bullet_hitplayer"), sounds.end());
    // The hit was at 1.25 s, so the five seconds end at 6.25 s: at 6.2 s the ball must still be
    // there, and the updates from 6.3 s on must remove it.
    Run(1.3f, 6.2f);
    EXPECT_NE(Bullet(80), nullptr);
    Run(6.3f, 6.4f);
    EXPECT_EQ(Bullet(80), nullptr);
}

// Adds what the weapon buttons and the aiming need: a room in which the local rider is client 1
// and a member of the active challenge.
class WeaponsInARoom : public Weapons {
public:
    WeaponsInARoom() {
        auto room = std::make_unique<game::MultiplayerSession>();
        room->participants_.local_id_ = 1;
        room->participants_.flags_ = 1;
        room->participants_.insert_client(1);
        // A battle the local rider is in: it fights with weapons.
        game::challenge_record_t battle;
        battle.mode_flag = true;
        battle.members.push_back({.uid = 1});
        room->participants_.challenges_[5] = battle;
        // The active challenge is named by its key in `challenges_`, so this has to match the 5
        // used above.
        room->participants_.active_challenge_ = 5;
        // The session state owns the room from here on; tests reach it through
        // `h.state().multiplayer_`.
        h.state().multiplayer_ = std::move(room);
    }
    // A touch in the left weapon zone.
    kestel::input_state Touch(kestel::einput_phase phase) {
        game::play_button_positions_t const zones = game::GetPlayButtonsPositions(16.0f / 9.0f, true);
        kestel::input_state in;
        kestel::touch_t t;
        // Touch positions are relative to the screen: x = 0.1 is near the left edge, and y is the
        // middle of the zone, so the touch follows the zone if its configured height changes.
        t.pos = {0.1f, 0.5f * (zones.zone_y0 + zones.zone_y1)};
        t.phase = phase;
        in.touches_rel.push_back(t);
        return in;
    }
};

TEST_F(WeaponsInARoom, AButtonHeldHalfASecondThrowsAtItsSpeedPlusTheRiders) {
    game::play_button_positions_t const zones = game::GetPlayButtonsPositions(16.0f / 9.0f, true);
    // With an empty zone the touch would hit nothing, and the test would fail later for a reason
    // hard to see.
    ASSERT_LT(zones.zone_y0, zones.zone_y1) << "the weapon zones come from the shipped configuration";
    h.state().weapon_trigger_.charge = 9.0f;
    using kestel::einput_phase;
    h.Update(1.0f, Touch(einput_phase::began));
    ASSERT_TRUE(h.state().weapon_trigger_.press_a);
    h.Update(1.25f, Touch(einput_phase::held));
    // The three touches press at 1 s, hold, and release at 1.5 s. The throw is raised by the
    // update that sees the release, so its returned events are the ones to search.
    std::vector<game::GameEvent> const raised = h.Update(1.5f, Touch(einput_phase::ended));
    std::vector<game::GameEvent> const throws = test::OfType(raised, EEvent::BulletFired);
    ASSERT_EQ(throws.size(), 1u);
    auto const& fired = throws[0].Payload<EEvent::BulletFired>();
    // Half a second of hold gives 48.61 m/s. The rider's 10 m/s adds in full because the throw
    // goes the same way the rider moves.
    EXPECT_NEAR(math::length(fired.vector), 48.61f + 10.0f, 0.02f);
    EXPECT_EQ(fired.owner, 1u);
    EXPECT_NEAR(throws[0].position.z, 1.9f, 1e-5f) << "a metre above the rider's centre";
    // A shot costs 3 of the 9; the tolerance leaves room for energy regained during an update.
    EXPECT_NEAR(h.state().weapon_trigger_.charge, 6.0f, 0.1f);
}

TEST_F(WeaponsInARoom, AChallengeStartEmptiesTheEnergyAndItTakesThreeSecondsForAShot) {
    h.state().weapon_trigger_.charge = 9.0f;
    h.history().PushEmpty(EEvent::ChallengeStarted, 1.0f);
    h.Update(1.0f);
    // Exactly zero: the update that sees the start must not add any energy of its own.
    EXPECT_EQ(h.state().weapon_trigger_.charge, 0.0f);
    Run(1.0f + test::SessionFixture::kStep, 3.9f);
    // Energy returns at about one unit a second. From 0 at 1 s that is about 2.9 at 3.9 s, short
    // of the 3 a shot costs, and about 3.1 at 4.1 s.
    EXPECT_LT(h.state().weapon_trigger_.charge, 3.0f);
    Run(3.9f + test::SessionFixture::kStep, 4.1f);
    EXPECT_GE(h.state().weapon_trigger_.charge, 3.0f);
}

TEST_F(WeaponsInARoom, AThrowHomesOnTheNearestRiderInItsSector) {
    game::MultiplayerSession& room = *h.state().multiplayer_;
    for (game::client_uid_t uid : {2u, 3u, 4u}) {
        room.participants_.insert_client(uid);
        // The riders join the same battle as the local rider, since the choice below depends on
        // who shares a challenge.
        room.participants_.challenges_[5].members.push_back({.uid = uid});
    }
    room.FindOrAddFrame(2).shown_position = {90, 130, 0};   // ahead and to the left (north-west)
    room.FindOrAddFrame(3).shown_position = {110, 150, 0};  // ahead and to the right, farther
    room.FindOrAddFrame(4).shown_position = {105, 110, 0};  // ahead and to the right, nearest
    V3 const from{100, 100, 1};
    // Rider 4 is 11.2 m away and 26.6 degrees to the right, rider 3 is 51 m away and 11.3 degrees
    // to the right. Both fit the right-hand sector, and the nearer one wins.
    EXPECT_EQ(game::ChooseWeaponTarget(room, from, {0, 1}, 1), 4u) << "the left button aims right";
    // Rider 2, 31.6 m away on the left, is chosen although rider 4 is nearer, because the sector
    // is tested before the distance counts.
    EXPECT_EQ(game::ChooseWeaponTarget(room, from, {0, 1}, 2), 2u);
    // A zero direction gives no angle to aim along, so there is no target.
    EXPECT_EQ(game::ChooseWeaponTarget(room, from, {0, 0}, 1), std::nullopt);
    // The local rider runs a shared challenge with rider 3 only: only 3 may be aimed at, though 4
    // and 2 are nearer.
    room.participants_.active_challenge_ = 7;
    room.participants_.challenges_[7].members = {{.uid = 1}, {.uid = 3}};
    EXPECT_EQ(game::ChooseWeaponTarget(room, from, {0, 1}, 1), 3u);
    // Rider 3 is a target for this button too, though it stands to the right: a sector reaches a
    // little past straight ahead, and 11.3 degrees is still within it.
    EXPECT_EQ(game::ChooseWeaponTarget(room, from, {0, 1}, 2), 3u);
    // Riders outside it are the targets of a rider outside it.
    room.participants_.challenges_[7].members = {{.uid = 3}};
    // Challenge 7 is still the active one, but the local rider is no longer among its members.
    // Rider 3 now drops out and rider 4 is the nearest of the rest.
    EXPECT_EQ(game::ChooseWeaponTarget(room, from, {0, 1}, 1), 4u);
}

}  // namespace
