// The demo mountains: loading each from the assets as the game does at build quality 3 (editor
// scene, scene data, minimap, scene info and ski marks; median of several loads), and on the first
// one batches of the queries the game update asks every frame: terrain heights and normals, and the
// entity index's sphere and frustum queries over the mountain's items. Reads the baked assets beside
// the program:
//
//   scripts/build.sh bench && (cd build/bench/bin && ./scene_bench)

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/serialization/scene_loader.h"
#include "math_src/bounds.h"
#include "math_src/frustum.h"

namespace {

// The parts the game loads for a scene it enters.
game::ns_serialization::loaded_scene_t load_demo_mountain(std::string const& name = "firnhorn") {
    // Callers dereference these parts with no check: mountain() takes editor_scene_ and
    // scene_info_, and the load benchmark reads editor_scene_ and scene_data_. Dropping one of
    // those flags here would leave them reading a part that was not asked for.
    return game::ns_serialization::LoadSceneFromAssets(game::ESceneBuildQuality::GQ3, name,
                                                       {.editor_scene_ = true,
                                                        .scene_data_ = true,
                                                        .minimap_ = true,
                                                        .scene_info_ = true,
                                                        .ski_marks_ = true});
}

// What the query benchmarks keep of a load. The scene data, minimap and ski marks go when the
// local loaded scene is destroyed.
struct loaded_t {
    game::EditorScene editor;
    game::ns_scene::SceneInfo info;
};

loaded_t const& mountain() {
    // The static is filled on the first call and shared from then on. The query benchmarks call
    // mountain() before their timed loops, so whichever runs first pays for the load outside its
    // measurement.
    static loaded_t const loaded = [] {
        game::ns_serialization::loaded_scene_t l = load_demo_mountain();
        return loaded_t{std::move(*l.editor_scene_), std::move(*l.scene_info_)};
    }();
    return loaded;
}

// Fixed pseudo-random positions over the world rectangle (metres).
std::vector<math::Vec2<float>> positions(std::size_t n) {
    game::EditorScene const& e = mountain().editor;
    std::vector<math::Vec2<float>> out;
    // The seed is the same on each call, so runs are comparable and a shorter list is the start of
    // a longer one: positions(1000) gives the first 1,000 points of positions(10000).
    std::uint32_t s = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which is the modulus of this generator. The low
        // bits of such a generator repeat quickly, so the shift drops eight of them. The 24 bits
        // left fit a float exactly and give a fraction from 0 up to but not including 1: s =
        // 0x80000000 becomes 0x800000 / 0x1000000 = 0.5.
        s = s * 1664525u + 1013904223u;
        float const u = static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
        // A second step for v. With the same s for both, the points would all lie on the diagonal
        // of the rectangle.
        s = s * 1664525u + 1013904223u;
        float const v = static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
        out.push_back({e.world_min_.x + u * (e.world_max_.x - e.world_min_.x),
                       e.world_min_.y + v * (e.world_max_.y - e.world_min_.y)});
    }
    return out;
}

