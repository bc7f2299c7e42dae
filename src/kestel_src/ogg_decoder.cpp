#include "kestel_src/ogg_decoder.h"

// Debian's libstb carries the implementation; this header gives only the declarations.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "kestel_src/audio_handler.h"
#include "util_src/exception.h"

namespace kestel {

namespace {

// Rates a sound file may have. Vorbis allows any positive rate; outside this range a file is taken
// as damaged rather than resampled by a factor of thousands.
constexpr std::uint64_t k_min_source_rate = 8000;
constexpr std::uint64_t k_max_source_rate = 192000;

// Whole decoding is for sound effects and short song layers: a longer file (20 minutes at the output
// rate, 220 MiB of stereo samples) is refused instead of filling memory. Streaming has no limit.
constexpr std::uint64_t k_max_whole_frames = std::uint64_t{audio::k_output_rate} * 60 * 20;

// Frames per stb_vorbis read: keeps every sample count far inside stb_vorbis's `int` arithmetic.
constexpr std::uint64_t k_read_chunk_frames = 1 << 16;

// stb_vorbis's arena: the first size tried, doubled while the open runs out of memory, up to the
// cap. A file from libvorbis needs about 190 KiB (mostly codebooks); stb_vorbis, left to malloc,
// would take whatever a damaged header asks for and leaks some of it when the header then fails.
constexpr std::size_t k_first_arena_bytes = 256 * 1024;
constexpr std::size_t k_max_arena_bytes = 4 * 1024 * 1024;

constexpr std::uint64_t k_unknown_position = ~std::uint64_t{0};

// Linear interpolation of a signal sampled at `source_rate` onto `out_rate`. `source` holds the
// interleaved source frames [source_first, source_first + source_count); frames outside read as
// silence. Writes the output frames [out_first, out_first + out_count) to `out`. Output frame j sits
// at source position j x source_rate / out_rate, computed exactly in integers so that a window
// decoded on its own matches the same frames of a whole decode bit for bit.
//
// Linear interpolation (rather than a windowed-sinc filter) keeps the audio thread cheap; the shipped
// sounds are at the output rate and never come here.
void resample_linear(std::int16_t const* source, std::uint64_t source_first, std::uint64_t source_count,
                     std::uint64_t channels, std::uint64_t source_rate, std::uint64_t out_rate,
                     std::uint64_t out_first, std::uint64_t out_count, std::int16_t* out) {
    auto sample = [&](std::uint64_t frame, std::uint64_t channel) -> std::int64_t {
        if (frame < source_first || frame - source_first >= source_count) return 0;
        return source[(frame - source_first) * channels + channel];
    };
    auto const rate = static_cast<std::int64_t>(out_rate);
    for (std::uint64_t j = 0; j < out_count; ++j) {
        std::uint64_t const position = (out_first + j) * source_rate;
        std::uint64_t const frame = position / out_rate;
        auto const frac = static_cast<std::int64_t>(position % out_rate);
        for (std::uint64_t c = 0; c < channels; ++c) {
            std::int64_t const sum = sample(frame, c) * (rate - frac) + sample(frame + 1, c) * frac;
            // Rounded to nearest, halves away from zero; stays between the two samples.
            std::int64_t const value = (sum >= 0 ? sum + rate / 2 : sum - rate / 2) / rate;
            out[j * channels + c] = static_cast<std::int16_t>(value);
        }
    }
}

// Frames of a file at `source_rate` once resampled to `out_rate` (the last one may interpolate
// toward silence).
std::uint64_t resampled_frames(std::uint64_t source_frames, std::uint64_t source_rate, std::uint64_t out_rate) {
    return (source_frames * out_rate + source_rate - 1) / source_rate;
}

bool is_dual_mono(std::vector<std::int16_t> const& interleaved) {
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        if (interleaved[i] != interleaved[i + 1]) return false;
    }
    return true;
}

}  // namespace

void ogg_decoder::stream_closer::operator()(stb_vorbis* stream) const noexcept { stb_vorbis_close(stream); }

