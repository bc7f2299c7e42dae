#pragma once
// The demo mountain as a session of its own for the benchmarks that time the worker's jobs: the
// mountain loaded from the baked assets (build quality 3) and installed as the game installs a scene,
// the camera looking down the mid slope from 37 m behind a skier, and 600 updates run so that every
// queue of the history has its steady-state size.
//
//   bench::MountainSession session;
//   for (auto _ : state)
//       session.Update();
//
// By default the session has the game's sixteen item renderers, loaded as the loading sequence loads
// them, so the scene's installation runs their edit passes and every family of the world is there:
// the items' entities, the non-player characters, birds, particle emitters, sliders, rollers,
// avalanches and snow slides. Their loads upload a little to GL, so the first such session makes a
// hidden window with an OpenGL ES 3.0 context on the calling thread, kept to the end of the process
// (SDL_VIDEODRIVER is set to "offscreen" when the environment does not name a driver).

#include <cstddef>
#include <memory>

#include "game_src/game_update.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "game_src/world/world_entity_update.h"
#include "kestel_src/input_state.h"

namespace game {
class GlobalsImpl;
struct UpdateContext;
}  // namespace game

namespace bench {

class MountainSession {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    // The game's item renderers make the mountain's entities.
    MountainSession();
    // `stand_ins` become the session's item renderers; they are expected to place nothing, so each
    // of the mountain's items becomes an entity of the index with a capsule instead.
    explicit MountainSession(game::item_renderers_t stand_ins);
    ~MountainSession();
    MountainSession(MountainSession const&) = delete;
    MountainSession& operator=(MountainSession const&) = delete;

    // One game update at the session's time, then the time moves on by kStep.
    void Update();

    game::UpdateContext& context() { return *context_; }
    game::update_scratch_t const& scratch() const { return scratch_; }
    kestel::input_state const& input() const { return input_; }
    float time() const { return time_; }
    // The entities in the session's entity index.
    std::size_t entities() const;
    // The entities in the index whose family step is `family` (a flock of birds is one entity).
    std::size_t entities_of(game::EWorldFamily family) const;

private:
    MountainSession(game::item_renderers_t renderers, bool game_renderers);

    std::unique_ptr<game::GlobalsImpl> globals_;
    // The frame driver's worker never starts here: the session side is the benchmark's.
    game::UpdateContext* context_ = nullptr;
    game::update_scratch_t scratch_;
    kestel::input_state input_;
    float time_ = 1.0f;
};

}  // namespace bench
