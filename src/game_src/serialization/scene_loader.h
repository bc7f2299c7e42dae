#pragma once
// Loading a mountain: some or all of the editor scene, the scene data, the minimap, the scene info
// and the ski-mark image, from the assets or from a folder on disc.
//
//   game::ns_serialization::loaded_scene_t scene = game::ns_serialization::LoadSceneFromAssets(
//       game::ESceneBuildQuality::GQ3, "firnhorn", {.editor_scene_ = true, .scene_data_ = true});
//
// Each wanted part is read on a thread of its own while the caller blocks; the reads of one load are
// serialised by its stream provider's mutex, the decoding overlaps. Every failure throws, so the
// caller's objects change only when it installs a complete result. The load reports its progress
// to the sink it is given (load_progress.h; the game passes PlatformLoadProgress()).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/load_progress.h"
#include "game_src/serialization/scene_paths.h"
#include "game_src/serialization/stream_holder.h"
#include "math_src/marray.h"

namespace game::ns_serialization {

// The parts a load reads.
struct scene_parts_wanted_t {
    bool editor_scene_ = false;
    bool scene_data_ = false;  // only with the editor scene (assertion), whose world rectangle it takes
    bool minimap_ = false;
    bool scene_info_ = false;
    bool ski_marks_ = false;
};

// What a load read: every wanted part, the others empty.
struct loaded_scene_t {
    std::optional<EditorScene> editor_scene_;
    std::unique_ptr<SceneData> scene_data_;
    std::optional<MiniMap> minimap_;
    std::optional<ns_scene::SceneInfo> scene_info_;
    // One grey byte per cell over the editor scene's ski-mark rectangle, 255 for untouched snow: the
    // grid of the game's ski-mark handler.
    std::optional<math::marray<unsigned char>> ski_marks_;
};

// Where a scene's files come from: the path of a file name, whether a path exists, the provider that
// opens a path, and whether the occlusion textures come from the ".etc2" parts (else from the PNG
// parts).
struct scene_source_t {
    std::function<std::string(std::string const&)> path_fn;
    std::function<bool(std::string const&)> exists_fn;
    stream_provider_t provider;
    bool compressed_textures = true;
};

// The core shared by both entry points: `name` is normalised (its last ".scene" removed, blanks to
// '_', lower case) and must be a safe file name (no '/', '\\' or "..").
loaded_scene_t LoadScene(ESceneBuildQuality quality, std::string name, scene_parts_wanted_t const& wanted,
                         scene_source_t const& source, load_progress_t const& progress = {});

// From "Scenes/<first name>/" in the assets, with compressed occlusion textures.
loaded_scene_t LoadSceneFromAssets(ESceneBuildQuality quality, std::string const& firstname,
                                   scene_parts_wanted_t const& wanted, load_progress_t const& progress = {});

// From the folder of `path` (a dropped "<folder>/hirschalm.scene.json" loads "hirschalm" from
// "<folder>/"), with the occlusion PNGs instead of the compressed textures.
loaded_scene_t LoadSceneFromFileSystem(ESceneBuildQuality quality, std::string_view path,
                                       scene_parts_wanted_t const& wanted,
                                       load_progress_t const& progress = {});

// The stream providers of the two entry points, each with a mutex of its own. The asset provider
// reports the process's total time spent reading scene files ("ms_LoadScene_Disc").
stream_provider_t MakeAssetStreamProvider(load_progress_t progress = {});
stream_provider_t MakeFileSystemStreamProvider();

}  // namespace game::ns_serialization
