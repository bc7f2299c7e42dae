#pragma once
// The multiplayer record of the session state while a local-network room is in use: the latest
// frame received from each other client (sorted by client id), the room handler and the room's
// participants. Its presence is what tells the game that a room exists; dropping it ends the room.
//
// Worker thread only, like the rest of the session state.

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game_src/character/character_models.h"
#include "game_src/multiplayer/room_handler.h"
#include "math_src/vec.h"

namespace game {

using ns_network::client_uid_t;

// What was last received from a client; the gameplay code reads its position (metres).
struct client_frame_t {
    math::Vec3<float> pos_;
};

// A participant of the room: its last known position and two times (seconds), and what the room
// protocol reports of it (all defaults until that protocol fills them).
struct participant_t {
    client_uid_t id_ = 0;
    math::Vec3<float> last_position_;
    float first_seen_ = 0.0f;
    float last_seen_ = 0.0f;
    math::Vec3<float> velocity_;                    // m/s
    std::optional<std::uint32_t> challenge_index_;  // the challenge it is running; none: none
    std::uint8_t weapons_ = 0;                      // bit 0: it fights with weapons
    bool busy_ = false;                             // in a menu, a popup or a run: no random challenge
    std::u32string name_;                           // the display name; empty: not told yet
    // Its rider's pose as last received (world metres), and how many poses have arrived: 0 until
    // the first, and its rider is not drawn.
    CharacterParts parts_;
    std::uint32_t parts_frame_counter_ = 0;
};

// The participant the play buttons' warp went to last; 0 before the first warp.
struct warp_to_participant_state_t {
    client_uid_t participant_id = 0;
};

struct SceneParticipants {
    std::vector<client_uid_t> client_ids_;     // ascending
    std::vector<participant_t> participants_;  // same order as client_ids_
    client_uid_t local_id_ = 0;
    // Room flags; bit 0 is read by the telescope state (SessionInfo::TelescopeState).
    std::uint32_t flags_ = 0;
    // The room's participant ids in the order the room lists them (the newest last).
    std::vector<client_uid_t> room_order_;
    // The participant the telescope follows; 0 until one is chosen.
    client_uid_t telescope_followed_id_ = 0;

    // Every list emptied and its storage freed.
    void reset();
    static participant_t const* find_by_uid(SceneParticipants const& participants, client_uid_t id);
    // `id` is among the sorted ids.
    static bool contains_uid(std::span<client_uid_t const> sorted_ids, client_uid_t id);
    // The participant's display name; "Unknown" for an unknown id or an empty name.
    static std::u32string get_name_u32(SceneParticipants const& participants, client_uid_t id);
};

using client_id_list_t = boost::container::small_vector<client_uid_t, 30>;
using other_clients_t = boost::container::small_vector<std::pair<client_uid_t, client_frame_t const*>, 8>;

class MultiplayerSession {
public:
    MultiplayerSession() = default;
    MultiplayerSession(MultiplayerSession const&) = delete;
    MultiplayerSession& operator=(MultiplayerSession const&) = delete;
    // Empties the tables, then replaces the room handler by an idle one, so a running room
    // announces its leave while the rest of the record still exists.
    ~MultiplayerSession();

    // The client's position, or none when the table has no entry for the id.
    std::optional<math::Vec3<float>> FindClientPosition(client_uid_t id) const;
    // The participants other than `id` that have a frame record, in participant order. The pointers
    // stay valid while the table is unchanged.
    other_clients_t ListOtherClients(client_uid_t id) const;

    std::vector<std::pair<client_uid_t, client_frame_t>> client_frames_;  // sorted by id, one per id
    std::unique_ptr<ns_network::room_handler> room_handler_ = std::make_unique<ns_network::room_handler>();
    SceneParticipants participants_;
    warp_to_participant_state_t warp_state_;

private:
    client_frame_t const* find_frame(client_uid_t id) const;
};

// The colour a participant is shown in, each channel in [0, 0.99], spread by its uid; uids 0, 1 and
// 2 are kept apart from black by a channel of their own.
math::Vec3<float> ParticipantColor(client_uid_t id);

std::back_insert_iterator<client_id_list_t> PushClientId(std::back_insert_iterator<client_id_list_t> out,
                                                         client_uid_t id);
// The ids of `first` not in `second`, both ascending; an id n times in the first and m times in the
// second comes max(n - m, 0) times.
client_id_list_t ClientIdSetDifference(std::span<client_uid_t const> first,
                                       std::span<client_uid_t const> second);

}  // namespace game
