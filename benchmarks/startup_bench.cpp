// Start-up costs that do not need a GL context: building the configuration table from the
// scrambled group files, parsing the six fonts' glyph tables, and decoding their PNG atlases (as the
// font loader does, and by the alternatives it was measured against).
// Reads the baked assets beside the program (build/bench/bin/assets):
//
//   scripts/build.sh bench && build/bench/bin/startup_bench

#include <benchmark/benchmark.h>

#include <lodepng.h>
#include <stb_image.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "gfx_src/font.h"
#include "gfx_src/font_atlas.h"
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

// The atlas decode as it was: PNG to RGBA floats (the general texture path).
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

// What the font loader does: the atlas read and decoded to 8-bit RGBA by stb_image (its own inflate,
// about three times LodePNG's speed here).
void BM_DecodeFontAtlasAsLoaded(benchmark::State& state) {
    std::string const name = font_name(state);
    std::mutex asset_read_lock;
    for (auto _ : state) {
        gfx::FontAtlas atlas = gfx::DecodeFontAtlas(name, asset_read_lock);
        benchmark::DoNotOptimize(atlas.image.texels.data());
    }
    state.SetLabel(name);
}
BENCHMARK(BM_DecodeFontAtlasAsLoaded)->Apply(font_args)->Unit(benchmark::kMillisecond);

// The font atlases are white with the coverage in alpha: the alpha channel alone as a grey PNG,
// decoded by stb_image (what a one-channel atlas would cost).
void BM_DecodeFontAtlasAlphaOnlyStb(benchmark::State& state) {
    std::string const name = font_name(state);
    std::vector<unsigned char> const bytes = read_asset(name + "_rgba.png");
    std::vector<unsigned char> rgba;
    unsigned width = 0, height = 0;
    lodepng::decode(rgba, width, height, bytes, LCT_RGBA, 8);
    std::vector<unsigned char> alpha(rgba.size() / 4);
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = rgba[i * 4 + 3];
    std::vector<unsigned char> grey_png;
    lodepng::encode(grey_png, alpha, width, height, LCT_GREY, 8);
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* grey = stbi_load_from_memory(grey_png.data(), static_cast<int>(grey_png.size()), &w, &h, &channels, 1);
        benchmark::DoNotOptimize(grey);
        stbi_image_free(grey);
    }
    state.SetLabel(name + " " + std::to_string(grey_png.size() / 1024) + " KiB");
}
BENCHMARK(BM_DecodeFontAtlasAlphaOnlyStb)->Apply(font_args)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
