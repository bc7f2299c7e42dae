#pragma once
// Binds the game to the platform layer (the callbacks the env calls for every frame and for the
// application's lifecycle) and starts the loading sequence.

namespace kestel {
class env;
}

namespace game {

class GlobalsImpl;
class WorkerIdle;

// Moves the game's ten callbacks into the env's slots (draw, lifecycle, quit and the installed but
// unused reset, save and pause). Called once by the application entry.
void SetupZUVKestelGame(kestel::env& env);

// Main thread, GL context current: the loading sequence of `globals`. Pushes the scene-load request
// and the menu-opened event, then queues the loading steps, which the frame driver works off over
// the following frames. Runs once per globals instance (the frame driver's first frame), with the
// worker idle.
//
// So far the steps create the general handlers that exist, open the title page, announce
// "LoadSceneFinished" and store the load time; the loaders of fonts, shaders, textures and scenes
// join them with their subsystems.
void LoadData(GlobalsImpl& globals, WorkerIdle const& idle);
// The same for the process's globals, creating them first when they do not exist.
void LoadData();

}  // namespace game
