/*
 * Decodes a list of textures on several threads and hands each result over through a promise and
 * future pair at the same index. Worker threads claim indices from a shared counter, while the
 * loading steps wait on the futures. With no thread running, Take decodes on the caller and
 * TakeByName finds nothing.
 */
#include "game_src/loading/texture_prefetch.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "util_src/log.h"

namespace game {

TexturePrefetch::TexturePrefetch(std::vector<std::string> names, texture_files_t files, std::int32_t threads)
    : names_(std::move(names)), files_(std::move(files)), promises_(names_.size()) {
    results_.reserve(promises_.size());
    for (auto& promise : promises_)
        results_.push_back(promise.get_future());
    try {
        for (std::int32_t i = 0; i < std::max(threads, 1); ++i)
            threads_.push_back(std::async(std::launch::async, [this] { DecodeInOrder(); }));
    } catch (std::system_error const& e) {
        // The threads that did start carry on; with none, Take decodes what nobody claimed.
        LOG_W << "Textures decode on the loading steps:" << e.what();
    }
}

TexturePrefetch::~TexturePrefetch() {
    stop_.store(true);
    for (auto& thread : threads_)
        thread.wait();
}

void TexturePrefetch::DecodeInOrder() {
    while (!stop_.load()) {
        // fetch_add gives each index to one thread, so no promise is set twice. With two names and
        // three threads, the claims are 0, 1 and 2, and the third returns.
        std::size_t const index = next_.fetch_add(1);
        if (index >= names_.size())
            return;
        try {
            promises_[index].set_value(DecodeTextureByFirstname(names_[index], files_));
        } catch (...) {
            // Stored for whoever takes this index, so one bad texture does not end the thread's
            // loop.
            promises_[index].set_exception(std::current_exception());
        }
    }
}

texture_pixels_t TexturePrefetch::Take(std::size_t index) {
    if (threads_.empty())
        return DecodeTextureByFirstname(names_.at(index), files_);
    return results_.at(index).get();
}

std::optional<texture_pixels_t> TexturePrefetch::TakeByName(std::string_view name) {
    auto const found = std::find(names_.begin(), names_.end(), name);
    if (threads_.empty() || found == names_.end())
        return std::nullopt;
    std::future<texture_pixels_t>& result = results_[static_cast<std::size_t>(found - names_.begin())];
    // get() leaves a future invalid, so this check turns a repeated request into nullopt.
    if (!result.valid())
        return std::nullopt;
    return result.get();
}

}  // namespace game
