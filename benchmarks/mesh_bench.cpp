// The mesh algorithms of model loading on a terrain-sized mesh: a 224 x 224 vertex height-field grid
// (99,458 triangles), the size of a large scene part.
//
//   scripts/build.sh bench && build/bench/bin/mesh_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "math_src/face_mesh.h"
#include "math_src/triangle_strip_generator.h"

namespace {

constexpr std::uint32_t grid_side = 224;

// Rows of quads, each split along the same diagonal, counter-clockwise from above.
std::vector<math::Face> terrain_faces() {
    // The reservation is exact: 2 * 223 * 223 = 99,458 faces, so the vector never grows while
    // filling.
    std::vector<math::Face> faces;
    faces.reserve(2 * (grid_side - 1) * (grid_side - 1));
    // Both loops stop one short of the side, at 222, because each quad also uses the next row and
    // column.
    for (std::uint32_t y = 0; y + 1 < grid_side; ++y) {
        for (std::uint32_t x = 0; x + 1 < grid_side; ++x) {
            // Vertices are numbered row by row. The first quad has a = 0, b = 1, c = 225, d = 224
            // and gives faces (0, 1, 225) and (0, 225, 224), which share the diagonal 0 to 225.
            std::uint32_t const a = x + grid_side * y, b = a + 1, c = a + grid_side + 1, d = a + grid_side;
            faces.push_back({a, b, c});
            faces.push_back({a, c, d});
        }
    }
    return faces;
}

void BM_FacesToTriangleStrip(benchmark::State& state) {
    std::vector<math::Face> const faces = terrain_faces();
    std::size_t indices = 0;
    // Starts at -1, so a counter of -1 means the call did not write to it.
    int builder = -1;
    for (auto _ : state) {
        // The strip is made and freed inside the loop, so its allocation and release count towards
        // the time.
        std::vector<std::uint32_t> strip = math::FacesToTriangleStrip(faces, &builder);
        indices = strip.size();
        benchmark::DoNotOptimize(strip.data());
    }
    state.counters["faces"] = static_cast<double>(faces.size());
    state.counters["strip_indices"] = static_cast<double>(indices);
    state.counters["builder"] = builder;
    // Items are input faces, so the reported rate is triangles per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(faces.size()));
}
BENCHMARK(BM_FacesToTriangleStrip)->Unit(benchmark::kMillisecond);

void BM_FaceMeshMake(benchmark::State& state) {
    std::vector<math::Face> const faces = terrain_faces();
    std::size_t edges = 0;
    for (auto _ : state) {
        // Each iteration builds a new mesh from the same faces and destroys it, and both are
        // timed.
        math::FaceMesh const mesh = math::FaceMesh::Make(faces);
        edges = mesh.edges().size();
        benchmark::DoNotOptimize(&mesh);
    }
    state.counters["faces"] = static_cast<double>(faces.size());
    state.counters["edges"] = static_cast<double>(edges);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(faces.size()));
}
BENCHMARK(BM_FaceMeshMake)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
