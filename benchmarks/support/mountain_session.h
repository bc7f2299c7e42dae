#pragma once
// The demo mountain as a session of its own for the benchmarks that time the worker's jobs: the
// mountain loaded from the baked assets (build quality 3) and installed as the game installs a scene,
// its items entities of the index, the camera looking down the mid slope from 37 m behind a skier, and
// 600 updates run so that every queue of the history has its steady-state size.
//
//   bench::MountainSession session;
//   for (auto _ : state)
//       session.Update();

#include <cstddef>
#include <memory>

#include "game_src/game_update.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "kestel_src/input_state.h"

namespace game {
class GlobalsImpl;
struct UpdateContext;
}  // namespace game

namespace bench {

class MountainSession {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    // `renderers` become the session's item renderers before the mountain is installed.
    explicit MountainSession(game::item_renderers_t renderers = {});
    ~MountainSession();
    MountainSession(MountainSession const&) = delete;
    MountainSession& operator=(MountainSession const&) = delete;

    // One game update at the session's time, then the time moves on by kStep.
    void Update();

    game::UpdateContext& context() { return *context_; }
    game::update_scratch_t const& scratch() const { return scratch_; }
    kestel::input_state const& input() const { return input_; }
    float time() const { return time_; }
    // How many of the mountain's items became entities.
    std::size_t entities() const { return entities_; }

private:
    std::unique_ptr<game::GlobalsImpl> globals_;
    // The frame driver's worker never starts here: the session side is the benchmark's.
    game::UpdateContext* context_ = nullptr;
    game::update_scratch_t scratch_;
    kestel::input_state input_;
    float time_ = 1.0f;
    std::size_t entities_ = 0;
};

}  // namespace bench
