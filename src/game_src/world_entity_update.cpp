/*
 * Defines the per-entity update as an empty body that ignores its arguments.
 */
#include "game_src/world_entity_update.h"

namespace game {

void UpdateWorldEntity(std::uint32_t, SessionInfo const&, SessionMutator&) {}

}  // namespace game
