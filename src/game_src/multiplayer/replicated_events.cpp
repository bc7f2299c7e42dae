/*
 * Carries weapon and contact events between games through the lists of a player frame.
 * CollectOwnEvents copies the local player's recent events into an outgoing frame, and
 * ReplicatePeerEvents turns the elements of a received frame into local events. Both directions
 * meet in `replicated_keys_t`: NoteOwnEvents enters the keys of local events and
 * ReplicatePeerEvents those of accepted peer elements, so that an element with a known key is
 * skipped. NoteOwnEvents therefore has to see an own event before a copy of it can come back in a
 * peer's frame.
 */
#include "game_src/multiplayer/replicated_events.h"

#include "game_src/events/event_history.h"

namespace game {
namespace {

using enum EEvent;
using V3 = math::Vec3<float>;

constexpr float kCatchUp = 0.9f;  // how far a snowball in flight is sent toward where it is now

// `high` is widened before the shift, as shifting a 32-bit value by 32 is undefined. Join(1, 2)
// gives 2 * 2^32 + 1 = 8589934593.
std::uint64_t Join(std::uint32_t low, std::uint32_t high) { return std::uint64_t{high} << 32 | low; }

// Calls `fn` with each recorded event of `type` of the last 3 s, oldest first.
template <EEvent E, class Fn>
void ForRecent(EventHistory const& history, float now, Fn&& fn) {
    // With `now` at 10 the walk starts at the events of time 7. An event without a payload of this
    // type is passed over.
    for (GameEvent const& e : history.LowerBoundByTime(E, now - kReplicatedEventsFor))
        if (auto const* payload = e.PayloadIf<E>())
            fn(e, *payload);
}

}  // namespace

// Elements are appended and the lists of `out` are not cleared first, so a frame that is reused
// must come in with them empty.
void CollectOwnEvents(EventHistory const& history, client_uid_t local, float now, find_bullet_fn const& find_bullet,
                      PlayerFrameMessage& out) {
    ForRecent<BulletFired>(history, now, [&](GameEvent const& e, ns_events::bullet_fired_t const& p) {
        if (p.owner != local)
            return;
        bullet_fired_t element{.bullet_id = p.id, .time = e.time, .position = e.position, .velocity = p.vector,
                               .kind = p.kind, .value = p.charge};
        // `extra` stays unset without a target, which is how the receiver tells no target from a
        // target of 0: it rebuilds the has-target flag from whether `extra` is present.
        if (p.has_target != 0)
            element.extra = p.target;
        // `find_bullet` may be an empty function, which would throw if called. Without it, or once
        // the snowball is gone, the element keeps the state at the throw.
        if (std::optional<bullet_now_t> const at = find_bullet ? find_bullet(p.id) : std::nullopt) {
            // Time, position and velocity move by the same share so that they still describe one
            // moment of the flight. Thrown at 8 s and now 50 m away at 10 s, the snowball is sent
            // as of 9.8 s and 45 m out.
            element.time += kCatchUp * (now - e.time);
            element.position += (at->position - e.position) * kCatchUp;
            element.velocity += (at->velocity - p.vector) * kCatchUp;
        }
        out.bullets_fired.push_back(element);
    });
    ForRecent<BulletSentBack>(history, now, [&](GameEvent const& e, ns_events::bullet_sent_back_t const& p) {
        if (p.owner == local)
            out.bullets_slapped.push_back({.bullet_id = p.bullet_id, .slap_id = p.slap_id, .time = e.time,
                                           .position = e.position, .push = p.vector});
    });
    ForRecent<BulletHit>(history, now, [&](GameEvent const& e, ns_events::client_words_t const& p) {
        // The words hold two 64-bit ids, low half first: the snowball in words 0 and 1, the hit in
        // words 2 and 3. ReplicatePeerEvents packs them in the same order, and the two must change
        // together.
        if (p.target_client() == local)
            out.bullets_hit_player.push_back({.bullet_id = Join(p.words[0], p.words[1]),
                                              .hit_id = Join(p.words[2], p.words[3]), .time = e.time,
                                              .position = e.position});
    });
    ForRecent<ObstaclePlaced>(history, now, [&](GameEvent const& e, ns_events::obstacle_t const& p) {
        // The six values are two points in a row, x, y, z each; ReplicatePeerEvents flattens them
        // back in the same order.
        if (p.owner == local)
            out.obstacles.push_back({.obstacle_id = p.id, .time = e.time,
                                     .position = {p.values[0], p.values[1], p.values[2]},
                                     .second = {p.values[3], p.values[4], p.values[5]}, .kind = p.kind});
    });
    ForRecent<PoleSwingAnnounced>(history, now, [&](GameEvent const& e, ns_events::pole_swing_t const& p) {
        if (p.sender == local)
            out.pole_swings.push_back({.time = e.time, .position = p.position, .swing_id = p.swing_id, .flag = 0});
    });
    ForRecent<PlayerSlapped>(history, now, [&](GameEvent const& e, ns_events::player_slapped_t const& p) {
        if (p.target_client == local)
            out.players_slapped.push_back({.time = e.time, .position = p.position, .swing_id = p.swing_id,
                                           .slap_id = p.slap_id, .swinger = p.sender, .slapped = p.target_client});
    });
}

void NoteOwnEvents(FrameEvents const& frame, client_uid_t local, replicated_keys_t& keys, PeerWeaponGate& gate) {
    for (GameEvent const* e : frame.FindAll(BulletFired))
        if (auto const* p = e->PayloadIf<BulletFired>(); p && p->owner == local) {
            // The key does more than stop an echo: a peer's slap or hit is raised only if its
            // snowball is in this set, so without it peers could not slap or be hit by the local
            // player's snowballs.
            keys.bullets_fired.insert(p->id);
            gate.NoteOwnBullet(local, p->id);
        }
    for (GameEvent const* e : frame.FindAll(BulletSentBack))
        if (auto const* p = e->PayloadIf<BulletSentBack>(); p && p->owner == local)
            keys.bullets_slapped.insert(p->slap_id);
    for (GameEvent const* e : frame.FindAll(BulletHit))
        if (auto const* p = e->PayloadIf<BulletHit>(); p && p->target_client() == local)
            keys.bullets_hit_player.insert(Join(p->words[2], p->words[3]));
    for (GameEvent const* e : frame.FindAll(ObstaclePlaced))
        if (auto const* p = e->PayloadIf<ObstaclePlaced>(); p && p->owner == local)
            keys.obstacles.insert(p->id);
    for (GameEvent const* e : frame.FindAll(PoleSwingAnnounced))
        if (auto const* p = e->PayloadIf<PoleSwingAnnounced>(); p && p->sender == local)
            keys.pole_swings.insert(p->swing_id);
    for (GameEvent const* e : frame.FindAll(PlayerSlapped))
        if (auto const* p = e->PayloadIf<PlayerSlapped>(); p && p->target_client == local)
            keys.players_slapped.insert(p->slap_id);
}

// The lists are handled in a fixed order with the throws first. A slap or hit in the same frame as
// its throw then already finds the snowball's key.
replication_t ReplicatePeerEvents(PlayerFrameMessage const& m, float now, replicated_keys_t& keys,
                                  PeerWeaponGate& gate) {
    client_uid_t const sender = m.client_uid;
    replication_t r;
    // Raises an element whose key is new once the gate lets it through; a refused element leaves no
    // key, so the same element in a later frame is asked about again. Seen keys never reach the gate,
    // so repeats cost no budget.
    auto const raise = [&r](auto& set, auto key, EPeerWeaponVerdict verdict, auto&& make) {
        if (verdict != EPeerWeaponVerdict::Accepted) {
            ++r.refused;
            return;
        }
        // The key is stored only after acceptance. The new event is filled in place, and the
        // reference to it is used up before another emplace_back could move the vector's elements.
        set.insert(key);
        make(r.events.emplace_back());
    };
    for (bullet_fired_t const& b : m.bullets_fired) {
        if (keys.bullets_fired.contains(b.bullet_id))
            continue;
        // The gate is given the element with its own time, while the event raised is stamped with
        // the local `now`.
        raise(keys.bullets_fired, b.bullet_id, gate.AcceptFired(sender, b, now), [&](GameEvent& e) {
            MakeEventBulletFired(e, b.position, b.velocity, b.bullet_id, sender, b.kind, b.extra.value_or(0),
                                 b.extra ? 1 : 0, now, b.value);
        });
    }
    for (bullet_slapped_t const& s : m.bullets_slapped) {
        // A slap of a snowball not known here is passed over without asking the gate, counting a
        // refusal or storing a key, so a resent copy can still be raised once the throw has been
        // accepted.
        if (!keys.bullets_fired.contains(s.bullet_id) || keys.bullets_slapped.contains(s.slap_id))
            continue;
        raise(keys.bullets_slapped, s.slap_id, gate.AcceptSlapped(sender, s, now), [&](GameEvent& e) {
            MakeEventBulletSentBack(e, s.position, s.push, s.bullet_id, s.slap_id, sender, now);
        });
    }
    for (bullet_hit_player_t const& h : m.bullets_hit_player) {
        // The same rule as for slaps: the snowball must be known first, and a hit that comes too
        // early can succeed from a later frame.
        if (!keys.bullets_fired.contains(h.bullet_id) || keys.bullets_hit_player.contains(h.hit_id))
            continue;
        raise(keys.bullets_hit_player, h.hit_id, gate.AcceptHit(sender, h, now), [&](GameEvent& e) {
            ns_events::client_words_t words;
            // The casts keep the low 32 bits and the shifts bring down the high ones, undoing
            // Join: the id 8589934593 becomes the words 1 and 2.
            words.words = {static_cast<std::uint32_t>(h.bullet_id), static_cast<std::uint32_t>(h.bullet_id >> 32),
                           static_cast<std::uint32_t>(h.hit_id), static_cast<std::uint32_t>(h.hit_id >> 32), sender,
                           0u};
            FillEvent<BulletHit>(e, now, h.position, std::move(words));
        });
    }
    for (obstacle_placed_t const& o : m.obstacles) {
        if (keys.obstacles.contains(o.obstacle_id))
            continue;
        raise(keys.obstacles, o.obstacle_id, gate.AcceptObstacle(sender, o, now), [&](GameEvent& e) {
            MakeEventObstaclePlaced(e, o.obstacle_id, o.kind, sender, now,
                                    {o.position.x, o.position.y, o.position.z, o.second.x, o.second.y, o.second.z});
        });
    }
    for (pole_swing_t const& s : m.pole_swings) {
        if (keys.pole_swings.contains(s.swing_id))
            continue;
        raise(keys.pole_swings, s.swing_id, gate.AcceptContact(sender, s.time, s.position, now),
              [&](GameEvent& e) {
                  // Two places go into the event: the sender's own position from the frame, and
                  // the position of the swing.
                  MakeEventPoleSwingAnnounced(e, sender, s.swing_id, s.flag, now, m.position, s.position);
              });
    }
    for (player_slapped_t const& s : m.players_slapped) {
        if (keys.players_slapped.contains(s.slap_id))
            continue;
        // Only the rider slapped tells of its slap.
        EPeerWeaponVerdict const verdict = s.slapped != sender ? EPeerWeaponVerdict::NotTheOwner
                                                               : gate.AcceptContact(sender, s.time, s.position, now);
        // When the slap names another rider, the verdict is set without asking the gate. It still
        // passes through `raise`, so it counts as refused and stores no key.
        raise(keys.players_slapped, s.slap_id, verdict, [&](GameEvent& e) {
            MakeEventPlayerSlapped(e, s.swing_id, s.slap_id, s.swinger, s.slapped, now, s.position);
        });
    }
    return r;
}

}  // namespace game
