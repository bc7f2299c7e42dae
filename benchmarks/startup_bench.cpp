// Start-up costs that do not need a GL context: building the configuration table from the
// scrambled group files, parsing the six fonts' glyph tables, and decoding their PNG atlases.
// Reads the baked assets beside the program (build/bench/bin/assets):
//
//   scripts/build.sh bench && build/bench/bin/startup_bench

#include <benchmark/benchmark.h>

#include <lodepng.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "gfx_src/font.h"
#include "gfx_src/font_table.h"
#include "kestel_src/assets.h"
#include "misc_src/live_file.h"
#include "misc_src/png_io.h"

namespace {

std::string font_name(benchmark::State const& state) {
    return std::string(gfx::kFontNames[static_cast<std::size_t>(state.range(0))]);
}

std::vector<unsigned char> read_asset(std::string const& file) {
    std::optional<std::vector<unsigned char>> bytes = kestel::assets::load_raw_found(file);
    if (!bytes)
        throw std::runtime_error("not in the assets: " + file);
    return std::move(*bytes);
}

void font_args(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < gfx::kFontNames.size(); ++i)
        b->Arg(static_cast<std::int64_t>(i));
}

// A whole new table per iteration: every group file read, unscrambled and parsed.
void BM_ReadConfigurationTables(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<util::live_file::live_values> table = util::live_file::update();
        benchmark::DoNotOptimize(table->size());
    }
}
BENCHMARK(BM_ReadConfigurationTables)->Unit(benchmark::kMillisecond);

// The parse alone, from text already in memory.
void BM_ParseGlyphTable(benchmark::State& state) {
    std::string const name = font_name(state);
    std::string const file = gfx::FontTableFileName(name);
    std::vector<unsigned char> const bytes = read_asset(file);
    std::string const text(bytes.begin(), bytes.end());
    for (auto _ : state) {
        gfx::Font font = gfx::ParseFontTable(text, name, file);
        benchmark::DoNotOptimize(font.glyphs.data());
    }
    state.SetLabel(name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseGlyphTable)->Apply(font_args)->Unit(benchmark::kMicrosecond);

// The font loader's first step: six tasks on threads of their own, each reading its table (one
// read at a time) and parsing it.
void BM_LoadAllGlyphTablesInParallel(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex asset_read_lock;
        std::vector<std::future<gfx::Font>> tasks;
        for (std::string_view const name : gfx::kFontLoadOrder)
            tasks.push_back(std::async(std::launch::async,
                                       [name, &asset_read_lock] { return gfx::LoadFontTable(name, asset_read_lock); }));
        for (auto& task : tasks)
            benchmark::DoNotOptimize(task.get().glyphs.size());
    }
}
BENCHMARK(BM_LoadAllGlyphTablesInParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The atlas decode of the texture loader: PNG to RGBA floats.
void BM_DecodeFontAtlas(benchmark::State& state) {
    std::string const name = font_name(state);
    std::vector<unsigned char> const bytes = read_asset(name + "_rgba.png");
    for (auto _ : state) {
        auto image = util::load_png_rgba_f(bytes);
        benchmark::DoNotOptimize(image.data().data());
    }
    state.SetLabel(name);
}
BENCHMARK(BM_DecodeFontAtlas)->Apply(font_args)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: the same PNGs decoded straight to 8-bit RGBA, the format the texture receives.
void BM_DecodeFontAtlasRgba8(benchmark::State& state) {
    std::string const name = font_name(state);
    std::vector<unsigned char> const bytes = read_asset(name + "_rgba.png");
    for (auto _ : state) {
        std::vector<unsigned char> rgba;
        unsigned width = 0;
        unsigned height = 0;
        unsigned const error = lodepng::decode(rgba, width, height, bytes, LCT_RGBA, 8);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetLabel(name);
}
BENCHMARK(BM_DecodeFontAtlasRgba8)->Apply(font_args)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
