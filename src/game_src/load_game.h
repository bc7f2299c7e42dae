#pragma once
// Binds the game to the platform layer: the callbacks the env calls for every frame and for the
// application's lifecycle.

namespace kestel {
class env;
}

namespace game {

// Moves the game's ten callbacks into the env's slots (draw, lifecycle, quit and the installed but
// unused reset, save and pause). Called once by the application entry.
void SetupZUVKestelGame(kestel::env& env);

}  // namespace game
