#pragma once
// The general handler "env_handler": which light and which season the mountain shows. It reads every
// light and season definition once while loading (env_definitions.h), then every update:
//   1. mountains: builds once per mountain (the loaded one, and the one the map page shows) its
//      light cycle, the cycle's fast and night lights and its season candidates;
//   2. timer: the day-cycle timer advances by the step; a new scene sets it back to 0;
//   3. light: the session's light becomes the blend of the cycle's two lights at the timer
//      (DayCyclePhase); on the map page it eases instead towards the shown mountain's first light;
//   4. cycle speed: fast lights pass 81 times and night lights 11 times as fast; a challenge or a
//      local-network room holds the plain lights (DayCycleTimerAfterSpeed);
//   5. season: a new session draws one of its mountain's seasons (never the last one drawn while
//      there is a choice), raises SeasonApplied and hands the season to the render side;
//   6. trees: when the applied season changed, every tree of the mountain takes its colours
//      (tree_season_colours.h).
// It draws nothing; the light reaches the frames through the session state, and the programs
// through SetLightUniforms (gfx_src/lit_material.h).
//
// Loading refuses definitions without a base light or a base season, so the tables are never empty
// in the game. Should they be (a handler that never loaded), a mountain without a light keeps the
// session's light as it is and one without a season draws none: nothing divides by a count of 0.
//
// impl_load_gl: main thread, while loading. impl_update: worker thread.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "game_src/environment/env_definitions.h"
#include "game_src/general_handlers/general_handler.h"
#include "gfx_src/render_context.h"

namespace game {

// The light between a (t = 0) and b (t = 1), every field blended linearly; t is clamped to [0, 1].
gfx::LightEnv LerpLightEnv(gfx::LightEnv const& a, gfx::LightEnv const& b, float t);

// Where a cycle of `count` lights stands at `timer` seconds: with t = timer / 240, light i0 = floor(t)
// blends into light i1 = ceil(t) (both modulo count) by f in [0, 1]. Each light holds for 232 s and
// blends into the next over 8 s: f is 0 up to 116 s into a 240 s period, 1 from 124 s, smoothed
// between. A count of 0 gives light 0 and f 0; there is nothing to show.
struct day_cycle_phase_t {
    std::size_t i0 = 0;
    std::size_t i1 = 0;
    float f = 0.0f;
};
day_cycle_phase_t DayCyclePhase(float timer, std::size_t count);

// The timer after the speed rule of one update of `step` seconds. `timer` has gained the step
// already; `old_timer` is its value before. A fast phase gains 80 x step more, else a night phase
// 10 x step more. While `held` (a challenge runs or a room is open) a fast or night phase gains a
// further 10 x step, and any other phase stands still at `old_timer`.
float DayCycleTimerAfterSpeed(float timer, float old_timer, float step, bool fast, bool night, bool held);

// An index into `count` candidates from the shared random counter: ((c x 32767) ^ (c x 1073610755)
// ^ c) mod count for the next c, drawn again while it equals `last`, at most 50 draws. Advances
// `counter` once per draw. A count of 0 gives 0 and draws nothing.
std::size_t DrawSeasonIndex(std::uint64_t& counter, std::size_t count, std::size_t last);

// The render data of the handler: nothing.
struct dummy_env_handler_renderdata_t {};

class EnvHandler final : public GeneralHandler<dummy_env_handler_renderdata_t> {
public:
    EnvHandler();
    ~EnvHandler() override;

    // Reads the definitions of the assets.
    void impl_load_gl(IGeneralHandler_LoadParams&) override;
    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                     inputhandled_t&) override;
    // Takes these definitions in place of the ones read so far (impl_load_gl reads the assets').
    // Forgets every mountain built from the old ones.
    void SetDefinitions(env_tables_t tables);
    // Seconds; 0 at every new scene.
    float DayCycleTimer() const;

private:
    struct ImplEnvHandler;
    std::unique_ptr<ImplEnvHandler> impl_;
};

}  // namespace game
