#pragma once
// The loading steps that bring in the start mountain: the scene list, the mountain read from the
// assets on a thread of its own, and its installation as the session's scene on the main thread.
//
//   game::AddStartSceneSteps(g, *g.asyncawait_loading_);   // from LoadData, in step order
//
// Until the whole loading sequence is built these are its scene steps. A mountain that fails to load
// fails its step with "success_scene" and the mountain's name, which the frame driver shows on the
// failure screen; nothing is installed then.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace util::aawait {
class asyncawait;
}

namespace game {

class GlobalsImpl;
struct SceneHeader;

// The position of the first header whose first name equals `start_location` exactly; empty when none
// does (the first mountain of the list is loaded then).
std::optional<std::size_t> StartSceneIndex(std::vector<SceneHeader> const& headers,
                                           std::string_view start_location);

// Appends, in this order: "Load SceneHeaders" (main thread: the scene list into the session, "sh" in
// the env info under each first name), "Loading scene" (own thread: reads the mountain named by the
// "start_location" preference, else the first, at build quality 3) and "Installing scene" (main
// thread: the session's SetScene, the ski marks, the current scene header) and "Flush GL" (main
// thread: the scene's occlusion textures and ground buffers uploaded). `g` outlives the queue's tasks.
void AddStartSceneSteps(GlobalsImpl& g, util::aawait::asyncawait& queue);

}  // namespace game
