/*
 * Keeps two parallel vectors, names in sorted order and ids at the same positions, so lookups are
 * binary searches. Insert changes both under one hold of the mutex, so no reader sees them out of
 * step. Names and Ids each take the lock for themselves, so an Insert may fall between the two
 * calls.
 */
#include "game_src/audio/wave_pool.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "kestel_src/audio_handler.h"
#include "kestel_src/ogg_decoder.h"

namespace game::ns_audio {

namespace {

// Wave ids of the whole process, first 1000.
std::atomic<std::uint64_t> g_next_wave_id{1000};

// A streamed wave's decoder state beyond its two buffers, in bytes: the figure the memory total
// has always used for it.
constexpr std::uint64_t k_decoder_overhead_bytes = 1864;

std::uint64_t wave_bytes(kestel::audio::wave_holder const& wave) {
    if (wave.decoder) return wave.decoder->buffer_bytes() + k_decoder_overhead_bytes;
    return wave.samples.size() * sizeof(std::int16_t);
}

}  // namespace

std::uint64_t WavePool::Insert(kestel::audio::audio_handler& audio, std::string_view name,
                               kestel::audio::wave_holder&& wave) {
    // Measured first, because the wave is moved into the audio handler below.
    std::uint64_t const bytes = wave_bytes(wave);
    std::lock_guard const lock(mutex_);
    total_bytes_ += bytes;
    std::uint64_t const id = g_next_wave_id.fetch_add(1);
    audio.insert_wave(id, std::move(wave));

    // Drops a reused name and its id together, so the entries after them still match by position.
    auto const old = std::lower_bound(names_.begin(), names_.end(), name);
    if (old != names_.end() && *old == name) {
        auto const index = std::distance(names_.begin(), old);
        names_.erase(old);
        ids_.erase(ids_.begin() + index);
    }
    auto const at = std::lower_bound(names_.begin(), names_.end(), name);
    // Taken before the emplace, which invalidates the iterator. Adding b as id 1002 to names a, c
    // with ids 1000, 1001 gives index 1 and ids 1000, 1002, 1001.
    auto const index = std::distance(names_.begin(), at);
    names_.emplace(at, name);
    ids_.insert(ids_.begin() + index, id);
    return id;
}

std::vector<std::string> WavePool::Names() const {
    std::lock_guard const lock(mutex_);
    return names_;
}

std::vector<std::uint64_t> WavePool::Ids() const {
    std::lock_guard const lock(mutex_);
    return ids_;
}

std::uint64_t WavePool::TotalBytes() const {
    std::lock_guard const lock(mutex_);
    return total_bytes_;
}

// The id registered under `name`; none when nothing is.
std::optional<std::uint64_t> WavePool::Find(std::string_view name) const {
    std::lock_guard const lock(mutex_);
    auto const at = std::lower_bound(names_.begin(), names_.end(), name);
    // The search stops at the first name not less than the wanted one, which may be a different
    // name.
    if (at == names_.end() || *at != name) return std::nullopt;
    return ids_[static_cast<std::size_t>(std::distance(names_.begin(), at))];
}

}  // namespace game::ns_audio
