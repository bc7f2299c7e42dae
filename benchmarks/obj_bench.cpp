// OBJ model loading on a model of terrain size: a 224 x 224 vertex rolling height field (99,458
// triangles, 50,176 vertices, every triangle with corners of its own as exported soups have them),
// split into four objects that form two parts, with a material file. And on a model of the size the
// game loads by the hundred (houses, trees, props): 16 boxes, each a part of its own, about 20 KB.
//
//   scripts/build.sh bench && build/bench/bin/obj_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>

#include "gfx_src/obj_loader.h"
#include "gfx_src/obj_parser.h"

namespace {

constexpr int grid_side = 224;
constexpr double spacing = 0.5;  // metres between grid vertices

double height(int x, int y) { return 2.0 * std::sin(x * 0.11) * std::cos(y * 0.07) + 0.3 * std::sin(x * 0.9 + y * 0.5); }

// Every triangle lists its own three "v" lines; objects cover quarters of the rows.
std::string model_text() {
    std::string text = "mtllib bench.mtl\n";
    char line[96];
    int next_index = 1;
    for (int y = 0; y + 1 < grid_side; ++y) {
        if (y % (grid_side / 4) == 0) {
            int const quarter = y / (grid_side / 4);
            text += quarter < 2 ? "o ground_" + std::to_string(quarter) + "\nusemtl snow\n"
                                : "o rock_" + std::to_string(quarter) + "\nusemtl stone\n";
        }
        for (int x = 0; x + 1 < grid_side; ++x) {
            int const corners[2][3][2] = {{{x, y}, {x + 1, y}, {x + 1, y + 1}}, {{x, y}, {x + 1, y + 1}, {x, y + 1}}};
            for (auto const& tri : corners) {
                for (auto const& c : tri) {
                    std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", c[0] * spacing, c[1] * spacing, height(c[0], c[1]));
                    text += line;
                }
                std::snprintf(line, sizeof line, "f %d %d %d\n", next_index, next_index + 1, next_index + 2);
                text += line;
                next_index += 3;
            }
        }
    }
    return text;
}

// 16 boxes of 12 triangles in a row, each an object and a part of its own ("part0_", "part1_", ...),
// corners of their own per triangle: about 20 KB of text.
std::string small_model_text() {
    std::string text = "mtllib bench.mtl\n";
    char line[96];
    int next_index = 1;
    for (int box = 0; box < 16; ++box) {
        text += "o part" + std::to_string(box) + "_box\nusemtl " + (box % 2 == 0 ? "snow" : "stone") + "\n";
        double const x0 = box * 1.5, x1 = x0 + 1.0, h = 1.0 + 0.1 * box;
        double const c[8][3] = {{x0, 0, 0}, {x1, 0, 0}, {x1, 1, 0}, {x0, 1, 0},
                                {x0, 0, h}, {x1, 0, h}, {x1, 1, h}, {x0, 1, h}};
        int const quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (auto const& q : quads) {
            for (int const tri : {0, 1}) {
                int const corners[3] = {q[0], q[1 + tri], q[2 + tri]};
                for (int const k : corners) {
                    std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", c[k][0], c[k][1], c[k][2]);
                    text += line;
                }
                std::snprintf(line, sizeof line, "f %d %d %d\n", next_index, next_index + 1, next_index + 2);
                text += line;
                next_index += 3;
            }
        }
    }
    return text;
}

std::string const mtl_text = "newmtl snow\nKd 0.95 0.95 1\nnewmtl stone\nKd 0.5 0.5 0.5\n";

void BM_ObjParse(benchmark::State& state) {
    std::string const text = model_text();
    for (auto _ : state) {
        gfx::obj_groups_t groups = gfx::ParseObjGroups(text, "bench.obj");
        benchmark::DoNotOptimize(groups);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ObjParse)->Unit(benchmark::kMillisecond);

void BM_LoadObj(benchmark::State& state) {
    std::string const text = model_text();
    std::size_t vertices = 0, strip = 0, parts = 0;
    for (auto _ : state) {
        gfx::ObjVBO model = gfx::LoadObjFromText("bench.obj", text, mtl_text, static_cast<int>(state.range(0)), 0.95f);
        vertices = model.vertex_buffer.vertex_count();
        strip = model.strip_buffer.vertex_count();
        parts = model.parts.size();
        benchmark::DoNotOptimize(model);
    }
    state.counters["triangles"] = static_cast<double>(vertices / 3);
    state.counters["strip_vertices"] = static_cast<double>(strip);
    state.counters["parts"] = static_cast<double>(parts);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(vertices / 3));
}
BENCHMARK(BM_LoadObj)->Arg(0)->Arg(1)->ArgName("mode")->Unit(benchmark::kMillisecond);

void BM_LoadSmallObj(benchmark::State& state) {
    std::string const text = small_model_text();
    for (auto _ : state) {
        gfx::ObjVBO model = gfx::LoadObjFromText("bench_small.obj", text, mtl_text, 0, 0.95f);
        benchmark::DoNotOptimize(model);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadSmallObj)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
