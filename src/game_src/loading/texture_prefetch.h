#pragma once
// Textures decoded ahead of their loading steps: a few threads read and unpack a list of first names
// in list order (DecodeTextureByFirstname), and each step takes its texture's pixels, waiting only
// when its decode has not finished, and uploads them on the GL thread.
//
// Unpacking on the GL thread inside the upload (the software renderer's way with ETC2) made the 179
// game texture steps one of the longest parts of the start; in parallel ahead of them the steps are
// plain copies.
//
//   auto prefetch = std::make_shared<game::TexturePrefetch>(names, game::AssetTextureFiles(), 3);
//   game::texture_pixels_t pixels = prefetch->Take(0);   // names[0]; rethrows its decode's failure
//
// Any thread may construct one and call Take, once per index. The destructor stops the decoding
// and waits for the threads: a decode under way finishes first.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/loading/game_texture_loader.h"

namespace game {

class TexturePrefetch {
public:
    // Starts `threads` decoding threads (at least 1). When none can be started, Take decodes on the
    // calling thread.
    TexturePrefetch(std::vector<std::string> names, texture_files_t files, std::int32_t threads);
    ~TexturePrefetch();
    TexturePrefetch(TexturePrefetch const&) = delete;
    TexturePrefetch& operator=(TexturePrefetch const&) = delete;

    // The pixels of names[index], or the exception their decode threw.
    texture_pixels_t Take(std::size_t index);
    // The pixels of the first entry named `name` when threads decode them and nobody took them yet.
    std::optional<texture_pixels_t> TakeByName(std::string_view name);

private:
    void DecodeInOrder();

    std::vector<std::string> const names_;
    texture_files_t const files_;
    std::vector<std::promise<texture_pixels_t>> promises_;
    std::vector<std::future<texture_pixels_t>> results_;
    std::atomic<std::size_t> next_{0};  // the next index a thread claims
    std::atomic<bool> stop_{false};
    std::vector<std::future<void>> threads_;
};

}  // namespace game
