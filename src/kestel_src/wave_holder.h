#pragma once
// One registered sound of the mixer: either decoded 16-bit samples, or a streaming Ogg decoder that
// the audio thread reads from while the sound plays. Built on loading threads (see ogg_decoder.h),
// then moved into the mixer's wave table, where it stays until the whole mixer state is replaced.

#include <cstdint>
#include <memory>
#include <vector>

namespace kestel {

class ogg_decoder;

namespace audio {

struct wave_holder {
    // Interleaved by channel; empty for a streamed sound.
    std::vector<std::int16_t> samples;
    // Frames per channel. For a decoded sound `samples` holds at least frame_count x channels values.
    std::uint64_t frame_count = 0;
    // 1 or 2; 0 only in an empty sound.
    std::int32_t channels = 0;
    // Frames per second. The mixer copies frames one to one at its output rate, so the Ogg decoders
    // deliver every sound at that rate (resampling a file that has another) and record it here.
    std::int32_t sample_rate = 0;
    // The streaming decoder of a streamed sound; none for a decoded one.
    std::unique_ptr<ogg_decoder> decoder;

    wave_holder();
    // Moving swaps every field, so a moved-from holder is left empty.
    wave_holder(wave_holder&& other) noexcept;
    wave_holder& operator=(wave_holder&& other) noexcept;
    ~wave_holder();

    void swap(wave_holder& other) noexcept;
};

}  // namespace audio
}  // namespace kestel
