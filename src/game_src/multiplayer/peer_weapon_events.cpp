/*
 * Judges the weapon and contact events of other clients in a fixed order: first the numbers in the
 * event itself, then what is known of the snowball's owner where that matters, and last the
 * sender's token bucket. An event refused early therefore spends no token. The gate keeps two
 * bounded records between calls, a budget per client and the owner of each remembered snowball.
 * Accepted throws and this game's own throws fill the owner record, which later throws, slaps and
 * hits are checked against.
 */
#include "game_src/multiplayer/peer_weapon_events.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

using V3 = math::Vec3<float>;

bool Finite(V3 const& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool OnMountain(V3 const& p, peer_weapon_limits_t const& l) {
    // The edges count as inside, and the height is measured from z = 0 both ways: with a margin of
    // 2000, -2000 passes and -2001 does not.
    return p.x >= l.world_min.x && p.x <= l.world_max.x && p.y >= l.world_min.y && p.y <= l.world_max.y &&
           std::abs(p.z) <= l.height_margin;
}

// The common checks of a place and a speed.
EPeerWeaponVerdict CheckPlaceAndSpeed(float time, V3 const& position, V3 const& velocity,
                                      peer_weapon_limits_t const& l) {
    // This must come before the speed test: a comparison with NaN is false, so a NaN speed would
    // not count as too fast.
    if (!std::isfinite(time) || !Finite(position) || !Finite(velocity))
        return EPeerWeaponVerdict::NotFinite;
    if (!OnMountain(position, l))
        return EPeerWeaponVerdict::OffMountain;
    if (math::length(velocity) > l.max_speed)
        return EPeerWeaponVerdict::TooFast;
    return EPeerWeaponVerdict::Accepted;
}

}  // namespace

EPeerWeaponVerdict CheckPeerBulletFired(bullet_fired_t const& e, peer_weapon_limits_t const& limits) {
    // The common checks do not see the charge, and a NaN would slip through both range comparisons
    // below.
    if (!std::isfinite(e.value))
        return EPeerWeaponVerdict::NotFinite;
    if (auto const v = CheckPlaceAndSpeed(e.time, e.position, e.velocity, limits);
        v != EPeerWeaponVerdict::Accepted)
        return v;
    if (e.kind != 1)
        return EPeerWeaponVerdict::BadKind;
    if (e.value < 0.0f || e.value > 1.0f)
        return EPeerWeaponVerdict::BadCharge;
    return EPeerWeaponVerdict::Accepted;
}

EPeerWeaponVerdict CheckPeerBulletSlapped(bullet_slapped_t const& e, peer_weapon_limits_t const& limits) {
    return CheckPlaceAndSpeed(e.time, e.position, e.push, limits);
}

EPeerWeaponVerdict CheckPeerObstaclePlaced(obstacle_placed_t const& e, peer_weapon_limits_t const& limits) {
    // The second vector holds the placer's ski direction (x, y) and the charge.
    if (auto const v = CheckPlaceAndSpeed(e.time, e.position, {}, limits); v != EPeerWeaponVerdict::Accepted)
        return v;
    if (!Finite(e.second))
        return EPeerWeaponVerdict::NotFinite;
    if (e.kind != 2)
        return EPeerWeaponVerdict::BadKind;
    // The direction need not have unit length: (1, 1) has length 1.41 and passes, (2, 1) has 2.24
    // and is refused.
    float const direction = std::hypot(e.second.x, e.second.y);
    if (direction > 2.0f || e.second.z < 0.0f || e.second.z > 1.0f)
        return EPeerWeaponVerdict::BadCharge;
    return EPeerWeaponVerdict::Accepted;
}

// Finds the sender's budget or makes one with full buckets, so a new client can use its whole
// burst at once. The reference points into a flat map and holds only until the next insertion or
// removal there.
PeerWeaponGate::client_budget_t& PeerWeaponGate::Budget(client_uid_t sender, float now) {
    auto it = budgets_.find(sender);
    if (it == budgets_.end()) {
        if (budgets_.size() >= kMaxClients) {
            // The client heard from least recently gives its place up.
            auto const oldest = std::min_element(
                budgets_.begin(), budgets_.end(),
                [](auto const& a, auto const& b) { return a.second.last_seen < b.second.last_seen; });
            // Making room before the insertion keeps the map at kMaxClients entries at most.
            budgets_.erase(oldest);
        }
        client_budget_t fresh;
        fresh.shots = {limits_.shots_burst, now};
        fresh.slaps = {limits_.slaps_burst, now};
        fresh.contacts = {limits_.contacts_burst, now};
        it = budgets_.emplace(sender, fresh).first;
    }
    // Set before a token is asked for, so an event refused for its rate still counts as hearing
    // from the client.
    it->second.last_seen = now;
    return it->second;
}

