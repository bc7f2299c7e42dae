#pragma once
// The loading sequence's reading and decoding that needs neither GL nor the session (the fonts, the
// game textures, the item renderers' models, the start mountain), begun when the process starts: it
// runs on threads of its own while the main thread brings up the window and the renderer, and the
// loading steps take what it made instead of starting it themselves.
//
//   misc::live_file::load_at_startup();
//   game::StartLoadingAhead();
//   ...                                   // the loading sequence takes the work
//   game::DropLoadingAhead();             // on quit: waits for work nobody took

namespace game {

// Main thread, once the configuration is loaded.
void StartLoadingAhead();
// Waits for the work begun ahead that no loading step took, and drops it. Any time after.
void DropLoadingAhead();

}  // namespace game
