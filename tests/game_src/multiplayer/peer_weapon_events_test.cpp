// Weapon events of other clients: the elements refused before they reach the world, the budget each
// client has, and that a snowball stays its thrower's.

#include "game_src/multiplayer/peer_weapon_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using game::EPeerWeaponVerdict;
using V3 = math::Vec3<float>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The rectangle bounds x and y only; heights are judged too, as the row with z at -1e6 shows.
game::peer_weapon_limits_t const kLimits{.world_min = {-500.0f, -500.0f}, .world_max = {500.0f, 500.0f}};

// The defaults pass each check: inside the world, speed 40, kind 1, charge 0.5. A test that
// changes one field can therefore put the verdict down to that field.
game::bullet_fired_t Throw(std::uint64_t id, V3 at = {10.0f, 20.0f, 30.0f},
                           V3 velocity = {40.0f, 0.0f, 0.0f}) {
    return {.bullet_id = id, .time = 5.0f, .position = at, .velocity = velocity, .kind = 1, .value = 0.5f};
}

// The slap id is fixed at 77, and the budget test below still has eight such slaps accepted. The
// gate does not weed out repeats by slap id.
game::bullet_slapped_t Slap(std::uint64_t id, V3 push = {0.0f, -30.0f, 0.0f}) {
    return {.bullet_id = id, .slap_id = 77, .time = 5.0f, .position = {10.0f, 20.0f, 30.0f}, .push = push};
}

// The obstacle rows use x and y of second as the direction and z as the charge; the default has a
// direction of length 1 and a charge of 0.5.
game::obstacle_placed_t Obstacle(V3 second = {0.0f, 1.0f, 0.5f}) {
    return {.obstacle_id = 9, .time = 5.0f, .position = {0.0f, 0.0f, 100.0f}, .second = second, .kind = 2};
}

