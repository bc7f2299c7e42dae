#pragma once
// The item renderers' model files parsed ahead of their loading steps: a few threads read and parse
// a list of model files in list order, each model whole on one thread, and a renderer's load takes
// each parsed model, waiting only when its parse has not finished, and adds it to the shared buffers
// in its own order on the GL thread. The models come out as the renderer's own parse would give them.
//
//   auto ahead = std::make_shared<game::ModelPrefetch>(game::ItemRendererModelFiles(), 3);
//   gfx::ObjVBO tree = game::ReadModelFile(ahead.get(), {.file = "tree_spruce0.obj"});
//
// Any thread may construct one and take from it; each listed entry is taken once (a file listed twice
// is taken twice). The destructor stops the parsing and waits for the threads: a parse under way
// finishes first.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "game_src/renderers/model_file.h"
#include "gfx_src/obj_vbo.h"

namespace game {

// Parses `file` on the calling thread; throws as its reader does (a file not in the assets, a model
// that does not parse).
gfx::ObjVBO ParseModelFile(model_file_t const& file);

class ModelPrefetch {
public:
    // The parse of one listed file: none when the file is not in the assets.
    using parse_t = std::function<std::optional<gfx::ObjVBO>(model_file_t const&)>;

    // Starts `threads` parsing threads (at least 1); with none started, every Take finds nothing.
    ModelPrefetch(std::vector<model_file_t> files, std::int32_t threads, parse_t parse = ParseIfFound);
    ~ModelPrefetch();
    ModelPrefetch(ModelPrefetch const&) = delete;
    ModelPrefetch& operator=(ModelPrefetch const&) = delete;

    // The parsed model of the first listed entry equal to `file` that nobody took yet, waiting for its
    // parse; none when there is no such entry or its file is not in the assets. Rethrows its parse's
    // failure.
    std::optional<gfx::ObjVBO> Take(model_file_t const& file);
    // Takes that found nothing, and the files of the entries nobody took: none of either when the
    // list matched the reads.
    std::size_t misses() const { return misses_.load(); }
    std::vector<std::string> untaken() const;

    static std::optional<gfx::ObjVBO> ParseIfFound(model_file_t const& file);

private:
    void ParseInOrder();

    std::vector<model_file_t> const files_;
    parse_t const parse_;
    std::vector<std::promise<std::optional<gfx::ObjVBO>>> promises_;
    std::vector<std::future<std::optional<gfx::ObjVBO>>> results_;
    mutable std::mutex taken_mutex_;
    std::vector<bool> taken_;  // under taken_mutex_
    std::atomic<std::size_t> next_{0};  // the next index a thread claims
    std::atomic<std::size_t> misses_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::future<void>> threads_;
};

// `file` as parsed ahead by `ahead` when it holds it, else parsed on the calling thread.
gfx::ObjVBO ReadModelFile(ModelPrefetch* ahead, model_file_t const& file);

}  // namespace game
