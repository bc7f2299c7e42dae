#pragma once
// The game run by its frame driver inside a test: the platform it runs on, one frame, and frames
// until its loading has finished. Main thread, while a test::HeadlessGL context is current.
//
//   test::HeadlessGL gl_{64, 48};
//   test::ProcessGame game_;                 // after the context (and any ScopedPrefFolder)
//   ASSERT_TRUE(test::FinishLoadingInFrames(game_.g()));
//
// Or all of it in one: test::GameFixture (below), with its history, frames and scripted handlers.
//
// Linked into the game's test program only (it needs the game library).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestel_src/env.h"
#include "support/scripted_handler.h"
#include "support/test_support.h"

namespace game {
class DieOrSki;
class EventHistory;
class FramePool;
class GlobalsImpl;
struct FrameInfo;
struct immortal_data_t;
struct pending_entity_t;
}  // namespace game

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
// that takes, and with them how far the game clock has gone, depends on the machine (a loading
// frame gives the queue 100 ms, a step that waits for a thread returns at once; under the sanitizers
// on a busy machine the sequence takes well over 20 s, and beside eight other whole-game tests on a
// loaded machine over 120 s), so the bound is wall time, generous: it only stops a loading that hangs.
::testing::AssertionResult FinishLoadingInFrames(game::GlobalsImpl& g,
                                                 std::chrono::seconds limit = std::chrono::seconds(400));

// One loading frame, the loading steps worked off directly until none is left, then one game frame.
// How many loading frames the start mountain takes depends on the machine, and every one of them
// advances the game clock; this takes one, so a run that must repeat itself frame by frame (or a
// picture that depends on the game time) starts the same way every time.
::testing::AssertionResult FinishLoadingSteps(game::GlobalsImpl& g,
                                              std::chrono::seconds limit = std::chrono::seconds(400));

struct game_fixture_options_t {
    // A fresh preference folder of this name (test::ScopedPrefFolder) holding `preferences`; none
    // when the name is empty.
    std::string prefs_name;
    std::string preferences;
    // Globals of the fixture's own over a plain GameEnv, instead of the process's (ProcessGame,
    // whose env carries the game's platform callbacks).
    bool own_globals = false;
    // The window (and the headless context, of the same size), the clock and the present.
    game_env_options_t env;
};

// The whole game in a test: a preference folder, a headless GL context, the env and the globals
// with the frame driver, in that order, and the session's history, frames, the end of loading and
// scripted handlers over them.
//
//   class Game : public ::testing::Test, public test::GameFixture {};
//   TEST_F(Game, ...) {
//       ASSERT_TRUE(FinishLoading());
//       AddHandler([](auto const& info, game::SessionMutator& m) { ... });
//       history().PushEmpty(game::EEvent::MenuClosed, now());
//       Frames(3);
//   }
class GameFixture {
public:
    explicit GameFixture(game_fixture_options_t options = {});
    ~GameFixture();
    GameFixture(GameFixture const&) = delete;
    GameFixture& operator=(GameFixture const&) = delete;

    game::GlobalsImpl& g();
    game::DieOrSki& driver();
    kestel::env& env();
    HeadlessGL& gl() { return gl_; }
    // These wait for the worker first: the session is the worker's while it runs.
    game::immortal_data_t& immortal();
    game::EventHistory& history();
    // The game clock's time.
    float now();

    void Frame(kestel::edraw_info info = kestel::edraw_info::normal) { RunFrame(g(), info); }
    void Frames(int n);
    // Loading finished in frames (FinishLoadingInFrames).
    ::testing::AssertionResult FinishLoading() { return FinishLoadingInFrames(g()); }
    // Loading finished with its steps worked off directly (FinishLoadingSteps).
    ::testing::AssertionResult FinishLoadingDirectly() { return FinishLoadingSteps(g()); }

    // A scripted handler (test::ScriptedHandler) at the end of the game's handler list. Waits for the
    // worker first: the list is session data.
    template <typename F>
    ScriptedHandler& AddHandler(F fn, std::string name = "scripted") {
        auto handler = std::make_unique<ScriptedHandler>(std::move(fn), std::move(name));
        ScriptedHandler& added = *handler;
        AppendHandler(std::move(handler));
        return added;
    }

    // Puts the entities into the mountain while the worker is idle, runs `frames` frames and waits for
    // the worker again: the newest ready frame then holds what the renderers made of them.
    void InsertEntitiesAndRun(std::vector<game::pending_entity_t> pending, int frames = 4);

    // The newest frame the worker has made ready, taken out of the frame pool to be looked at. Give it
    // back before running more frames; it goes back by itself if the test ends first.
    class ready_frame_t {
    public:
        ready_frame_t(game::FramePool& pool, std::unique_ptr<game::FrameInfo> frame);
        ~ready_frame_t();
        ready_frame_t(ready_frame_t const&) = delete;
        ready_frame_t& operator=(ready_frame_t const&) = delete;
        explicit operator bool() const { return frame_ != nullptr; }
        game::FrameInfo& operator*() const { return *frame_; }
        game::FrameInfo* operator->() const { return frame_.get(); }
        void GiveBack();

    private:
        game::FramePool& pool_;
        std::unique_ptr<game::FrameInfo> frame_;
    };
    ready_frame_t TakeNewestFrame();

    // With globals of its own: new globals in place of the old ones (made before the old ones go, as
    // an assignment does), or none.
    void RecreateGlobals();
    void DestroyGlobals();

private:
    void AppendHandler(std::unique_ptr<ScriptedHandler> handler);

    std::optional<ScopedPrefFolder> prefs_;
    HeadlessGL gl_;
    std::optional<GameEnv> env_;          // with globals of its own
    std::optional<ProcessGame> process_;  // with the process's globals
    std::unique_ptr<game::GlobalsImpl> own_;
};

}  // namespace test