TEST(PeerWeaponEvents, ElementsAreCheckedByTheTable) {
    struct case_t {
        std::string what;
        EPeerWeaponVerdict verdict;
        EPeerWeaponVerdict expected;
    };
    // The change is applied to a fresh throw for each row, so no row inherits the field another
    // one altered.
    auto fired = [](auto change) {
        game::bullet_fired_t e = Throw(1);
        change(e);
        return game::CheckPeerBulletFired(e, kLimits);
    };
    auto slapped = [](game::bullet_slapped_t e) { return game::CheckPeerBulletSlapped(e, kLimits); };
    auto placed = [](game::obstacle_placed_t e) { return game::CheckPeerObstaclePlaced(e, kLimits); };
    // The verdicts are computed while this list is built; the loop below only compares them. These
    // checks are free functions without a sender, so neither ownership nor budgets can affect a
    // row.
    std::vector<case_t> const cases = {
        {"a throw", fired([](auto&) {}), EPeerWeaponVerdict::Accepted},
        {"a NaN place", fired([](auto& e) { e.position.y = kNaN; }), EPeerWeaponVerdict::NotFinite},
        {"an infinite speed", fired([](auto& e) { e.velocity.z = kInf; }), EPeerWeaponVerdict::NotFinite},
        {"a NaN time", fired([](auto& e) { e.time = kNaN; }), EPeerWeaponVerdict::NotFinite},
        {"a NaN charge", fired([](auto& e) { e.value = kNaN; }), EPeerWeaponVerdict::NotFinite},
        {"beyond the world's edge", fired([](auto& e) { e.position.x = 500.5f; }),
         EPeerWeaponVerdict::OffMountain},
        {"far under the ground", fired([](auto& e) { e.position.z = -1e6f; }),
         EPeerWeaponVerdict::OffMountain},
        {"a throw at 151 m/s", fired([](auto& e) {
             // This row and the next bracket the speed limit between 149 and 151, and use
             // different axes.
             e.velocity = {151.0f, 0.0f, 0.0f};
         }),
         EPeerWeaponVerdict::TooFast},
        {"a throw at 149 m/s", fired([](auto& e) {
             e.velocity = {0.0f, 149.0f, 0.0f};
         }),
         EPeerWeaponVerdict::Accepted},
        {"an obstacle's kind in a throw", fired([](auto& e) { e.kind = 2; }), EPeerWeaponVerdict::BadKind},
        {"a charge above 1", fired([](auto& e) { e.value = 1.5f; }), EPeerWeaponVerdict::BadCharge},
        {"a negative charge", fired([](auto& e) { e.value = -0.1f; }), EPeerWeaponVerdict::BadCharge},
        {"a slap", slapped(Slap(1)), EPeerWeaponVerdict::Accepted},
        {"a slap at 1000 m/s", slapped(Slap(1, {0.0f, 1000.0f, 0.0f})), EPeerWeaponVerdict::TooFast},
        {"a slap with a NaN push", slapped(Slap(1, {kNaN, 0.0f, 0.0f})), EPeerWeaponVerdict::NotFinite},
        {"an obstacle", placed(Obstacle()), EPeerWeaponVerdict::Accepted},
        {"an obstacle with a NaN direction", placed(Obstacle({kNaN, 1.0f, 0.5f})),
         EPeerWeaponVerdict::NotFinite},
        {"an obstacle charged twice over", placed(Obstacle({0.0f, 1.0f, 2.0f})),
         EPeerWeaponVerdict::BadCharge},
        {"an obstacle pointing 300 m away", placed(Obstacle({300.0f, 0.0f, 0.5f})),
         EPeerWeaponVerdict::BadCharge},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(c.verdict, c.expected) << c.what;
    // Kind 1 is valid in a throw and kind 2 in an obstacle; each check refuses the other's kind.
    game::obstacle_placed_t snowball = Obstacle();
    snowball.kind = 1;
    EXPECT_EQ(placed(snowball), EPeerWeaponVerdict::BadKind);
}

TEST(PeerWeaponEvents, ASnowballStaysItsThrowers) {
    game::PeerWeaponGate gate(kLimits);
    // Accepting the throw is what records 7 as the owner of 100; the verdicts below depend on this
    // coming first.
    EXPECT_EQ(gate.AcceptFired(7, Throw(100), 1.0f), EPeerWeaponVerdict::Accepted);
    // Another client throwing the same snowball again would move and re-aim it.
    EXPECT_EQ(gate.AcceptFired(8, Throw(100, {0, 0, 0}, {0, 90, 0}), 1.1f), EPeerWeaponVerdict::NotTheOwner);
    // The owner may send the same throw again, because the gate judges who sends it and not
    // whether it is new. Raising it once is left to the keys passed to ReplicatePeerEvents.
    EXPECT_EQ(gate.AcceptFired(7, Throw(100), 1.2f), EPeerWeaponVerdict::Accepted);
    // Nor can anyone claim one of this game's own.
    gate.NoteOwnBullet(1, 200);
    EXPECT_EQ(gate.AcceptFired(7, Throw(200), 1.3f), EPeerWeaponVerdict::NotTheOwner);
    // Anybody may slap a snowball back, but only one that was thrown.
    EXPECT_EQ(gate.AcceptSlapped(8, Slap(100), 1.4f), EPeerWeaponVerdict::Accepted);
    // 200 was never accepted from a peer, but NoteOwnBullet made it known, and that is enough for
    // a slap.
    EXPECT_EQ(gate.AcceptSlapped(8, Slap(200), 1.4f), EPeerWeaponVerdict::Accepted);
    EXPECT_EQ(gate.AcceptSlapped(8, Slap(300), 1.4f), EPeerWeaponVerdict::UnknownBullet);
}

TEST(PeerWeaponEvents, EachClientHasABudgetThatRefills) {
    game::PeerWeaponGate gate(kLimits);
    std::uint64_t id = 1;
    // All 20 throws are made at one instant with fresh ids, so neither a refill nor another owner
    // can change the count: it is what the sender had left in its budget.
    auto burst = [&](game::client_uid_t sender, float now) {
        int accepted = 0;
        for (int i = 0; i < 20; ++i)
            accepted += gate.AcceptFired(sender, Throw(id++), now) == EPeerWeaponVerdict::Accepted;
        return accepted;
    };
    // A client not seen before has a full budget of 6, so 14 of the 20 are refused. The two throws
    // regained between 1.0 and 3.0 further down make the refill one per second.
    EXPECT_EQ(burst(7, 1.0f), 6);
    // An obstacle draws on the same budget.
    EXPECT_EQ(gate.AcceptObstacle(7, Obstacle(), 1.0f), EPeerWeaponVerdict::RateLimited);
    // Another client's budget is its own.
    EXPECT_EQ(burst(8, 1.0f), 6);
    // Two seconds later two more.
    EXPECT_EQ(burst(7, 3.0f), 2);
    // A clock going back gives nothing.
    EXPECT_EQ(burst(7, 0.0f), 0);
    // A refused element does not spend the budget.
    EXPECT_EQ(gate.AcceptFired(9, Throw(id++, {kNaN, 0, 0}), 5.0f), EPeerWeaponVerdict::NotFinite);
    // The full 6 are still there although 9's first element was refused.
    EXPECT_EQ(burst(9, 5.0f), 6);

    int slaps = 0;
    // Bullet 1 was thrown in the first burst, so these slaps name a known snowball. Eight pass,
    // more than the 6 a full throw budget would allow, so slaps are counted apart from throws.
    for (int i = 0; i < 20; ++i)
        slaps += gate.AcceptSlapped(7, Slap(1), 10.0f) == EPeerWeaponVerdict::Accepted;
    EXPECT_EQ(slaps, 8);
}

TEST(PeerWeaponEvents, HitsNeedAThrownSnowballAndContactsHaveABudgetOfTheirOwn) {
    game::PeerWeaponGate gate(kLimits);
    game::bullet_hit_player_t hit{.bullet_id = 100, .hit_id = 1, .time = 5.0f, .position = {1.0f, 2.0f, 3.0f}};
    // The same hit is refused before client 8's throw and accepted after it. The thrower and the
    // client reporting the hit need not be the same.
    EXPECT_EQ(gate.AcceptHit(7, hit, 1.0f), EPeerWeaponVerdict::UnknownBullet);
    ASSERT_EQ(gate.AcceptFired(8, Throw(100), 1.0f), EPeerWeaponVerdict::Accepted);
    EXPECT_EQ(gate.AcceptHit(7, hit, 1.0f), EPeerWeaponVerdict::Accepted);
    hit.position.x = kNaN;
    EXPECT_EQ(gate.AcceptHit(7, hit, 1.0f), EPeerWeaponVerdict::NotFinite);
    // A contact names no snowball, so it needs no earlier throw, but its place is still checked:
    // 600 is past the edge at 500.
    EXPECT_EQ(gate.AcceptContact(7, 5.0f, {600.0f, 0.0f, 0.0f}, 1.0f), EPeerWeaponVerdict::OffMountain);
    // Hits and contacts share a burst of 12. The accepted hit took one, and the three refused
    // elements before this loop took none, which leaves 11 of the 40.
    int contacts = 0;
    for (int i = 0; i < 40; ++i)
        contacts += gate.AcceptContact(7, 5.0f, {1.0f, 2.0f, 3.0f}, 1.0f) == EPeerWeaponVerdict::Accepted;
    EXPECT_EQ(contacts, 11);  // the burst less the hit above
    // Throws are still within their own budget.
    EXPECT_EQ(gate.AcceptFired(7, Throw(101), 1.0f), EPeerWeaponVerdict::Accepted);
}

TEST(PeerWeaponEvents, AFloodOfClientsDoesNotGrowTheTables) {
    game::PeerWeaponGate gate(kLimits);
    // These six use up client 7's budget and become the oldest snowballs the gate knows.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(gate.AcceptFired(7, Throw(static_cast<std::uint64_t>(i + 1)), 1.0f),
                  EPeerWeaponVerdict::Accepted);
    std::uint64_t id = 1000;
    // 4900 clients throw once each, so no budget of theirs runs out and each throw adds an owner
    // to remember. The ids run from 1000 to 5899.
    for (game::client_uid_t uid = 100; uid < 5000; ++uid)
        gate.AcceptFired(uid, Throw(id++), 2.0f);
    // The owners of the oldest snowballs are forgotten, the newest remembered.
    EXPECT_EQ(gate.AcceptFired(1, Throw(id - 1), 2.0f), EPeerWeaponVerdict::NotTheOwner);
    // A forgotten snowball is treated like one that was never thrown: the slap is refused,
    // although id 1 was accepted at the start.
    EXPECT_EQ(gate.AcceptSlapped(1, Slap(1), 2.0f), EPeerWeaponVerdict::UnknownBullet);
}

}  // namespace
