#pragma once
// The game's registry of loaded sounds. Registering a wave hands the wave itself to the platform
// audio handler under a new numeric id, and records the name -> id index and a running total of the
// memory the waves use. Filled by the music and sound-effect loaders; read by whoever plays a sound
// by name.
//
//   std::uint64_t const id = pool.Insert(audio, "sounds/menu_click0.ogg", std::move(wave));
//   if (auto const found = pool.Find("sounds/menu_click0.ogg")) audio.play(*found, ...);
//
// Any thread: one lock covers the index and the registration in the audio handler's wave tables, so
// a registration never overlaps a lookup through the pool. The audio handler's own lookup of a wave
// (`play`) is not under this lock: the game plays on the thread that registers, the worker. The
// audio handler keeps every wave where it put it (its tables are node-based and never shrink), so a
// channel of the audio thread that plays a wave is never moved under by a later registration.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestel::audio {
class audio_handler;
struct wave_holder;
}  // namespace kestel::audio

namespace game::ns_audio {

class WavePool {
public:
    // Registers `wave` with `audio` under a new id from the process-wide counter (the first is 1000)
    // and points `name` at it, replacing an earlier entry of the same name (whose wave stays
    // registered under its old id). Adds the wave's size to the total. Returns the id; the caller's
    // holder is left empty.
    std::uint64_t Insert(kestel::audio::audio_handler& audio, std::string_view name,
                         kestel::audio::wave_holder&& wave);
    // The id registered under `name`; none when nothing is.
    std::optional<std::uint64_t> Find(std::string_view name) const;

    // Copies taken under the lock. Sorted byte-wise ascending, no duplicates.
    std::vector<std::string> Names() const;
    // Parallel to Names(): entry i is the wave id of name i.
    std::vector<std::uint64_t> Ids() const;
    // Bytes of every wave ever registered; never reduced.
    std::uint64_t TotalBytes() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<std::uint64_t> ids_;
    std::uint64_t total_bytes_ = 0;
};

}  // namespace game::ns_audio
