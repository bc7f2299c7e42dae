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

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/game_update.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/frame/render_frame.h"
#include "game_src/character/character_models.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/character_mesh.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "kestel_src/input_state.h"
#include "gfx_src/multi_obj_vbo.h"
#include "game_src/update_context.h"
#include "support/mountain_session.h"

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

// One stand-in for each item renderer, in dispatch order.
game::item_renderers_t ReadingRenderers() {
    game::item_renderers_t renderers;
    for (game::EGameItemBaseType base : game::kItemRendererOrder)
        renderers.push_back(std::make_unique<ReadingRenderer>(base));
    return renderers;
}

void BM_RenderDataJob(benchmark::State& state) {
    bench::MountainSession session(ReadingRenderers());
    auto frame = std::make_unique<game::FrameInfo>();
    frame->target_sizes_ = game::MakeRenderTargetSizes({1280, 720}, {1280, 720}, 3, {1024, 1024});
    std::size_t visible = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session.Update();
        state.ResumeTiming();
        game::CreateFrameRenderData(session.context(), *frame, session.time(), kStep, session.input());
    }
    for (auto const& list : frame->visible_items_)
        visible += list.size();
    state.counters["entities"] = static_cast<double>(session.entities());
    state.counters["visible"] = static_cast<double>(visible);
}
BENCHMARK(BM_RenderDataJob)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The local rider's share of the job: the posed parts of the skier and one instance per piece of the
// first outfit (matrices, colours, outline points), as the character renderer makes them each frame.
void BM_CharacterRenderData(benchmark::State& state) {
    bench::MountainSession session(ReadingRenderers());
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
        game::PlaceCharacterParts(parts, session.context().immortal_.Data().players_[0], 0.04f);
        game::BuildCharacterRenderParts(parts, table, session.context().immortal_.Data().camera_,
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
