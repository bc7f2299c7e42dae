#pragma once
// Loading a mountain: some or all of the editor scene, the scene data, the minimap, the scene info
// and the ski marks, from the assets or from a folder on disc.
//
//   game::EditorScene scene;
//   auto data = std::make_unique<game::SceneData>();
//   game::ns_scene::SceneInfo info;
//   game::ns_serialization::LoadSceneFromAssets(game::ESceneBuildQuality::GQ3, "firnhorn", &scene,
//                                               nullptr, data.get(), nullptr, &info, nullptr);
//
// Pass a pointer for each object wanted and nullptr for the others. Each requested part is read on
// a thread of its own while the caller blocks; the reads of one load are serialised by its stream
// provider's mutex, the decoding overlaps. Results reach the caller's objects only after every part
// loaded and passed its check, so a failed load leaves the minimap, scene info, ski marks and scene
// data as they were (apart from the reset of step "als_ls" 2: a given editor scene becomes a default
// one, a given scene data loses its ground blocks and occlusion images). Every failure throws.

#include <functional>
#include <string>
#include <string_view>

#include "game_src/serialization/scene_paths.h"
#include "game_src/serialization/stream_holder.h"

namespace game {
class EditorScene;
class GameScene;
class SceneData;
struct MiniMap;
namespace ns_scene {
struct SceneInfo;
}
namespace ns_skimarkshandler {
struct SkimarksHandler;
}
}  // namespace game

namespace game::ns_serialization {

// The core shared by both entry points: `name` is normalised (its last ".scene" removed, blanks to
// '_', lower case) and must be a safe file name (no '/', '\\' or ".."). The occlusion textures come
// from the ".etc2" parts when `load_compressed` is set, else from the PNG parts. Returns true.
bool LoadScene(ESceneBuildQuality quality, std::string name, EditorScene* editor_scene, SceneData* scene_data,
               MiniMap* minimap, ns_scene::SceneInfo* scene_info,
               ns_skimarkshandler::SkimarksHandler* skimarks,
               std::function<std::string(std::string const&)> const& path_fn,
               std::function<bool(std::string const&)> const& exists_fn, stream_provider_t const& provider,
               bool load_compressed);

// From "Scenes/<first name>/" in the assets, with compressed occlusion textures. The game scene is
// accepted and not used.
bool LoadSceneFromAssets(ESceneBuildQuality quality, std::string const& firstname, EditorScene* editor_scene,
                         GameScene* game_scene, SceneData* scene_data, MiniMap* minimap,
                         ns_scene::SceneInfo* scene_info, ns_skimarkshandler::SkimarksHandler* skimarks);

// From the folder of `path` (a dropped "<folder>/hirschalm.scene.json" loads "hirschalm" from
// "<folder>/"), with the occlusion PNGs instead of the compressed textures.
bool LoadSceneFromFileSystem(ESceneBuildQuality quality, std::string_view path, EditorScene* editor_scene,
                             GameScene* game_scene, SceneData* scene_data, MiniMap* minimap,
                             ns_scene::SceneInfo* scene_info, ns_skimarkshandler::SkimarksHandler* skimarks);

// The stream providers of the two entry points, each with a mutex of its own.
stream_provider_t MakeAssetStreamProvider();
stream_provider_t MakeFileSystemStreamProvider();

}  // namespace game::ns_serialization