ogg_decoder::ogg_decoder(std::vector<std::uint8_t>&& file_bytes) : file_bytes_(std::move(file_bytes)) {
    // stb_vorbis takes the length as an int.
    KESTEL_ASSERT_MSG(file_bytes_.size() <= static_cast<std::size_t>(INT_MAX),
                      "ogg file too large, bytes:" << file_bytes_.size());

    int error = VORBIS__no_error;
    for (std::size_t bytes = k_first_arena_bytes; bytes <= k_max_arena_bytes; bytes *= 2) {
        // operator new[] aligns to 16 bytes; stb_vorbis keeps 8-byte alignment inside the block.
        stb_arena_ = std::make_unique_for_overwrite<std::byte[]>(bytes);
        stb_arena_bytes_ = bytes;
        stb_vorbis_alloc const arena{reinterpret_cast<char*>(stb_arena_.get()), static_cast<int>(bytes)};
        stb_vorbis_.reset(stb_vorbis_open_memory(file_bytes_.data(), static_cast<int>(file_bytes_.size()), &error, &arena));
        if (error != VORBIS_outofmem) break;
    }
    KESTEL_ASSERT_MSG(error == VORBIS__no_error, "stb_vorbis error:" << error << "bytes:" << file_bytes_.size());
    KESTEL_ASSERT(stb_vorbis_ != nullptr);

    stb_vorbis_info const info = stb_vorbis_get_info(stb_vorbis_.get());
    KESTEL_ASSERT_MSG(info.channels == 1 || info.channels == 2,
                      "the mixer plays 1 or 2 channels; the file has:" << info.channels);
    KESTEL_ASSERT_MSG(info.sample_rate >= k_min_source_rate && info.sample_rate <= k_max_source_rate,
                      "ogg sample rate out of range:" << info.sample_rate);
    channels_ = static_cast<std::uint64_t>(info.channels);
    source_rate_ = info.sample_rate;
    sample_rate_ = audio::k_output_rate;
    // 0 when the stream's last page states no length (a damaged file): streamed, such a file is
    // empty; decoded whole, it gives what decodes.
    source_frames_ = stb_vorbis_stream_length_in_samples(stb_vorbis_.get());
    total_frames_ = source_rate_ == sample_rate_ ? source_frames_
                                                 : resampled_frames(source_frames_, source_rate_, sample_rate_);

    // Room for one device buffer's worth, so the mixer's requests never allocate on the audio thread.
    window_.reserve(std::uint64_t{audio::k_output_buffer_frames} * channels_);
    if (source_rate_ != sample_rate_) {
        source_.reserve((std::uint64_t{audio::k_output_buffer_frames} * source_rate_ / sample_rate_ + 3) * channels_);
    }

    int const seek_result = stb_vorbis_seek_start(stb_vorbis_.get());
    KESTEL_ASSERT(seek_result == 1);
    stream_position_ = 0;
}

ogg_decoder::~ogg_decoder() {
    // stb_vorbis reads the file bytes in place: close it before they go.
    stb_vorbis_.reset();
}

std::uint64_t ogg_decoder::buffer_bytes() const {
    return file_bytes_.size() + stb_arena_bytes_ + (window_.capacity() + source_.capacity()) * sizeof(std::int16_t);
}

void ogg_decoder::fill_window(std::uint64_t start, std::uint64_t count) {
    window_.resize(count * channels_);
    if (count > 0) {
        if (source_rate_ == sample_rate_) {
            read_source(start, count, window_.data());
        } else {
            resample_window(start, count);
        }
    }
    window_start_ = start;
    window_frames_ = count;
}

void ogg_decoder::read_source(std::uint64_t first, std::uint64_t count, std::int16_t* out) {
    std::uint64_t got = 0;
    // A cut file may decode a little past the length its last whole page states: that is its end.
    std::uint64_t const wanted =
        source_frames_ == 0 ? count : std::min(count, source_frames_ - std::min(first, source_frames_));
    if (wanted > 0) {
        bool positioned = first == stream_position_;
        if (!positioned && first <= UINT_MAX) {
            // Sample-exact: the next read starts at `first`. Fails (0) past the stream's end.
            positioned = stb_vorbis_seek(stb_vorbis_.get(), static_cast<unsigned>(first)) == 1;
        }
        if (positioned) {
            int const channels = static_cast<int>(channels_);
            while (got < wanted) {
                int const want = static_cast<int>(std::min(wanted - got, k_read_chunk_frames));
                int const read = stb_vorbis_get_samples_short_interleaved(stb_vorbis_.get(), channels,
                                                                          out + got * channels_, want * channels);
                got += static_cast<std::uint64_t>(std::max(read, 0));
                if (read < want) break;
            }
        }
        // After a short read the stream's position is not worth trusting: the next request seeks.
        stream_position_ = got == wanted ? first + wanted : k_unknown_position;
    }
    std::fill(out + got * channels_, out + count * channels_, std::int16_t{0});
}

