#pragma once
// Binds the game to the platform layer (the callbacks the env calls for every frame and for the
// application's lifecycle) and starts the loading sequence.

namespace kestel {
class env;
}

namespace game {

class GlobalsImpl;
class IGeneralHandler;
class WorkerIdle;
struct IGeneralHandler_LoadParams;

// Moves the game's ten callbacks into the env's slots (draw, lifecycle, quit and the installed but
// unused reset, save and pause). Called once by the application entry.
void SetupZUVKestelGame(kestel::env& env);

// What the game prepares before its first frame that needs neither the window nor GL: the process's
// globals (the preferences read, the frame driver's worker started, the entity index allocated), the
// generated random tables and a read of the random float file for the first loading step. The
// application entry runs it on a thread of its own while the main thread creates the window and its
// GL context, after SetupZUVKestelGame, and joins it before the first frame. Throws what building
// the globals throws.
void BuildAheadOfWindow();

// Main thread, GL context current: the loading sequence of `globals`. At once: the GL state, the
// render loop's shared GL resources, the first-session flag, the env info "max_tex_size" and
// "KESTEL_DEBUG", the scene-load request and the menu-opened event. Then it queues the loading steps,
// which the frame driver works off over the following frames: random floats, dictionary, language,
// fonts, shaders, cloud service, ads, textures, leaderboard list, scene list, object pool, item
// renderers, general handlers and their GL data, shared meshes, the start mountain with its ski marks
// and occlusion textures, the title page, the saved game, "LoadSceneFinished" and the load time
// (with "num_session_starts" counted up). Measured stages store whole milliseconds under the env info
// "ms_<stage>". Runs once per globals instance (the frame driver's first frame), with the worker idle.
void LoadData(GlobalsImpl& globals, WorkerIdle const& idle);
// The same for the process's globals, creating them first when they do not exist.
void LoadData();

// The globals' long-lived resources a handler or menu page loads its GL data into; valid while the
// worker stays idle.
IGeneralHandler_LoadParams HandlerLoadParams(GlobalsImpl& g, WorkerIdle const& idle);

// Main thread: the handler's GL data over the globals' resources, then its loaded flag; what the
// loading step of each general handler runs. Waits for the worker first.
void LoadGeneralHandlerGL(GlobalsImpl& g, IGeneralHandler& handler);

}  // namespace game
