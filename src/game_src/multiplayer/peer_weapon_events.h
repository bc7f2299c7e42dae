#pragma once
// The checks a weapon or contact event of another client (a snowball thrown, slapped back or hitting
// a rider, an obstacle dropped, a pole swing, a rider slapped) must pass before it is raised in this
// game: its numbers are finite, its places
// lie on the mountain, its speeds are those a rider can give, its kind and charge are known ones; each
// client may raise only so many a second; and a snowball belongs to the client that threw it, so a
// throw naming another client's snowball is refused. The message reader asks once per element whose
// key it has not seen yet, so repeats of an element in later frames cost nothing.
//
//   game::PeerWeaponGate gate({.world_min = lo, .world_max = hi});
//   if (gate.AcceptFired(sender, element, now)) ...raise the throw...
//
// Worker thread only, like the rest of the multiplayer record.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include <boost/container/flat_map.hpp>

#include "game_src/multiplayer/game_messages.h"
#include "math_src/vec.h"

namespace game {

enum class EPeerWeaponVerdict : std::uint8_t {
    Accepted,
    NotFinite,      // a position, speed, time or charge is not a finite number
    OffMountain,    // a place outside the world rectangle or far above or below it
    TooFast,        // a speed beyond what a throw or a slap can give
    BadKind,        // not a snowball (1) or an obstacle (2)
    BadCharge,      // a charge or direction outside its range
    NotTheOwner,    // a throw naming a snowball another client threw
    UnknownBullet,  // a slap of a snowball nobody threw
    RateLimited,    // the client raised too many in the last seconds
};

struct peer_weapon_limits_t {
    math::Vec2<float> world_min;  // metres
    math::Vec2<float> world_max;
    float height_margin = 2000.0f;  // metres below and above the ground's range a place may lie
    float max_speed = 150.0f;       // m/s: the fastest throw (69.4) plus a fast rider's speed
    // Token buckets per client: throws and obstacles share one, slaps have their own.
    float shots_burst = 6.0f;
    float shots_per_second = 1.0f;  // three stored shots and a recharge of 3 s per shot leave room
    float slaps_burst = 8.0f;
    float slaps_per_second = 4.0f;
    // Snowball hits, pole swings and riders slapped: a few a second even in a crowded duel.
    float contacts_burst = 12.0f;
    float contacts_per_second = 6.0f;
};

// The stateless checks of each element.
EPeerWeaponVerdict CheckPeerBulletFired(bullet_fired_t const& e, peer_weapon_limits_t const& limits);
EPeerWeaponVerdict CheckPeerBulletSlapped(bullet_slapped_t const& e, peer_weapon_limits_t const& limits);
EPeerWeaponVerdict CheckPeerObstaclePlaced(obstacle_placed_t const& e, peer_weapon_limits_t const& limits);

class PeerWeaponGate {
public:
    static constexpr std::size_t kMaxClients = 32;    // as many as the room's client table holds
    static constexpr std::size_t kMaxBullets = 1024;  // owners remembered; the oldest are forgotten

    explicit PeerWeaponGate(peer_weapon_limits_t limits) : limits_(limits) {}

    // `sender` is the client whose frame carried the element; `now` the local time (s).
    EPeerWeaponVerdict AcceptFired(client_uid_t sender, bullet_fired_t const& e, float now);
    EPeerWeaponVerdict AcceptSlapped(client_uid_t sender, bullet_slapped_t const& e, float now);
    EPeerWeaponVerdict AcceptObstacle(client_uid_t sender, obstacle_placed_t const& e, float now);
    // A snowball (thrown by anyone) hitting the sender's rider.
    EPeerWeaponVerdict AcceptHit(client_uid_t sender, bullet_hit_player_t const& e, float now);
    // A pole swing or a slap by one at `position`.
    EPeerWeaponVerdict AcceptContact(client_uid_t sender, float time, math::Vec3<float> position, float now);
    // This game's own throws, so that no other client can claim them.
    void NoteOwnBullet(client_uid_t local, std::uint64_t bullet_id);

private:
    struct bucket_t {
        float tokens = 0.0f;
        float at = 0.0f;  // when the tokens were counted
    };
    struct client_budget_t {
        bucket_t shots;
        bucket_t slaps;
        bucket_t contacts;
        float last_seen = 0.0f;
    };

    client_budget_t& Budget(client_uid_t sender, float now);
    bool Take(bucket_t& bucket, float burst, float per_second, float now) const;
    void RememberOwner(std::uint64_t bullet_id, client_uid_t owner);

    peer_weapon_limits_t limits_;
    boost::container::flat_map<client_uid_t, client_budget_t> budgets_;
    boost::container::flat_map<std::uint64_t, client_uid_t> owners_;
    std::deque<std::uint64_t> owner_order_;  // oldest first
};

}  // namespace game
