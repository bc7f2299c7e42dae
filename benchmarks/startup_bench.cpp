// Start-up as the player waits for it: the game binary started headless, from process start to the
// first presented frame of the game (the title page of the menu over the start mountain), cold (an
// empty preference folder and GL shader caches: no shader blob) and warm (the folder of an earlier
// start: the blob is read). The time to the end of the loading sequence is reported beside it, and
// each run prints the time of every loading step, from the log lines the loading queue writes as
// each step starts.
//
// Then start-up costs that do not need a GL context: building the configuration table from the
// scrambled group files, parsing the six fonts' glyph tables, and decoding their PNG atlases (as the
// font loader does, and by the alternatives it was measured against).
// Reads the baked assets beside the program (build/bench/bin/assets):
//
//   scripts/build.sh bench && build/bench/bin/startup_bench
//   build/bench/bin/startup_bench --benchmark_filter=GameStart
//   ZUV_STARTUP_GAME=/elsewhere/bin/zuvella build/bench/bin/startup_bench --benchmark_filter=GameStart

#include <benchmark/benchmark.h>

#include <lodepng.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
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

using wall_clock = std::chrono::steady_clock;

struct step_time_t {
    std::string name;
    double ms = 0;
};

struct game_start_t {
    double ms_to_title = 0;   // process start to the first presented game frame: the title page
    double ms_to_loaded = 0;  // process start to the end of the loading sequence
    std::vector<step_time_t> steps;
    bool blob_read = false;
};

// Starts the game with its preference folder and caches under `home`, reads its log until the
// first game frame after loading has been presented, then closes it (SIGTERM: the window's quit
// path) and waits for it.
game_start_t start_game(std::filesystem::path const& home) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    auto const t0 = wall_clock::now();
    pid_t const pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        // ZUV_STARTUP_GAME names another build of the game (beside its own assets) to compare with.
        char const* const program = std::getenv("ZUV_STARTUP_GAME") ? std::getenv("ZUV_STARTUP_GAME") : ZUVELLA_BIN;
        execl(program, program, "--window", "640x400", "--frames", "100000", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    game_start_t result;
    auto step_start = t0;
    std::string step = "(process start)";
    auto const end_step = [&](wall_clock::time_point now) {
        result.steps.push_back({step, std::chrono::duration<double, std::milli>(now - step_start).count()});
    };
    char line[4096];
    bool loaded = false;
    bool title = false;
    while (!title && std::fgets(line, sizeof line, in)) {
        std::string const text(line);
        auto const now = wall_clock::now();
        if (auto at = text.find("(i) Loading step: "); at != std::string::npos) {
            end_step(now);
            step_start = now;
            step = text.substr(at + 18, text.rfind("  [") - at - 18);
        } else if (text.find("(i) ShaderBlobRead 1") != std::string::npos) {
            result.blob_read = true;
        } else if (text.find("(i) Loading finished") != std::string::npos) {
            end_step(now);
            result.ms_to_loaded = std::chrono::duration<double, std::milli>(now - t0).count();
            loaded = true;
            step_start = now;
            step = "(end of loading to the first title frame)";
        } else if (loaded && text.find("(i) First game frame presented") != std::string::npos) {
            end_step(now);
            result.ms_to_title = std::chrono::duration<double, std::milli>(now - t0).count();
            title = true;
        }
    }
    kill(pid, SIGTERM);
    while (std::fgets(line, sizeof line, in)) {
    }
    std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!title)
        throw std::runtime_error(loaded ? "the game ended before it presented a frame after loading"
                                        : "the game ended before its loading sequence did");
    return result;
}

// The steps of a run with the per-texture and per-measure steps summed under one name each.
std::map<std::string, double> grouped_steps(std::vector<step_time_t> const& steps) {
    std::map<std::string, double> grouped;
    for (step_time_t const& s : steps) {
        std::string name = s.name;
        if (name.starts_with("Load Game Texture "))
            name = "Load Game Texture (all)";
        else if (name.starts_with("Load Measure "))
            name = "Load Measure (all)";
        grouped[name] += s.ms;
    }
    return grouped;
}

// Cold: every run in a fresh folder. Warm: one start fills the folder first. The steps of the
// median run are printed after the benchmark's own line.
void BM_GameStart(benchmark::State& state) {
    bool const warm = state.range(0) != 0;
    std::filesystem::path const home =
        std::filesystem::temp_directory_path() / ("zuv_startup_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    if (warm)
        start_game(home);
    std::vector<game_start_t> runs;
    for (auto _ : state) {
        if (!warm)
            std::filesystem::remove_all(home);
        game_start_t run = start_game(home);
        if (run.blob_read != warm)
            state.SkipWithError(warm ? "the warm start did not read the blob" : "the cold start read a blob");
        state.SetIterationTime(run.ms_to_title / 1000.0);
        runs.push_back(std::move(run));
    }
    std::filesystem::remove_all(home);
    if (runs.empty())
        return;
    std::sort(runs.begin(), runs.end(), [](auto const& a, auto const& b) { return a.ms_to_title < b.ms_to_title; });
    game_start_t const& median = runs[runs.size() / 2];
    state.counters["to_title_ms"] = median.ms_to_title;
    state.counters["to_loaded_ms"] = median.ms_to_loaded;
    double load_average = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load_average) != 1)
            load_average = -1;
        std::fclose(f);
    }
    state.counters["load_avg"] = load_average;
    std::cerr << (warm ? "warm" : "cold") << " start, median of " << runs.size() << ": " << median.ms_to_title
              << " ms to the first title frame (" << median.ms_to_loaded << " ms to the end of loading; runs:";
    for (game_start_t const& run : runs)
        std::cerr << " " << static_cast<long>(run.ms_to_title);
    std::cerr << " ms; load average " << load_average << ")\n";
    for (auto const& [name, ms] : grouped_steps(median.steps))
        if (ms >= 1.0)
            std::cerr << "  " << ms << " ms  " << name << "\n";
}
BENCHMARK(BM_GameStart)->ArgName("warm")->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void font_args(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < gfx::kFontNames.size(); ++i)
        b->Arg(static_cast<std::int64_t>(i));
}

// A whole new table per iteration: every group file read, unscrambled and parsed.
void BM_ReadConfigurationTables(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<misc::live_file::live_values> table = misc::live_file::update();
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
        auto image = misc::load_png_rgba_f(bytes);
        benchmark::DoNotOptimize(image.data().data());
    }
    state.SetLabel(name);
}
BENCHMARK(BM_DecodeFontAtlas)->Apply(font_args)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: the same PNGs decoded by LodePNG to 8-bit RGBA, the format the texture had before
// the atlases became one channel.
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

// What the font loader does: the atlas read, from its uncompressed copy when the assets hold one,
// else decoded to its one 8-bit channel by stb_image (its own inflate, about three times LodePNG's
// speed here), with its mip levels.
void BM_DecodeFontAtlasAsLoaded(benchmark::State& state) {
    std::string const name = font_name(state);
    std::mutex asset_read_lock;
    for (auto _ : state) {
        gfx::FontAtlas atlas = gfx::DecodeFontAtlas(name, asset_read_lock);
        benchmark::DoNotOptimize(atlas.coverage.data());
    }
    state.SetLabel(name);
}
BENCHMARK(BM_DecodeFontAtlasAsLoaded)->Apply(font_args)->Unit(benchmark::kMillisecond);


}  // namespace

BENCHMARK_MAIN();
