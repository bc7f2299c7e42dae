// Placeholders for the builder stages written elsewhere, so that this library links meanwhile.

#include "game_src/scene/scene_info_build.h"

namespace game::ns_scene::build {

void BuildEventSpots(ItemTables const&, SceneInfo&) {}
void BuildStartPositions(ItemTables const&, SceneInfo&) {}
void BuildSkipasses(ItemTables const&, SceneInfo&, WaterTriangles const&) {}
void BuildStarGroups(ItemTables const&, SceneInfo&) {}
void BuildLiftsAndPowerLines(ItemTables const&, SceneInfo&) {}
void BuildInventorySpots(ItemTables const&, SceneInfo&) {}
void BuildChallenges(ItemTables const&, SceneInfo&) {}
void BuildTopdownCameraZones(ItemTables const&, SceneInfo&) {}
void BuildCableGrid(ItemTables const&, SceneInfo&) {}

}  // namespace game::ns_scene::build
