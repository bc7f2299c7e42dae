// The scene-info builder on every shipped mountain: SceneInfo(EditorScene const&) on the editor scene
// the game loads at build quality 3 (median of 9 builds, each timed alone, wall clock: the builder
// starts threads of its own). Reads the baked assets beside the program:
//
//   scripts/build.sh bench && (cd build/bench/bin && ./scene_info_build_bench)

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"
#include "kestel_src/assets.h"
#include "util_src/string_util.h"

namespace {

void BM_BuildSceneInfo(benchmark::State& state, std::string const& mountain) {
    game::ns_serialization::loaded_scene_t const loaded = game::ns_serialization::LoadSceneFromAssets(
        game::ESceneBuildQuality::GQ3, mountain, {.editor_scene_ = true});
    game::EditorScene const& scene = *loaded.editor_scene_;
    for (auto _ : state) {
        game::ns_scene::SceneInfo const info(scene);
        benchmark::DoNotOptimize(info.lifts_.data());
    }
    state.counters["items"] = static_cast<double>(scene.items_.size());
}

std::vector<std::string> shipped_mountains() {
    std::ifstream in(kestel::assets::asset_path("gen_generated_scenenames.txt"));
    std::ostringstream text;
    text << in.rdbuf();
    return util::split_lines(text.str());
}

}  // namespace

int main(int argc, char** argv) {
    for (std::string const& mountain : shipped_mountains()) {
        benchmark::RegisterBenchmark(("BM_BuildSceneInfo/" + mountain).c_str(), BM_BuildSceneInfo, mountain)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
