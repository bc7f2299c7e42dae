#pragma once
// One loader per generated part file of a scene. Each takes the build quality, the stream provider,
// the scene paths and a progress sink, and returns an engaged optional or throws; the scene loader
// runs each on a thread of its own and installs the results.
//
// Every loader reports to its progress sink (load_progress.h): "als_" + its label ("started", then
// "ended" or, when an exception passes, the count of exceptions in flight) and "ms_LoadScene_" + its
// timing label (milliseconds). A failure is a util::exception whose text names the file.

#include <map>
#include <optional>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/ground_block.h"
#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/load_progress.h"
#include "game_src/serialization/scene_paths.h"
#include "game_src/serialization/stream_holder.h"
#include "gl_src/compressed_texture.h"
#include "math_src/marray.h"

namespace game::ns_serialization {

// The two compressed occlusion textures, read together.
struct loaded_compressed_textures_t {
    gl::CompressedTexture soft_;
    gl::CompressedTexture hard_;
};

// The scene file, the compressed heights and the material image, read by three concurrent tasks and
// assembled into an editor scene.
std::optional<EditorScene> load_editor_scene_func(ESceneBuildQuality quality,
                                                  stream_provider_t const& provider, ScenePaths const& paths,
                                                  load_progress_t const& progress);
// The ski-mark JPEG as a grey grid (255 untouched snow). An image that does not decode (which would
// be a grid without cells) or one larger than an image part may be fails naming the file.
std::optional<math::marray<unsigned char>> load_skimarks_func(ESceneBuildQuality quality,
                                                              stream_provider_t const& provider,
                                                              ScenePaths const& paths,
                                                              load_progress_t const& progress);
std::optional<MiniMap> load_minimap_func(ESceneBuildQuality quality, stream_provider_t const& provider,
                                         ScenePaths const& paths, load_progress_t const& progress);
std::optional<ns_scene::SceneInfo> load_sceneinfo_func(ESceneBuildQuality quality,
                                                       stream_provider_t const& provider,
                                                       ScenePaths const& paths,
                                                       load_progress_t const& progress);
std::optional<math::marray<unsigned char>> load_envocc_func(ESceneBuildQuality quality,
                                                            stream_provider_t const& provider,
                                                            ScenePaths const& paths,
                                                            load_progress_t const& progress);
std::optional<std::map<EGroundMaterial, ns_ground::BlockHandler>> load_blockhandlers_func(
    ESceneBuildQuality quality, stream_provider_t const& provider, ScenePaths const& paths,
    load_progress_t const& progress);
// One bit per pixel, set where the grey value is not 0.
std::optional<math::marray_bool> load_avoiddata_func(ESceneBuildQuality quality,
                                                     stream_provider_t const& provider,
                                                     ScenePaths const& paths,
                                                     load_progress_t const& progress);
// Both ".etc2" containers; a missing or empty one fails naming the scene.
std::optional<loaded_compressed_textures_t> load_compressed_textures_func(ESceneBuildQuality quality,
                                                                          stream_provider_t const& provider,
                                                                          ScenePaths const& paths,
                                                                          load_progress_t const& progress);

// The avoid grid of a decoded grey image: bit i set exactly when byte i is not 0.
math::marray_bool AvoidBitsFromGrey(math::marray<unsigned char> const& grey);

}  // namespace game::ns_serialization
