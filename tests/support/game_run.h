#pragma once
// The game run by its frame driver inside a test: the platform it runs on, one frame, and frames
// until its loading has finished. Main thread, while a test::HeadlessGL context is current.
//
//   test::HeadlessGL gl_{64, 48};
//   test::ProcessGame game_;                 // after the context (and any ScopedPrefFolder)
//   ASSERT_TRUE(test::FinishLoadingInFrames(game_.g()));
//
// Linked into the game's test program only (it needs the game library).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "kestel_src/env.h"

namespace game {
class GlobalsImpl;
}

namespace test {

struct game_env_options_t {
    int width = 64;   // the env's framebuffer size, pixels
    int height = 48;
    // The platform clock's fixed step: 1/15 s, the game clock's largest, so time passes quickly.
    std::int64_t fixed_step_ns = 66'666'667;
    // Answers every present; when empty, every present succeeds.
    std::function<bool(kestel::env&)> present;
};

// GL's context flags cleared with the default framebuffer 0, the platform clock on a fixed step and
// an active env; the destructor destroys the env, tears the GL state down, clears the flags and
// restores the clock. Destroy the game's globals before it.
class GameEnv {
public:
    explicit GameEnv(game_env_options_t options = {});
    ~GameEnv();
    GameEnv(GameEnv const&) = delete;
    GameEnv& operator=(GameEnv const&) = delete;

    kestel::env& env() { return *env_; }

private:
    kestel::env* env_ = nullptr;
};

// The process's globals (game::Globals) over a GameEnv that carries the game's platform callbacks
// (load_game.h); shut down before the env goes.
class ProcessGame {
public:
    explicit ProcessGame(game_env_options_t options = {});
    ~ProcessGame();
    ProcessGame(ProcessGame const&) = delete;
    ProcessGame& operator=(ProcessGame const&) = delete;

    kestel::env& env() { return env_.env(); }
    game::GlobalsImpl& g();

private:
    GameEnv env_;
};

// One frame: the platform clock advanced by its step, then the frame driver's draw.
void RunFrame(game::GlobalsImpl& g, kestel::edraw_info info = kestel::edraw_info::normal);

// Frames until the loading queue is empty and a game frame has run that left it empty (the first
// game frame after the start mountain arrives queues the upload of its textures). How many frames
// that takes depends on the machine (a loading frame gives the queue 100 ms, a step that waits for a
// thread returns at once; under the sanitizers on a busy machine the sequence takes well over 20 s),
// so the bound is wall time.
::testing::AssertionResult FinishLoadingInFrames(game::GlobalsImpl& g,
                                                 std::chrono::seconds limit = std::chrono::seconds(120));

}  // namespace test
