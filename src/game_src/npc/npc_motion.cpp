#include "game_src/npc/npc_motion.h"

namespace game {

void MoveNPC(Entity&, ns_entitydata::NPCData&, NPCProfile const&, SessionInfo const&, SessionMutator&, unsigned) {}

}  // namespace game
