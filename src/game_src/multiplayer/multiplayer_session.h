#pragma once
// The multiplayer record of the session state while a local-network room is in use: the room, its
// participants, the shown state of every other client (sorted by client uid), the placements of the
// last finished shared challenge, and the message counters and keys of the replicated events. Its
// presence is what tells the game that a room exists; dropping it leaves the room.
//
// Worker thread only, like the rest of the session state.

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>
#include <boost/container/small_vector.hpp>

#include "game_src/multiplayer/peer_weapon_events.h"
#include "game_src/multiplayer/remote_players.h"
#include "game_src/multiplayer/scene_participants.h"
#include "math_src/vec.h"
#include "network_src/room_handler.h"

namespace game {

// The participant the play buttons' warp went to last; 0 before the first warp.
struct warp_to_participant_state_t {
    client_uid_t participant_id = 0;
};

// Messages read, by kind; per client uid the usernames, frames and frames that were not newer.
struct message_counters_t {
    struct per_client_t {
        std::uint64_t usernames = 0;
        std::uint64_t pframes = 0;
        std::uint64_t pframes_old = 0;
    };
    std::uint64_t all_including_self_ = 0;
    std::uint64_t unknown_ = 0;
    std::uint64_t username_ = 0;
    std::uint64_t pframe_ = 0;
    std::uint64_t refused_ = 0;  // frames that failed the sanity checks, and frames of clients not in the room
                                 // or not from their endpoint
    std::uint64_t events_refused_ = 0;  // replicated events the peer checks refused
    boost::container::flat_map<client_uid_t, per_client_t> per_client_;
};

// The keys of the events replicated from other clients: each raises its event once per session.
struct replicated_keys_t {
    std::unordered_set<std::uint64_t> bullets_fired;
    std::unordered_set<std::uint64_t> bullets_slapped;
    std::unordered_set<std::uint64_t> bullets_hit_player;
    std::unordered_set<std::uint64_t> obstacles;
    std::unordered_set<std::uint32_t> pole_swings;
    std::unordered_set<std::uint32_t> players_slapped;
};

using client_id_list_t = boost::container::small_vector<client_uid_t, 30>;
using other_clients_t = boost::container::small_vector<std::pair<client_uid_t, ParticipantFrame const*>, 8>;

class MultiplayerSession {
public:
    MultiplayerSession() = default;
    // Empties the frames and the participants first, then leaves the room.
    ~MultiplayerSession();
    MultiplayerSession(MultiplayerSession const&) = delete;
    MultiplayerSession& operator=(MultiplayerSession const&) = delete;

    // The remote client's frame, or null.
    ParticipantFrame const* FindFrame(client_uid_t id) const;
    ParticipantFrame& FindOrAddFrame(client_uid_t id);
    void EraseFrame(client_uid_t id);
    // The client's shown position, or none when it has no frame.
    std::optional<math::Vec3<float>> FindClientPosition(client_uid_t id) const;
    // The participants other than `id` that have a frame, in uid order. The pointers stay valid while
    // the frames are unchanged.
    other_clients_t ListOtherClients(client_uid_t id) const;

    std::vector<ParticipantFrame> frames_;  // sorted by uid, one per remote client heard
    ::ns_network::room_handler room_;        // idle until the handler runs it; leaves the room when destroyed
    SceneParticipants participants_;
    placement_table_t placements_;  // of the last finished shared challenge
    message_counters_t counters_;
    replicated_keys_t keys_;
    // The checks of other clients' weapon events; the handler gives the gate the mountain's limits
    // when it makes the record.
    PeerWeaponGate weapon_gate_{peer_weapon_limits_t{}};
    warp_to_participant_state_t warp_state_;
    // The duel countdown's mode: 1 battle (weapons and pole swings count), 2 race; 0 before a duel.
    std::uint8_t duel_mode_ = 0;
};

std::back_insert_iterator<client_id_list_t> PushClientId(std::back_insert_iterator<client_id_list_t> out,
                                                         client_uid_t id);
// The ids of `first` not in `second`, both ascending; an id n times in the first and m times in the
// second comes max(n - m, 0) times.
client_id_list_t ClientIdSetDifference(std::span<client_uid_t const> first,
                                       std::span<client_uid_t const> second);

}  // namespace game
