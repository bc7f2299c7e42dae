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

#include <cmath>
#include <memory>

#include "game_src/camera/camera_update.h"
#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/game_update.h"
#include "game_src/globals.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/serialization/scene_loader.h"
#include "kestel_src/input_state.h"
#include "math_src/bounds.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

struct mountain_session_t {
    std::unique_ptr<game::GlobalsImpl> globals = std::make_unique<game::GlobalsImpl>();
    // The frame driver's worker never starts here: the session side is the benchmark's.
    game::UpdateContext& context = globals->die_or_ski_->Context(globals->die_or_ski_->WaitForWorker());
    game::update_scratch_t scratch;
    kestel::input_state input;
    float time = 1.0f;
    std::size_t entities = 0;

    mountain_session_t() {
        game::ns_serialization::loaded_scene_t loaded = game::ns_serialization::LoadSceneFromAssets(
            game::ESceneBuildQuality::GQ3, "firnhorn",
            {.editor_scene_ = true, .scene_data_ = true, .scene_info_ = true});
        auto editor = std::make_unique<game::EditorScene>(std::move(*loaded.editor_scene_));
        context.immortal_.SetScene(editor, std::move(loaded.scene_data_),
                                   std::make_unique<game::ns_scene::SceneInfo>(std::move(*loaded.scene_info_)),
                                   time);
        game::immortal_data_t& d = context.immortal_.Data();
        game::EditorScene const& e = *d.editor_scene_;
        game::EntityTree& tree = *d.entity_tree_;
        for (game::GameItem const& item : e.items_) {
            if (item.subtype_ == game::EGameItemSub::None)
                continue;
            math::Vec3<float> const p = item.pos_ + item.offset_;
            math::BoundingBox const box =
                math::box_from_min_max(p - math::Vec3<float>{1, 1, 0}, p + math::Vec3<float>{1, 1, 6});
            tree.MoveBody(tree.AddBody(item.subtype_, box), box, 2);
            ++entities;
        }
        // A skier in the middle of the mountain, the camera 37 m behind and above, looking downhill
        // past the skier (the summit is at the north, high y).
        math::Vec2<float> const middle = (e.world_min_ + e.world_max_) * 0.5f;
        auto ground = [&](math::Vec2<float> at) {
            return math::Vec3<float>{
                at.x, at.y, game::ns_scene::SampleGridBilinear(e.grids_.heights_, e.world_min_, e.world_max_, at)};
        };
        math::Vec3<float> const skier = ground(middle);
        math::Vec3<float> const eye = skier + math::Vec3<float>{0, 33.5f, 15.6f};
        d.camera_ = game::MakePerspectiveCamera(60.0f, 1280, 720, 1.0f, 1500.0f, eye, skier, {0, 0, 1});
        // Fill every queue of the history to its steady-state size first.
        for (int i = 0; i < 600; ++i)
            Update();
    }
    void Update() {
        game::RunGameUpdate(context, scratch, time, kStep, input);
        time += kStep;
    }
};

void BM_GameUpdateWorldRunning(benchmark::State& state) {
    mountain_session_t session;
    for (auto _ : state)
        session.Update();
    state.counters["entities"] = static_cast<double>(session.entities);
    state.counters["near_view"] = static_cast<double>(session.scratch.updated.size());
}
BENCHMARK(BM_GameUpdateWorldRunning)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_GameUpdateMenuOpen(benchmark::State& state) {
    mountain_session_t session;
    session.context.immortal_.Data().event_history_.PushEmpty(game::EEvent::MenuOpened, session.time);
    session.Update();
    for (auto _ : state)
        session.Update();
}
BENCHMARK(BM_GameUpdateMenuOpen)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
