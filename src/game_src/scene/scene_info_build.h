#pragma once
// The scene-info builder: SceneInfo(EditorScene const&) turns the placed items of an editor scene
// into the scene info, in stages. Every stage reads the item tables below (and what earlier stages
// built) and fills its own members; the stages run in the order they are declared here.
//
//   game::ns_scene::build::ItemTables const tables(editor_scene);
//   for (game::GameItem const* lamp : tables.of_subtype(game::EGameItemSub::Standing_LampPost0)) ...
//
// Conventions shared by the stages (placed position, mean scale, clustering, chaining, downhill
// orientation, lookups by position and by name) are the helpers of math_src/polyline.h and the
// functions declared here.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/scene_info.h"
#include "math_src/vec.h"

namespace game {
class EditorScene;
struct GameItem;
}  // namespace game

namespace game::ns_scene::build {

// The items of an editor scene by sub-type and by base type, each list in item order. Holds
// pointers into the scene: the scene must outlive the tables and must not change meanwhile.
class ItemTables {
public:
    explicit ItemTables(EditorScene const& scene);

    EditorScene const& scene() const { return scene_; }
    std::span<GameItem const* const> of_subtype(EGameItemSub subtype) const;
    std::span<GameItem const* const> of_base_type(EGameItemBaseType base) const;

private:
    EditorScene const& scene_;
    std::vector<std::vector<GameItem const*>> by_subtype_;    // kGameItemSubCount lists
    std::vector<std::vector<GameItem const*>> by_base_type_;  // kBaseTypeCount lists
};

// (sum of the scale's components) / 3: the radius of most item spheres.
float mean_scale(GameItem const& item);

// Triangles of the water areas, read by the ski-pass stage; not stored in the scene info.
using WaterTriangles = std::vector<std::array<math::Vec3<float>, 3>>;

// Whether p lies strictly inside the triangle in the ground plane (x, y); a point on an edge and
// every point of a triangle without area are outside.
bool StrictlyInsideTriangle2d(std::array<math::Vec3<float>, 3> const& triangle, math::Vec2<float> p);

// Enters one lift cable polyline into the cable grid: into the cell of each of 8 of its points (the
// first, those at n * k / 7 for k = 1..6, the last), unless that cell already holds an equal
// polyline; every entry counts in cable_grid_count_. An empty polyline enters nothing.
void AddCablePolylineToGrid(std::vector<math::Vec3<float>> const& polyline, SceneInfo& info);

// Station distance of a lift sub-type (metres): pole items of one lift lie within it of each other;
// 0 for a sub-type that is not a lift.
float LiftStationDistance(EGameItemSub subtype);

// The stages, in the order the builder runs them. The height range and the bounds, the event spots,
// the start positions and the snowfall threshold are filled by the builder itself.
void BuildJumps(ItemTables const& tables, SceneInfo& info);                                   // jumps_
void BuildEventSpots(ItemTables const& tables, SceneInfo& info);                              // event_spots_
void BuildStartPositions(ItemTables const& tables, SceneInfo& info);  // start_position_, retail_start_positions_
WaterTriangles BuildWaterAreas(ItemTables const& tables, SceneInfo& info);                    // water_polygons_
void BuildSkipasses(ItemTables const& tables, SceneInfo& info, WaterTriangles const& water);  // skipasses_
void BuildGroundPaths(ItemTables const& tables, SceneInfo& info);  // skimarks_*_paths_ .. footmarks_paths_
void BuildStarGroups(ItemTables const& tables, SceneInfo& info);                              // stargroups_
void BuildTrees(ItemTables const& tables, SceneInfo& info);                                   // trees_
void BuildTutorialTriggers(ItemTables const& tables, SceneInfo& info);                        // tutorial_triggers_
void BuildLiftsAndPowerLines(ItemTables const& tables, SceneInfo& info);                      // lifts_, powerlines_
void BuildHalfpipes(ItemTables const& tables, SceneInfo& info);                               // halfpipes_
void BuildAvalanches(ItemTables const& tables, SceneInfo& info);                              // avalanches_
void BuildLampPostsChimneysAndLights(ItemTables const& tables, SceneInfo& info);  // lamp_segments_, chimneys_, lights_
void BuildRollingTriggerZones(ItemTables const& tables, SceneInfo& info);         // rolling_trigger_zones_
void BuildCarLanes(ItemTables const& tables, SceneInfo& info);                    // car_lanes_
void BuildHousePositions(ItemTables const& tables, SceneInfo& info);              // house_positions_
void BuildInventorySpots(ItemTables const& tables, SceneInfo& info);              // inventory_spots_
void BuildChallenges(ItemTables const& tables, SceneInfo& info);                  // challenges_
void BuildInfoTexts(ItemTables const& tables, SceneInfo& info);                   // infotexts_
void BuildTopdownCameraZones(ItemTables const& tables, SceneInfo& info);          // topdown_camera_zones_
void BuildShaperPaths(ItemTables const& tables, SceneInfo& info);                 // shaper_paths_
void BuildCentreLinesAndOffPistePaths(ItemTables const& tables, SceneInfo& info);  // groomed_centerlines_, offpiste_paths_
void BuildCableGrid(ItemTables const& tables, SceneInfo& info);  // cable_grid_, cable_grid_count_, cable_grid_cell_

}  // namespace game::ns_scene::build
