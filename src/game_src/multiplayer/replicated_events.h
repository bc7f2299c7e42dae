#pragma once
// The weapon and contact events that travel in the player frames. The sender copies its own events of
// the last 3 s into the frame's six lists (a snowball still in flight is sent 0.9 of the way to where
// it is now, so a late receiver starts it close to the thrower's view); a receiver raises each element
// it has not seen before as an event of its own game, once per session, after the element has passed
// the peer checks (PeerWeaponGate). Elements are resent in every frame for 3 s, so one refused for
// the sender's budget is raised from a later frame.
//
//   CollectOwnEvents(history, local, now, find_bullet, frame);                 // sending
//   NoteOwnEvents(frame_events, local, keys, gate);                            // each update
//   replication_t r = ReplicatePeerEvents(received, now, keys, gate);
//   for (GameEvent& e : r.events) history.PushEvent(std::move(e));
//
// Worker thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "game_src/events/game_event.h"
#include "game_src/multiplayer/game_messages.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/multiplayer/peer_weapon_events.h"
#include "math_src/vec.h"

namespace game {

class EventHistory;
class FrameEvents;

inline constexpr float kReplicatedEventsFor = 3.0f;  // s an own event keeps being sent

// Where a snowball of this game is now; none once it has left the world.
struct bullet_now_t {
    math::Vec3<float> position;
    math::Vec3<float> velocity;
};
using find_bullet_fn = std::function<std::optional<bullet_now_t>(std::uint64_t bullet_id)>;

// Fills the six event lists of `out` with the events of the last 3 s that belong to `local`: the
// thrower of a snowball thrown (70) or slapped (71), the rider hit (72), the placer of an obstacle
// (69), the swinger of a pole swing (66), the rider slapped (67). Oldest first.
void CollectOwnEvents(EventHistory const& history, client_uid_t local, float now, find_bullet_fn const& find_bullet,
                      PlayerFrameMessage& out);

// The keys of this update's own events, so that they are never raised again when a copy comes back,
// and this game's snowballs for the gate, so that no other client can claim them.
void NoteOwnEvents(FrameEvents const& frame, client_uid_t local, replicated_keys_t& keys, PeerWeaponGate& gate);

struct replication_t {
    std::vector<GameEvent> events;  // to raise, in list order, each at time `now`
    std::size_t refused = 0;        // elements the gate refused (they leave no key)
};

// The events of a peer's frame that this game has not raised yet. `sender` is the frame's uid, which
// becomes the owner of each event; a slap (67) must name the sender as the rider slapped.
replication_t ReplicatePeerEvents(PlayerFrameMessage const& frame, float now, replicated_keys_t& keys,
                                  PeerWeaponGate& gate);

}  // namespace game