void ogg_decoder::resample_window(std::uint64_t start, std::uint64_t count) {
    // Output frame j needs the file frame at or before its position and the one after it.
    std::uint64_t const first = start * source_rate_ / sample_rate_;
    std::uint64_t const last = (start + count - 1) * source_rate_ / sample_rate_ + 1;
    std::uint64_t const needed = last - first + 1;

    // Consecutive windows share a file frame or two: keep what is buffered and decode on from there.
    std::uint64_t kept = 0;
    std::uint64_t const buffered_end = source_start_ + source_count_;
    if (first >= source_start_ && first < buffered_end) {
        kept = std::min(buffered_end - first, needed);
        std::memmove(source_.data(), source_.data() + (first - source_start_) * channels_,
                     kept * channels_ * sizeof(std::int16_t));
    }
    source_.resize(needed * channels_);
    read_source(first + kept, needed - kept, source_.data() + kept * channels_);
    source_start_ = first;
    source_count_ = needed;

    resample_linear(source_.data(), first, needed, channels_, source_rate_, sample_rate_, start, count,
                    window_.data());
}

std::optional<audio::wave_holder> ogg_decode_all_s16(std::vector<std::uint8_t> file_bytes) {
    ogg_decoder decoder(std::move(file_bytes));
    std::uint64_t const channels = decoder.channels_;
    KESTEL_ASSERT_MSG(decoder.total_frames_ <= k_max_whole_frames,
                      "ogg too long to decode whole, frames:" << decoder.total_frames_);

    // The buffer grows with what really decodes, never sized from the header's claim. Decoding stops
    // at the stream's length, or past the cap when the stream does not state one.
    std::uint64_t const cap = k_max_whole_frames * decoder.source_rate_ / decoder.sample_rate_;
    std::uint64_t const limit = decoder.source_frames_ > 0 ? decoder.source_frames_ : cap + 1;
    std::vector<std::int16_t> pcm;
    std::uint64_t frames = 0;
    while (frames < limit) {
        std::uint64_t const want = std::min(limit - frames, k_read_chunk_frames);
        pcm.resize((frames + want) * channels);
        int const read = stb_vorbis_get_samples_short_interleaved(
            decoder.stb_vorbis_.get(), static_cast<int>(channels), pcm.data() + frames * channels,
            static_cast<int>(want * channels));
        frames += static_cast<std::uint64_t>(std::max(read, 0));
        if (static_cast<std::uint64_t>(std::max(read, 0)) < want) break;
    }
    KESTEL_ASSERT_MSG(frames <= cap, "ogg too long to decode whole, frames:" << frames);
    pcm.resize(frames * channels);

    audio::wave_holder wave;
    wave.sample_rate = audio::k_output_rate;
    if (frames == 0) return wave;

    std::uint64_t out_channels = channels;
    if (channels == 2 && is_dual_mono(pcm)) {
        for (std::uint64_t i = 0; i < frames; ++i) pcm[i] = pcm[2 * i];
        pcm.resize(frames);
        out_channels = 1;
    }
    if (decoder.source_rate_ != decoder.sample_rate_) {
        std::uint64_t const out_frames = resampled_frames(frames, decoder.source_rate_, decoder.sample_rate_);
        std::vector<std::int16_t> resampled(out_frames * out_channels);
        resample_linear(pcm.data(), 0, frames, out_channels, decoder.source_rate_, decoder.sample_rate_, 0,
                        out_frames, resampled.data());
        pcm = std::move(resampled);
        frames = out_frames;
    }
    pcm.shrink_to_fit();
    wave.samples = std::move(pcm);
    wave.frame_count = frames;
    wave.channels = static_cast<std::int32_t>(out_channels);
    return wave;
}

}  // namespace kestel
