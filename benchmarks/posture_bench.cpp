// The rider's pose, as the player step updates it every frame: UpdateCharacterPosture for a skier
// and for a snowboarder over a recorded run of varied states on the demo mountain (the baked
// firnhorn scene, build quality 3): 20 s down from the start at 60 Hz with long turns left and
// right, braking and jumps. The run is ridden once and recorded (motion, controls, time); each
// iteration poses the next recorded frame, so the weights ease as in the game.
//
//   scripts/build.sh bench && (cd build/bench/bin && ./posture_bench)
//
// Repeats 9 times; the median of the repetitions (microseconds per frame) is the figure to report.

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/player/player_simulation.h"
#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kFrames = 20 * 60;

struct recorded_frame_t {
    game::PlayerMotion motion;
    game::control_record_t controls;
    float time = 0.0f;
};

struct recorded_run_t {
    std::optional<game::EditorScene> scene;
    game::EventHistory history;
    game::PlayerState player;
    std::vector<recorded_frame_t> frames;
    int airborne = 0;  // frames off the ground, to show the run is varied

    game::PlayerTerrain Terrain() const {
        return {.heights = &scene->grids_.heights_, .materials = &scene->grids_.material_idx_,
                .world_min = scene->world_min_, .world_max = scene->world_max_};
    }

    explicit recorded_run_t(std::uint8_t sport) {
        game::ns_serialization::loaded_scene_t loaded = game::ns_serialization::LoadSceneFromAssets(
            game::ESceneBuildQuality::GQ3, "firnhorn", {.editor_scene_ = true, .scene_info_ = true});
        scene = std::move(*loaded.editor_scene_);
        game::RestartPosition const start = loaded.scene_info_->start_position_;
        game::ResetPlayer(player, sport, true, scene->grids_.heights_, start.dir_.x * 5.0f, start.dir_.y * 5.0f, 0,
                          0, start.pos_.x, start.pos_.y, Terrain().Height(start.pos_), start.dir_.x, start.dir_.y,
                          Terrain());
        game::player_step_block_t block;
        game::control_record_t controls;
        float time = 1.0f;
        for (int frame = 0; frame < kFrames; ++frame) {
            history.AdvanceFrame(time);
            game::FrameEvents const events(history.ThisFrame());
            float const phase = std::fmod(time, 6.0f);
            controls[game::EControl::SteerRight].value = phase > 4.0f && phase < 5.2f ? 0.7f : 0.0f;
            controls[game::EControl::SteerLeft].value = phase > 1.0f && phase < 2.2f ? 0.7f : 0.0f;
            controls[game::EControl::Brake].value = phase > 2.6f && phase < 3.2f ? 0.8f : 0.0f;
            controls[game::EControl::Jump].value = phase > 3.5f && phase < 3.7f ? 1.0f : 0.0f;
            game::PlayerStepContext ctx{.terrain = Terrain(), .history = history, .frame = events, .sink = history,
                                        .time = time, .entities = nullptr};
            game::StepPlayer(player, ctx, controls, false, block, kStep);
            frames.push_back({.motion = player.motion_, .controls = controls, .time = time});
            airborne += game::IsGrounded(player.motion_) ? 0 : 1;
            time += kStep;
        }
    }
};

void BM_PostureUpdate(benchmark::State& state) {
    recorded_run_t const run(static_cast<std::uint8_t>(state.range(0)));
    game::PlayerTerrain const terrain = run.Terrain();
    game::PostureState posture = run.player.posture_;
    std::size_t k = 0;
    for (auto _ : state) {
        recorded_frame_t const& f = run.frames[k];
        game::UpdateCharacterPosture(posture, f.motion, terrain, f.controls, run.history, 0, kStep, f.time);
        benchmark::DoNotOptimize(posture.segments_.data());
        k = (k + 1) % run.frames.size();
    }
    state.counters["airborne_frames"] = static_cast<double>(run.airborne);
}
// 1: skier, 3: snowboarder.
BENCHMARK(BM_PostureUpdate)->Arg(1)->Arg(3)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
