// The game textures' share of start-up: all loading steps of the interface textures through a
// loading queue into a fresh pool, on a headless GL context (Mesa's software renderer under
// SDL_VIDEODRIVER=offscreen, where uploads, mip generation and ETC2 decompression cost CPU time);
// and, without GL, decoding every shipped PNG of the list by the 8-bit path the loader takes and by
// the float path it replaces (same bytes). Reads bin/assets beside the program:
//
//   scripts/build.sh bench && SDL_VIDEODRIVER=offscreen build/bench/bin/texture_load_bench

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_src/loading/game_texture_loader.h"
#include "game_src/loading/load_textures.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_task_list.h"
#include "kestel_src/assets.h"
#include "misc_src/png_io.h"
#include "aawait_src/asyncawait.h"

namespace {

// The PNG files of the list with their channel counts (containers are left out: they have no
// float path).
struct png_file_t {
    std::vector<unsigned char> bytes;
    std::int32_t channels;
};
std::vector<png_file_t> const& ListedPngs() {
    static std::vector<png_file_t> const files = [] {
        std::vector<png_file_t> out;
        for (std::string_view const name : game::ns_loaders::GameTextureNames()) {
            std::string const file = std::string(name) + ".png";
            if (kestel::assets::can_find_vpath(std::string(name) + ".etc2")) continue;
            std::optional<std::string> const vpath = kestel::assets::find_vpath(file);
            if (!vpath) throw std::runtime_error("not in the assets: " + file);
            out.push_back({*kestel::assets::load_raw(*vpath),
                           game::ns_texture_pixels::ChannelCountOfPath(*vpath)});
        }
        return out;
    }();
    return files;
}

void BM_DecodeListedPngs8Bit(benchmark::State& state) {
    for (auto _ : state)
        for (png_file_t const& f : ListedPngs()) {
            std::vector<unsigned char> const bytes = game::ns_texture_pixels::UploadBytes(
                misc::load_png_rgba8_or_throw(f.bytes), f.channels);
            benchmark::DoNotOptimize(bytes.data());
        }
    state.SetLabel(std::to_string(ListedPngs().size()) + " files");
}
BENCHMARK(BM_DecodeListedPngs8Bit)->Unit(benchmark::kMillisecond);

void BM_DecodeListedPngsFloat(benchmark::State& state) {
    for (auto _ : state)
        for (png_file_t const& f : ListedPngs()) {
            std::vector<unsigned char> const bytes =
                game::ns_texture_pixels::UploadBytes(misc::load_png_rgba_f(f.bytes), f.channels);
            benchmark::DoNotOptimize(bytes.data());
        }
}
BENCHMARK(BM_DecodeListedPngsFloat)->Unit(benchmark::kMillisecond);

// The loading steps as the game runs them, one texture a step, into a fresh pool.
void BM_LoadGameTexturesGL(benchmark::State& state) {
    for (auto _ : state) {
        gfx::TexturePool pool;
        aawait::asyncawait queue;
        game::ns_loaders::LoadTextures(queue, pool);
        while (queue.task_count() != 0 && !queue.has_error()) queue.work_for(std::chrono::milliseconds(100));
        if (queue.has_error()) {
            state.SkipWithError(queue.error_message().c_str());
            break;
        }
        benchmark::DoNotOptimize(pool.names().size());
        state.PauseTiming();
        pool = {};  // the textures' deletion is queued, then run outside the timing
        gl::detail::run_gl_tasks();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadGameTexturesGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "GL context: %s\n", SDL_GetError());
        return 1;
    }
    gl::GLGlobalState::construct();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gl::GLGlobalState::teardown();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
