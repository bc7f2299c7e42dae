#include "game_src/world/world_families.h"

namespace game {

// Not moving yet: the entity stays as the item renderers placed it.
void UpdateSlalomPole(Entity&, SessionInfo const&, SessionMutator&) {}

}  // namespace game
