#pragma once
// The game's registry of loaded sounds. Registering a wave hands the wave itself to the platform
// audio handler under a new numeric id, and records the name -> id index and a running total of the
// memory the waves use. Filled by the music and sound-effect loaders; read by whoever plays a sound
// by name.
//
// Worker thread only: the index and the audio handler's wave tables take no lock, so registration
// must not overlap lookups on other threads (the audio thread reads channel slots, never the tables).

#include <cstdint>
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

    // Sorted byte-wise ascending, no duplicates.
    std::vector<std::string> const& Names() const { return names_; }
    // Parallel to Names(): entry i is the wave id of name i.
    std::vector<std::uint64_t> const& Ids() const { return ids_; }
    // Bytes of every wave ever registered; never reduced.
    std::uint64_t TotalBytes() const { return total_bytes_; }

private:
    std::vector<std::string> names_;
    std::vector<std::uint64_t> ids_;
    std::uint64_t total_bytes_ = 0;
};

}  // namespace game::ns_audio
