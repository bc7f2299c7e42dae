#pragma once
// The game state that survives scene changes: the event history, the loaded scene with its item
// renderers, the current camera, the players, the control record, the scene list and the scene
// generation. The session state inside it is re-created for every new scene.
//
//   immortal.ResetSessionState();          // a fresh session for the scene just installed
//   immortal.Data().event_history_.PushEmpty(EEvent::MenuOpened, now);
//
// Session state only: the GL objects of the scene live on the render side (RenderThreadData).
// One owner: a member of the globals, holding its record through one 64-byte aligned pointer.
// Used by the worker (update and render-data jobs, through their UpdateContext) and by the main
// thread (frame driver, loading steps) only with the WorkerIdle of a wait for the worker; nothing
// here locks.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "game_src/input/control_record.h"
#include "game_src/events/event_history.h"
#include "game_src/session/head_flags.h"
#include "game_src/player/player_state.h"
#include "game_src/input/player_input.h"
#include "game_src/frame/render_switches.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "game_src/environment/season_env.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/skimarks_handler.h"
#include "math_src/camera.h"

namespace game {

class EditorScene;
class EntityTree;
class SceneData;
struct SceneHeader;
namespace ns_scene {
struct SceneInfo;
}

struct immortal_data_t {
    RenderSwitches render_switches_;  // what the frames draw; every feature on by default
    head_flags_t head_flags_;
    math::Camera camera_;         // replaced by every game update
    math::Camera second_camera_;  // a copy of the default camera
    std::atomic<std::uint8_t> flag_{0};
    std::array<PlayerState, 2> players_;
    // Draws of the shared random sequences (random_sequences.h) that need no fixed index.
    std::uint64_t random_cursor_ = 0;
    control_record_t control_;
    player_input_t player_input_;  // the input state the controls are read through, per scheme
    std::optional<SessionState> sessionstate_;  // empty until the first scene arrives
    std::uint64_t mutator_value_ = 0;           // handed to the session mutator by reference
    EventHistory event_history_;
    // Taken from the global object counter whenever a scene is installed or detected; every finished
    // frame carries the generation it was built for.
    std::uint32_t scene_generation_ = 0;
    ns_skimarkshandler::SkimarksHandler skimarks_handler_;
    // The entity index; the first one covers (-16000, -16000)..(16000, 16000), installing a scene
    // replaces it by one sized to the scene.
    std::unique_ptr<EntityTree> entity_tree_;
    std::unique_ptr<SceneData> scene_data_;              // empty until a scene is installed
    item_renderers_t item_renderers_;                    // reserved for 32
    SeasonEnv season_env_;
    env_fog_params_t env_fog_params_;
    std::unique_ptr<EditorScene> editor_scene_;
    std::unique_ptr<ns_scene::SceneInfo> scene_info_;
    std::optional<std::vector<SceneHeader>> scene_headers_;  // empty until the headers are loaded
    std::unique_ptr<SceneHeader> current_scene_;             // empty: no scene chosen yet
    // The current scene's position in the scene list: the first header whose first name or display
    // name is the current scene's first name; empty when none is.
    std::optional<std::size_t> current_scene_index_;
    std::optional<std::uint64_t> minimap_scene_default_;  // the default of the minimap scene value

    immortal_data_t();
    ~immortal_data_t();
};

class MiscImmortalData {
public:
    MiscImmortalData();
    ~MiscImmortalData();
    MiscImmortalData(MiscImmortalData const&) = delete;
    MiscImmortalData& operator=(MiscImmortalData const&) = delete;

    immortal_data_t& Data() { return *impl_; }
    immortal_data_t const& Data() const { return *impl_; }

    // Destroys any session state and creates a new one with its defaults.
    void ResetSessionState();
    // The session state, created first when none exists yet.
    SessionState& EnsureSessionState();

    // Records the scene named `firstname` as the current one: its header and its position in the
    // scene list (the first header whose first name or display name is `firstname`; none when no
    // header is).
    void SetCurrentScene(std::string_view firstname);

    // Empties the installed scene, so that two scenes never occupy memory at once: no editor scene,
    // scene info or scene data, a fresh ski-mark grid with a full upload pending, and an empty entity
    // index that keeps its storage.
    void ClearScene();

    // Installs a loaded scene: resets the session state, swaps the editor scene in (the caller's
    // pointer receives the old one), replaces the entity index by an empty one over the scene's
    // world rectangle doubled about its centre, requires and takes over the scene data and scene
    // info, runs the item renderers' new-scene pass (which makes the scene's entities, the
    // non-player characters included), gives the scene a new generation and pushes the new-scene
    // event (NewScene) at `time`. A missing scene data or scene info fails its assertion after the
    // steps before it have run. The ski marks become the scene's (its loaded ski-mark image,
    // `SkimarksHandler(image)`), with a full upload pending; without them the grid is a fresh one of
    // untouched snow.
    void SetScene(std::unique_ptr<EditorScene>& editor_scene, std::unique_ptr<SceneData> iscene_data,
                  std::unique_ptr<ns_scene::SceneInfo> isceneinfo, float time,
                  ns_skimarkshandler::SkimarksHandler skimarks = {});

private:
    struct aligned_delete {
        void operator()(immortal_data_t* p) const;
    };
    std::unique_ptr<immortal_data_t, aligned_delete> impl_;
};

// The camera every session starts with: 90 degrees of view over 1000 x 1000, planes at 1 and 1000,
// at the origin looking along +y with z up.
math::Camera MakeDefaultCamera();

}  // namespace game