// Each demo mountain in the order they unlock; counters: its ground vertices and blocks.
void BM_LoadDemoMountainFromAssets(benchmark::State& state, std::string const& name) {
    std::size_t vertices = 0;
    std::size_t blocks = 0;
    // Each pass loads afresh, without the shared mountain(). The loaded scene is destroyed at the
    // end of the pass, so freeing it is part of the measured time.
    for (auto _ : state) {
        game::ns_serialization::loaded_scene_t const l = load_demo_mountain(name);
        benchmark::DoNotOptimize(l.editor_scene_->items_.data());
        // Counted from zero in each pass, so the counters describe one load of the mountain
        // however many iterations run.
        vertices = 0;
        blocks = 0;
        for (auto const& [material, handler] : l.scene_data_->blockhandlers_) {
            vertices += handler.vbo_.vertex_count();
            blocks += handler.blocks_.size();
        }
    }
    state.counters["ground_vertices"] = static_cast<double>(vertices);
    state.counters["ground_blocks"] = static_cast<double>(blocks);
}
// One load per repetition and nine repetitions, of which just the aggregates, the median among
// them, are printed. Wall time is used because CPU time would leave out waiting for files.
BENCHMARK_CAPTURE(BM_LoadDemoMountainFromAssets, firnhorn, std::string("firnhorn"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadDemoMountainFromAssets, kaltsee, std::string("kaltsee"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// Points per timed pass. A batch this large makes the cost of the benchmark loop itself negligible
// beside the queries.
constexpr std::size_t kQueries = 10000;

void BM_HeightQueries(benchmark::State& state) {
    game::EditorScene const& e = mountain().editor;
    std::vector<math::Vec2<float>> const at = positions(kQueries);
    for (auto _ : state) {
        // Each height goes into the sum and the sum goes to DoNotOptimize, so the compiler can't
        // discard the calls as unused.
        float sum = 0.0f;
        for (math::Vec2<float> const& p : at)
            sum += game::ns_scene::SampleHeight(e.grids_.heights_, e.grids_.material_idx_, e.world_min_,
                                                e.world_max_, p);
        benchmark::DoNotOptimize(sum);
    }
    // Counts points, not passes, for the items per second: 100 iterations are 1,000,000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kQueries));
}
BENCHMARK(BM_HeightQueries)->Unit(benchmark::kMicrosecond);

void BM_NormalQueries(benchmark::State& state) {
    game::EditorScene const& e = mountain().editor;
    // Built once outside the timed loop; the queries take just the cell size from it.
    game::SceneProxy const proxy = game::MakeSceneProxy(e, &mountain().info);
    std::vector<math::Vec2<float>> const at = positions(kQueries);
    for (auto _ : state) {
        float sum = 0.0f;
        for (math::Vec2<float> const& p : at)
            sum += game::ns_scene::SampleGroundNormal(e.grids_.heights_, e.grids_.material_idx_, e.world_min_,
                                                      e.world_max_, p.x, p.y, proxy.cell_size_.x,
                                                      proxy.cell_size_.y)
                       .z;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kQueries));
}
BENCHMARK(BM_NormalQueries)->Unit(benchmark::kMicrosecond);

// The mountain's items as entities, each with a capsule around a 2 m box (trees, houses, props).
std::unique_ptr<game::EntityTree> item_index() {
    game::EditorScene const& e = mountain().editor;
    math::Vec2<float> const c = (e.world_min_ + e.world_max_) * 0.5f;
    math::Vec2<float> const extent = e.world_max_ - e.world_min_;
    // The tree covers the centre plus and minus the full extent, so it is twice as wide as the
    // world each way and leaves a margin for items at the edge. A world from 0 to 1000 has its
    // centre at 500 and gives a tree from -500 to 1500.
    auto tree =
        std::make_unique<game::EntityTree>(c.x - extent.x, c.y - extent.y, c.x + extent.x, c.y + extent.y);
    for (game::GameItem const& item : e.items_) {
        math::Vec3<float> const p = item.pos_ + item.offset_;
        // The box stands on the item's position: p = (10, 20, 5) gives (9, 19, 5) to (11, 21, 11).
        math::BoundingBox const box =
            math::box_from_min_max(p - math::Vec3<float>{1, 1, 0}, p + math::Vec3<float>{1, 1, 6});
        // AddBody comes first because MoveBody needs the id it returns.
        std::uint32_t const id = tree->AddBody(item.subtype_, box);
        tree->MoveBody(id, box, 2);
    }
    return tree;
}

constexpr std::size_t kSphereQueries = 1000;

void BM_EntitySphereQueries(benchmark::State& state) {
    std::unique_ptr<game::EntityTree> const tree = item_index();
    game::EditorScene const& e = mountain().editor;
    std::vector<math::Vec2<float>> const at = positions(kSphereQueries);
    // Kept across queries: clear() leaves the capacity in place, so growing the vector is paid for
    // by the early queries and not by each one.
    std::vector<std::uint32_t> found;
    std::size_t total = 0;
    for (auto _ : state) {
        for (math::Vec2<float> const& p : at) {
            found.clear();
            // The sphere is centred on the ground at p. The height sample lies inside the timed
            // loop, so its cost is part of each query's time.
            game::entity_sphere_t const sphere{
                {p.x, p.y,
                 game::ns_scene::SampleGridBilinear(e.grids_.heights_, e.world_min_, e.world_max_, p)},
                30.0f};
            tree->CollectShapedInSphere(sphere, sphere, std::nullopt, found);
            total += found.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSphereQueries));
    state.counters["entities"] = static_cast<double>(e.items_.size());
}
BENCHMARK(BM_EntitySphereQueries)->Unit(benchmark::kMicrosecond);

void BM_EntityFrustumQuery(benchmark::State& state) {
    std::unique_ptr<game::EntityTree> const tree = item_index();
    // A view over a 200 m square of the mid slope, from 300 m up.
    math::Frustum f;
    // The bits of k choose the corner: bit 2 picks x, bit 1 picks y and bit 0 picks z. For example
    // k = 5 gives (484, 540, 0).
    for (int k = 0; k < 8; ++k)
        f.corners_[k] = {(k & 4) ? 484.0f : 284.0f, (k & 2) ? 740.0f : 540.0f, (k & 1) ? 0.0f : 700.0f};
    // Has to follow the loop above, since it takes no arguments and has just the frustum's own
    // corners to work from.
    f.make_planes();
    game::base_type_lists_t lists;
    for (auto _ : state) {
        tree->CollectVisibleByBaseType(f, lists);
        benchmark::DoNotOptimize(lists.data());
    }
    // Read after the loop, so it shows what the last query left in the list for trees.
    state.counters["visible_trees"] =
        static_cast<double>(lists[game::to_index(game::EGameItemBaseType::Tree)].size());
}
BENCHMARK(BM_EntityFrustumQuery)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main(), so it has to stand outside the unnamed namespace. It parses the --benchmark_
// options and runs the benchmarks registered above.
BENCHMARK_MAIN();
