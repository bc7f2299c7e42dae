// The player step on the demo mountain: the baked firnhorn scene (build quality 3) with its items as
// entities of the index, a skier riding down from the mountain's start at 60 Hz with long turns left
// and right, placed back at the start every 40 s. Each iteration is one frame's step: the contacts
// within 15 m, twenty riding sub-steps on the surface under the feet, the posture and the events.
//
//   scripts/build.sh bench && (cd build/bench/bin && ./player_step_bench)
//
// Repeats 9 times; the median of the repetitions (microseconds per frame) is the figure to report.

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>

#include "game_src/events/event_history.h"
#include "game_src/player/player_simulation.h"
#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"
#include "math_src/bounds.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

struct ride_t {
    std::optional<game::EditorScene> scene;
    std::optional<game::ns_scene::SceneInfo> info;
    std::optional<game::EntityTree> tree;
    game::PlayerState player;
    game::EventHistory history;
    game::player_step_block_t block;
    game::control_record_t controls;
    float time = 1.0f;
    int frame = 0;

    ride_t() {
        game::ns_serialization::loaded_scene_t loaded = game::ns_serialization::LoadSceneFromAssets(
            game::ESceneBuildQuality::GQ3, "firnhorn", {.editor_scene_ = true, .scene_info_ = true});
        scene = std::move(*loaded.editor_scene_);
        info = std::move(*loaded.scene_info_);
        tree.emplace(scene->world_min_.x, scene->world_min_.y, scene->world_max_.x, scene->world_max_.y);
        for (game::GameItem const& item : scene->items_) {
            if (item.subtype_ == game::EGameItemSub::None)
                continue;
            math::Vec3<float> const p = item.pos_ + item.offset_;
            math::BoundingBox const box =
                math::box_from_min_max(p - math::Vec3<float>{0.3f, 0.3f, 0}, p + math::Vec3<float>{0.3f, 0.3f, 6});
            tree->MoveBody(tree->AddBody(item.subtype_, box), box, 2);
        }
        Place();
    }
    game::PlayerTerrain Terrain() const {
        return {.heights = &scene->grids_.heights_, .materials = &scene->grids_.material_idx_,
                .world_min = scene->world_min_, .world_max = scene->world_max_};
    }
    void Place() {
        game::RestartPosition const start = info->start_position_;
        game::ResetPlayer(player, 1, true, scene->grids_.heights_, start.dir_.x * 5.0f, start.dir_.y * 5.0f, 0, 0,
                          start.pos_.x, start.pos_.y, Terrain().Height(start.pos_), start.dir_.x, start.dir_.y);
    }
    void Step() {
        if (++frame % (40 * 60) == 0)
            Place();
        history.AdvanceFrame(time);
        game::FrameEvents const events(history.ThisFrame());
        float const phase = std::fmod(time, 6.0f);
        controls[game::EControl::SteerRight].value = phase > 4.0f && phase < 5.2f ? 0.7f : 0.0f;
        controls[game::EControl::SteerLeft].value = phase > 1.0f && phase < 2.2f ? 0.7f : 0.0f;
        game::PlayerStepContext ctx{.terrain = Terrain(), .history = history, .frame = events, .sink = history,
                                    .time = time, .entities = &*tree};
        game::StepPlayer(player, ctx, controls, false, block, kStep);
        time += kStep;
    }
};

void BM_PlayerStepOnFirnhorn(benchmark::State& state) {
    ride_t ride;
    for (int i = 0; i < 120; ++i)
        ride.Step();
    for (auto _ : state)
        ride.Step();
    state.counters["contacts"] = static_cast<double>(ride.block.contacts_.size());
}
BENCHMARK(BM_PlayerStepOnFirnhorn)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
