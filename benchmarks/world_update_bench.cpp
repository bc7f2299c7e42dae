// The game update on the demo mountain with the world update running: the mountain is loaded from
// the baked assets with the scene loader (build quality 3) and installed as the game installs a
// scene, with the game's sixteen item renderers loaded as the loading sequence loads them, so their
// edit passes make every entity the game has there: the items' own (trees, slalom poles, standing
// objects, nets; the house, lift, train and water renderers are placeholders that place nothing), the
// non-player characters and their groups, the flocks of birds, the particle emitters (chimneys,
// trails), the sliders and rollers (balls), the avalanches and the snow slides.
// The camera looks down the mid slope from 37 m behind a skier, as the game's camera does. Each
// frame runs the whole update: events, session info and mutator, the view query widened by 20 m, the
// world entities near the view and the every-frame kinds, the handlers (none here), popups,
// renderers and sounds. The second benchmark keeps the menu open, so the difference is the world
// update's own cost.
//
//   scripts/build.sh bench && (cd build/bench/bin && ./world_update_bench)
//
// The renderers' loads need GL: the session makes a hidden window under SDL's offscreen video
// driver. Counters: the entities of the index and of each moving family in it, the entities near
// the view, and what the last update moved (all families, characters, birds).
//
// Each benchmark repeats 9 times; the median of the repetitions (microseconds per frame) is the
// figure to report.

#include <benchmark/benchmark.h>

#include <array>
#include <utility>

#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/update_context.h"
#include "game_src/world/world_entity_update.h"
#include "support/mountain_session.h"

namespace {

using game::EWorldFamily;

// The moving families counted in the index, by counter name.
constexpr std::array<std::pair<char const*, EWorldFamily>, 8> kFamilyCounters = {{
    {"npcs", EWorldFamily::NonPlayerCharacter},
    {"birds", EWorldFamily::Bird},
    {"emitters", EWorldFamily::ParticleProxy},
    {"sliders", EWorldFamily::Slider},
    {"rollers", EWorldFamily::Roller},
    {"avalanches", EWorldFamily::Avalanche},
    {"slides", EWorldFamily::SnowSlideTrigger},
    {"pebbles", EWorldFamily::SnowPebble},
}};

void SetWorldCounters(benchmark::State& state, bench::MountainSession& session) {
    state.counters["entities"] = static_cast<double>(session.entities());
    for (auto const& [name, family] : kFamilyCounters)
        state.counters[name] = static_cast<double>(session.entities_of(family));
    state.counters["near_view"] = static_cast<double>(session.scratch().updated.size());
    if (auto const& moved = session.context().game_data_.world_update_) {
        state.counters["moved"] = moved->entities;
        state.counters["moved_npcs"] = moved->characters;
        state.counters["moved_birds"] = moved->birds;
    }
}

void BM_GameUpdateWorldRunning(benchmark::State& state) {
    bench::MountainSession session;
    for (auto _ : state)
        session.Update();
    SetWorldCounters(state, session);
}
BENCHMARK(BM_GameUpdateWorldRunning)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_GameUpdateMenuOpen(benchmark::State& state) {
    bench::MountainSession session;
    session.context().immortal_.Data().event_history_.PushEmpty(game::EEvent::MenuOpened, session.time());
    session.Update();
    for (auto _ : state)
        session.Update();
}
BENCHMARK(BM_GameUpdateMenuOpen)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