bool PeerWeaponGate::Take(bucket_t& bucket, float burst, float per_second, float now) const {
    // A clock that went backwards adds nothing.
    float const elapsed = std::max(now - bucket.at, 0.0f);
    // The refill is worked out on demand and capped at the burst. At one token a second, an empty
    // bucket holds 2.5 after 2.5 s: two events pass, and the third finds 0.5 and is refused.
    bucket.tokens = std::min(burst, bucket.tokens + elapsed * per_second);
    // Keeping the later time stops an interval from being credited twice when the clock steps back
    // and then forward again.
    bucket.at = std::max(bucket.at, now);
    if (bucket.tokens < 1.0f)
        return false;
    bucket.tokens -= 1.0f;
    return true;
}

void PeerWeaponGate::RememberOwner(std::uint64_t bullet_id, client_uid_t owner) {
    // The first owner stays. Returning here also keeps a known id from being queued twice, so the
    // map and the queue hold the same ids.
    if (!owners_.emplace(bullet_id, owner).second)
        return;
    owner_order_.push_back(bullet_id);
    if (owner_order_.size() > kMaxBullets) {
        owners_.erase(owner_order_.front());
        owner_order_.pop_front();
    }
}

void PeerWeaponGate::NoteOwnBullet(client_uid_t local, std::uint64_t bullet_id) {
    // With the local client as owner, a throw by another client naming this id is refused, while
    // slaps and hits of it are recognised.
    RememberOwner(bullet_id, local);
}

EPeerWeaponVerdict PeerWeaponGate::AcceptFired(client_uid_t sender, bullet_fired_t const& e, float now) {
    if (auto const v = CheckPeerBulletFired(e, limits_); v != EPeerWeaponVerdict::Accepted)
        return v;
    // An id with no remembered owner passes, and so does one the sender already owns.
    if (auto const it = owners_.find(e.bullet_id); it != owners_.end() && it->second != sender)
        return EPeerWeaponVerdict::NotTheOwner;
    client_budget_t& budget = Budget(sender, now);
    if (!Take(budget.shots, limits_.shots_burst, limits_.shots_per_second, now))
        return EPeerWeaponVerdict::RateLimited;
    // The owner is recorded only once the throw is accepted; a throw refused for its rate leaves
    // its id unclaimed.
    RememberOwner(e.bullet_id, sender);
    return EPeerWeaponVerdict::Accepted;
}

EPeerWeaponVerdict PeerWeaponGate::AcceptSlapped(client_uid_t sender, bullet_slapped_t const& e, float now) {
    if (auto const v = CheckPeerBulletSlapped(e, limits_); v != EPeerWeaponVerdict::Accepted)
        return v;
    // Only the snowball's presence is asked for, not whose it is, since a client may slap one
    // thrown by another.
    if (!owners_.contains(e.bullet_id))
        return EPeerWeaponVerdict::UnknownBullet;
    client_budget_t& budget = Budget(sender, now);
    if (!Take(budget.slaps, limits_.slaps_burst, limits_.slaps_per_second, now))
        return EPeerWeaponVerdict::RateLimited;
    return EPeerWeaponVerdict::Accepted;
}

EPeerWeaponVerdict PeerWeaponGate::AcceptObstacle(client_uid_t sender, obstacle_placed_t const& e,
                                                  float now) {
    if (auto const v = CheckPeerObstaclePlaced(e, limits_); v != EPeerWeaponVerdict::Accepted)
        return v;
    client_budget_t& budget = Budget(sender, now);
    // Obstacles draw on the same bucket as throws, so a client that has just spent its burst on
    // throws must wait for a refill.
    if (!Take(budget.shots, limits_.shots_burst, limits_.shots_per_second, now))
        return EPeerWeaponVerdict::RateLimited;
    return EPeerWeaponVerdict::Accepted;
}

EPeerWeaponVerdict PeerWeaponGate::AcceptHit(client_uid_t sender, bullet_hit_player_t const& e, float now) {
    // The event's speed is not judged here: an empty vector takes its place, leaving the time and
    // the position to be checked.
    if (auto const v = CheckPlaceAndSpeed(e.time, e.position, {}, limits_); v != EPeerWeaponVerdict::Accepted)
        return v;
    if (!owners_.contains(e.bullet_id))
        return EPeerWeaponVerdict::UnknownBullet;
    client_budget_t& budget = Budget(sender, now);
    if (!Take(budget.contacts, limits_.contacts_burst, limits_.contacts_per_second, now))
        return EPeerWeaponVerdict::RateLimited;
    return EPeerWeaponVerdict::Accepted;
}

EPeerWeaponVerdict PeerWeaponGate::AcceptContact(client_uid_t sender, float time, V3 position, float now) {
    if (auto const v = CheckPlaceAndSpeed(time, position, {}, limits_); v != EPeerWeaponVerdict::Accepted)
        return v;
    client_budget_t& budget = Budget(sender, now);
    // This is the bucket AcceptHit uses too, so hits and contacts together share one burst.
    if (!Take(budget.contacts, limits_.contacts_burst, limits_.contacts_per_second, now))
        return EPeerWeaponVerdict::RateLimited;
    return EPeerWeaponVerdict::Accepted;
}

}  // namespace game
