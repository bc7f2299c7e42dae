#pragma once
// The per-frame update of one world entity of the loaded scene (lift cabins, trains, trees, birds,
// non-player characters, ...). Worker thread, called by the update job for the entities near the
// view and for the sub-types that move wherever they are.
//
// No entity kind has its update yet: the call changes nothing.

#include <cstdint>

namespace game {

struct SessionInfo;
struct SessionMutator;

void UpdateWorldEntity(std::uint32_t entity_id, SessionInfo const& info, SessionMutator& mutator);

}  // namespace game
