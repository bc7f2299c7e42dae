#pragma once
// Ogg Vorbis sounds for the mixer, decoded by libvorbisfile in one of two ways:
// - whole, at load time: `ogg_decode_all_s16` gives a wave of interleaved 16-bit samples;
// - streamed: an `ogg_decoder` keeps the compressed file in memory, and the mixer asks it for one
//   device buffer's worth of frames at a time on the audio thread (`fill_window`). libvorbis's
//   decoding state (codebooks and buffers, 65 KiB and more) exists only from the first play on
//   (`open_stream`), so a streamed sound that never plays costs no more than its file.
//
// Both deliver frames at the mixer's output rate (`audio::k_output_rate`): a file with another rate
// is resampled on the way out, so the mixer can copy frames one to one.
//
// A file is untrusted input. Everything its headers claim (channels, rate, length) is checked before
// it sizes anything, and a file that cannot be opened or that the mixer cannot play throws
// `util::exception` from the constructor. Once open, a damaged stream decodes as silence where its
// data fails. Only the first logical stream of a chained file plays.
//
// libvorbisfile rather than stb_vorbis: stb_vorbis trusts the lengths and counts of the comment
// header (writing past its allocations), asserts on damaged pages while seeking and converts samples
// with undefined shifts; libvorbis checks what it reads and is fuzzed continuously upstream.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kestel_src/wave_holder.h"

struct OggVorbis_File;

namespace kestel {

namespace detail {
// The compressed file as libvorbisfile's callbacks read it: the bytes and the read position.
struct ogg_memory_file {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};
}  // namespace detail

class ogg_decoder {
public:
    // Takes the whole file; libvorbisfile reads it in place for the decoder's whole life. The file is
    // opened to check it and to read its channels, rate and length, then its decoding state is let go
    // until `open_stream`.
    explicit ogg_decoder(std::vector<std::uint8_t>&& file_bytes);
    ~ogg_decoder();
    ogg_decoder(ogg_decoder const&) = delete;
    ogg_decoder& operator=(ogg_decoder const&) = delete;

    // Before the first read, on the thread that owns the decoder: from now on it delivers one channel,
    // each frame the mean of the file's two 16-bit samples truncated toward zero, so a stereo effect
    // that is heard in one channel can stream. Only a two-channel file at the output rate can; for any
    // other the decoder is left as it is and the answer is false.
    bool mix_down_to_one_channel();

    // Game threads, before a mixer channel plays the sound: opens the decoding state again. The first
    // call opens it, every later one returns at once; calls from several threads at once are safe.
    // Should the file fail to open again (memory), the sound streams as silence.
    void open_stream();
    // Whether the decoding state is open.
    bool stream_open() const { return stream_opened_.load(std::memory_order_acquire); }

    // Audio thread (or the loading thread that owns the decoder); opens the stream first when nothing
    // did before. Afterwards the window holds exactly the output frames [start, start + count);
    // frames the file does not deliver (past its end, or where its data is damaged) are zero. A
    // request that continues where the stream stopped decodes on without seeking. Room for one
    // device buffer is reserved at construction; a larger request grows the buffers.
    void fill_window(std::uint64_t start, std::uint64_t count);

    // Interleaved window samples: window_frames() x channels() of them.
    std::int16_t const* window_samples() const { return window_.data(); }
    std::uint64_t window_start() const { return window_start_; }
    std::uint64_t window_frames() const { return window_frames_; }
    // Frames per channel at the output rate.
    std::uint64_t total_frames() const { return total_frames_; }
    // 1 or 2: the channels delivered (1 for a file mixed down).
    std::uint64_t channels() const { return channels_; }
    // The rate the frames come out at: always the mixer's output rate.
    std::uint64_t sample_rate() const { return sample_rate_; }
    // The file's own rate.
    std::uint64_t source_rate() const { return source_rate_; }
    // Bytes held by the decoder's buffers: the file and the sample buffers (reserved capacity).
    // libvorbis's own state (codebooks, decoding blocks) is not counted.
    std::uint64_t buffer_bytes() const;

private:
    struct stream_closer {
        void operator()(OggVorbis_File* stream) const noexcept;
    };
    friend std::optional<audio::wave_holder> ogg_decode_all_s16(ogg_decoder& decoder);

    static std::unique_ptr<OggVorbis_File, stream_closer> open_vorbis(detail::ogg_memory_file& file,
                                                                      int& error);

    // Decodes the file's frames [first, first + count) into `out` (count x channels samples), zeroing
    // what the stream does not deliver.
    void read_source(std::uint64_t first, std::uint64_t count, std::int16_t* out);
    // fill_window for a file whose rate differs from the output rate.
    void resample_window(std::uint64_t start, std::uint64_t count);

    // Read by the stream through its callbacks: stays where it is for the stream's whole life.
    detail::ogg_memory_file file_;
    // None until `open_stream`; set once, under `open_once_`, and kept for the decoder's life.
    std::unique_ptr<OggVorbis_File, stream_closer> stream_;
    std::once_flag open_once_;
    std::atomic<bool> stream_opened_{false};
    std::vector<std::int16_t> window_;
    std::uint64_t window_start_ = 0;
    std::uint64_t window_frames_ = 0;
    std::uint64_t total_frames_ = 0;
    std::uint64_t channels_ = 0;
    std::uint64_t sample_rate_ = 0;
    // The file has two channels and the decoder delivers their mean as one (`channels_` is 1).
    bool mix_down_ = false;

    std::uint64_t source_rate_ = 0;
    // The file's length in its own frames; 0 when the stream does not say.
    std::uint64_t source_frames_ = 0;
    // The next file frame the stream delivers without a seek; k_unknown_position after a failure.
    std::uint64_t stream_position_ = 0;
    // Resampling only: the decoded file frames [source_start_, source_start_ + source_count_) that
    // the last window was interpolated from, kept so the next window can continue from them.
    std::vector<std::int16_t> source_;
    std::uint64_t source_start_ = 0;
    std::uint64_t source_count_ = 0;
};

// Decodes a whole file into a wave of 16-bit samples at the output rate, without a decoder. A stereo
// file whose two channels are identical in every frame becomes one channel (half the memory). A file
// without audio gives an empty wave with 0 channels. Always engaged: failures throw
// `util::exception`. Loading threads; touches nothing shared.
std::optional<audio::wave_holder> ogg_decode_all_s16(std::vector<std::uint8_t> file_bytes);
// The same from a decoder that has not been read from yet, so a loader can open a file once, look at
// its length and channels, and then either decode it whole or stream it. The decoder is left at the
// file's end and is of no further use.
std::optional<audio::wave_holder> ogg_decode_all_s16(ogg_decoder& decoder);

// A streamed sound: no samples, the decoder's length, channels and rate, and the decoder itself.
audio::wave_holder ogg_streamed_wave(std::unique_ptr<ogg_decoder> decoder);

}  // namespace kestel
