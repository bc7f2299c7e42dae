#pragma once
// The loading steps that bring in the start mountain: the scene list, the mountain read from the
// assets on a thread of its own and installed as the session's scene on the main thread, its ski-mark
// texture and its occlusion textures.
//
//   auto start = game::MakeStartScene();
//   queue.add("Load SceneHeaders", [&g, start](auto) { game::LoadSceneHeadersStep(g, *start); });
//   ...
//   queue.add_async("Loading scene", [start](auto adder) { game::LoadStartSceneStep(g, start, adder); });
//
// A mountain that fails to load fails its step with "success_scene" and the mountain's name, which
// the frame driver shows on the failure screen; nothing is installed then. The env info key
// "als_lsfsh" tells how far the last load got: 0 on entry, 1 once the mountain is chosen, 2 before
// its installation, 3 after it, 4 once it is the current scene, 5 once the new-scene event is posted.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace aawait {
class queue_adder;
}

namespace game {

enum class ESceneBuildQuality : std::int32_t;
class GlobalsImpl;
struct SceneHeader;
struct start_scene_t;

// The position of the first header whose first name equals `start_location` exactly; empty when none
// does (the first mountain of the list is loaded then).
std::optional<std::size_t> StartSceneIndex(std::vector<SceneHeader> const& headers,
                                           std::string_view start_location);

// Starts reading the start mountain ahead of the loading sequence (at process start): the mountain
// "Load SceneHeaders" will choose from the scene list and the stored "start_location". That step
// takes the read when it chooses the same mountain; otherwise the read is waited for and dropped.
// Any thread.
void ReadStartSceneAhead();
// Waits for a read begun ahead that no step took, and drops it (before the program ends).
void DropReadAhead();

// What the scene steps of one loading sequence hand on to each other.
std::shared_ptr<start_scene_t> MakeStartScene();

// "Load SceneHeaders", main thread (the loading screen shows the list while later steps run): the
// scene list into the session ("sh" in the env info under each first name, "als_num_headers"), and
// the start mountain chosen from the "start_location" preference ("als_idx": its index or -1).
// Asserts "Scene headers is empty" for an empty list.
void LoadSceneHeadersStep(GlobalsImpl& g, start_scene_t& start);

// "Loading scene", own thread: reads the chosen mountain at build quality 3, then adds the main-thread
// task "Installing scene" (the session's SetScene with the mountain's ski marks, the current scene
// header, the saved game's list of loaded mountains). `g` outlives the queue's tasks.
void LoadStartSceneStep(GlobalsImpl& g, std::shared_ptr<start_scene_t> start, aawait::queue_adder adder);

// "Load Scene" of a travel to another mountain, own thread: as "Loading scene", for `header` at
// `quality` (the read happens here, in the step).
void LoadSceneStep(GlobalsImpl& g, SceneHeader const& header, ESceneBuildQuality quality, aawait::queue_adder adder);

// "Uploading skimarks", main thread: the installed mountain's ski-mark grid to its texture, whole,
// within the GL's largest texture size. Throws when no size is taken.
void UploadSkimarksStep(GlobalsImpl& g);

// "Flush GL", main thread: the installed mountain's occlusion textures to GL and its ground meshes
// shared with the render side, so the first game frame has nothing left to upload. The frame driver's
// "Flush SceneData" step runs it too, for a scene whose data arrives after the loading.
void FlushSceneGLStep(GlobalsImpl& g);

}  // namespace game
