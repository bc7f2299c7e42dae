#pragma once
// One entity of sub-type Character_MultiplayerFrameProxy per shown remote rider in the scene's entity
// index, so that everything that asks the index (the player's collisions, snowballs, the telescope)
// meets the other players: each carries its rider's collision segment as a capsule, moving with the
// rider's velocity, and its 4 m box.
//
//   auto const gone = game::SyncRemotePlayerProxies(tree, room.frames_, now);
//   for (std::uint32_t id : gone) mutator.QueueEntityRemoval(id);
//
// Worker thread, as the last step of the multiplayer update.

#include <cstdint>
#include <span>

#include <boost/container/small_vector.hpp>

#include "game_src/multiplayer/remote_players.h"
#include "game_src/scene/entity_tree.h"

namespace game::ns_multi {

// The entity data of a remote rider's proxy: whose rider it is.
struct mplayer_frame_entity : entity_data_base_t {
    explicit mplayer_frame_entity(client_uid_t id) : uid(id) {}
    client_uid_t uid = 0;
};

}  // namespace game::ns_multi

namespace game {

using entity_id_list_t = boost::container::small_vector<std::uint32_t, 30>;

// The uid of a proxy entity; none for an entity of another sub-type or without the record.
std::optional<client_uid_t> ProxyUid(Entity const& entity);

// Brings the proxies in line with `frames` (sorted by uid): a proxy of a rider still shown takes its
// segment, speed and box; a rider shown for the first time (one snapshot or more) gets a new one
// (its time `now`); the ids of proxies whose rider is gone are returned, for removal.
entity_id_list_t SyncRemotePlayerProxies(EntityTree& tree, std::span<ParticipantFrame const> frames, float now);

// The ids of every proxy, for removal when the room is left.
entity_id_list_t AllRemotePlayerProxies(EntityTree const& tree);

}  // namespace game
