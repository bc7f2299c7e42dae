// Stages whose bodies live on another branch; empty here so the builder links.

#include "game_src/scene/scene_info_build.h"

namespace game::ns_scene::build {

// Leaves the scene info as it was, like the other void stages below, so a list such as jumps_
// keeps whatever the caller had in it.
void BuildJumps(ItemTables const&, SceneInfo&) {}
// Unlike the void stages it owes its caller a result, so it hands back a value-initialised
// WaterTriangles and reads neither argument.
WaterTriangles BuildWaterAreas(ItemTables const&, SceneInfo&) {
    return {};
}
void BuildGroundPaths(ItemTables const&, SceneInfo&) {}
void BuildTrees(ItemTables const&, SceneInfo&) {}
void BuildTutorialTriggers(ItemTables const&, SceneInfo&) {}
void BuildHalfpipes(ItemTables const&, SceneInfo&) {}
void BuildAvalanches(ItemTables const&, SceneInfo&) {}
void BuildLampPostsChimneysAndLights(ItemTables const&, SceneInfo&) {}
void BuildRollingTriggerZones(ItemTables const&, SceneInfo&) {}
void BuildCarLanes(ItemTables const&, SceneInfo&) {}
void BuildHousePositions(ItemTables const&, SceneInfo&) {}
void BuildInfoTexts(ItemTables const&, SceneInfo&) {}
void BuildShaperPaths(ItemTables const&, SceneInfo&) {}
void BuildCentreLinesAndOffPistePaths(ItemTables const&, SceneInfo&) {}

}  // namespace game::ns_scene::build
