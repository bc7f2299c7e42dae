// The frame render-data job on the demo mountain, as the worker runs it every frame: the mountain is
// loaded from the baked assets (build quality 3) and installed as the game installs a scene, its items
// become entities of the index, the camera looks down the mid slope from 37 m behind a skier, and the
// game update runs before each job as in the game. The sixteen item renderers are stand-ins that
// read their visible entities and write nothing, so the figure is the job's own cost: resets, fades,
// the occlusion camera, ski-mark regions, visibility with the terrain test, the producers' loop, the
// layers and the light batches.
//
//   scripts/build.sh bench && (cd build/bench/bin && ./render_data_bench)
//
// BM_CharacterRenderData times the character renderer's per-frame work for the local skier alone.
//
// Each benchmark repeats 9 times; the median of the repetitions (microseconds per frame, the job
// alone) is the figure to report.

#include <benchmark/benchmark.h>

#include <boost/any.hpp>

#include <cmath>
#include <memory>

#include "game_src/camera/camera_update.h"
#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/game_update.h"
#include "game_src/globals.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/frame/render_frame.h"
#include "game_src/character/character_models.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/character_mesh.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/serialization/scene_loader.h"
#include "kestel_src/input_state.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/bounds.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Reads the boxes of its visible entities, as every renderer does first.
class ReadingRenderer final : public game::IGameItemRenderer {
public:
    explicit ReadingRenderer(game::EGameItemBaseType base) : IGameItemRenderer(base) { SetLoaded(); }
    boost::any doConstructRenderData() const override { return 0.0f; }
    void doCreateRenderData(game::GameItemRendererParams_CreateRenderData& p) override {
        float sum = 0.0f;
        for (std::uint32_t id : p.visible)
            sum += p.entities[id].box_.centre.z;
        boost::any_cast<float&>(p.renderdata) = sum;
    }
    void doEdited(game::GameItemRendererParams_Edited&) override {}
};

struct mountain_session_t {
    std::unique_ptr<game::GlobalsImpl> globals = std::make_unique<game::GlobalsImpl>();
    // The frame driver's worker never starts here: the session side is the benchmark's.
    game::UpdateContext& context = globals->die_or_ski_->Context(globals->die_or_ski_->WaitForWorker());
    game::update_scratch_t scratch;
    kestel::input_state input;
    float time = 1.0f;
    std::size_t entities = 0;

    mountain_session_t() {
        for (game::EGameItemBaseType base : game::kItemRendererOrder)
            context.immortal_.Data().item_renderers_.push_back(std::make_unique<ReadingRenderer>(base));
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

void BM_RenderDataJob(benchmark::State& state) {
    mountain_session_t session;
    auto frame = std::make_unique<game::FrameInfo>();
    frame->target_sizes_ = game::MakeRenderTargetSizes({1280, 720}, {1280, 720}, 3, {1024, 1024});
    std::size_t visible = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session.Update();
        state.ResumeTiming();
        game::CreateFrameRenderData(session.context, *frame, session.time, kStep, session.input);
    }
    for (auto const& list : frame->visible_items_)
        visible += list.size();
    state.counters["entities"] = static_cast<double>(session.entities);
    state.counters["visible"] = static_cast<double>(visible);
}
BENCHMARK(BM_RenderDataJob)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The local rider's share of the job: the posed parts of the skier and one instance per piece of the
// first outfit (matrices, colours, outline points), as the character renderer makes them each frame.
void BM_CharacterRenderData(benchmark::State& state) {
    mountain_session_t session;
    gfx::MultiObjVBO vnf;
    game::CharacterRenderer renderer;
    renderer.LoadModels(vnf);
    game::CharacterPieceTable const& table = renderer.store().piece_tables.begin()->second;
    game::ns_framedata::CharacterRenderData data;
    game::CharacterParts parts;
    for (auto _ : state) {
        state.PauseTiming();
        session.Update();
        state.ResumeTiming();
        data.main_instances.clear();
        data.outline_points.clear();
        data.outline_colours.clear();
        game::PlaceCharacterParts(parts, session.context.immortal_.Data().players_[0], 0.04f);
        game::BuildCharacterRenderParts(parts, table, session.context.immortal_.Data().camera_,
                                        {.instances = &data.main_instances,
                                         .line_points = &data.outline_points,
                                         .line_colours = &data.outline_colours,
                                         .whitening = 0.02f});
        benchmark::DoNotOptimize(data.main_instances.data());
    }
    state.counters["instances"] = static_cast<double>(data.main_instances.size());
}
BENCHMARK(BM_CharacterRenderData)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
