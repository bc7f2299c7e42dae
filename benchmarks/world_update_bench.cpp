// The game update on the demo mountain with the world update running: the mountain is loaded from
// the baked assets with the scene loader (build quality 3) and installed as the game installs a
// scene; its items become entities of the index with a capsule each (the item renderers that will
// create them are not there yet); the camera looks down the mid slope from 37 m behind a skier, as
// the game's camera does. Each frame runs the whole update: events, session info and mutator, the
// view query widened by 20 m, the world entities near the view and the every-frame kinds, the
// handlers (none here), popups, renderers and sounds. The second benchmark keeps the menu open, so
// the difference is the world update's own cost.
//
//   scripts/build.sh bench && (cd build/bench/bin && ./world_update_bench)
//
// Each benchmark repeats 9 times; the median of the repetitions (microseconds per frame) is the
// figure to report.

#include <benchmark/benchmark.h>

#include "game_src/events/event_history.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/update_context.h"
#include "support/mountain_session.h"

namespace {

void BM_GameUpdateWorldRunning(benchmark::State& state) {
    bench::MountainSession session;
    for (auto _ : state)
        session.Update();
    state.counters["entities"] = static_cast<double>(session.entities());
    state.counters["near_view"] = static_cast<double>(session.scratch().updated.size());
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
