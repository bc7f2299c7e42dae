#include "kestel_src/ogg_decoder.h"

// The header's ready-made stdio callbacks are not used (and would be unused statics here).
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Frames asked of libvorbisfile at a time: keeps every sample count far inside its `int` arithmetic.
constexpr std::uint64_t k_read_chunk_frames = 1 << 16;

constexpr std::uint64_t k_unknown_position = ~std::uint64_t{0};

// libvorbisfile's callbacks over the file in memory.
std::size_t read_memory(void* out, std::size_t size, std::size_t count, void* source) {
    auto& file = *static_cast<detail::ogg_memory_file*>(source);
    if (size == 0)
        return 0;
    std::size_t const items = std::min(count, (file.bytes.size() - file.position) / size);
    if (items == 0)
        return 0;
    std::memcpy(out, file.bytes.data() + file.position, items * size);
    file.position += items * size;
    return items;
}

int seek_memory(void* source, ogg_int64_t offset, int whence) {
    auto& file = *static_cast<detail::ogg_memory_file*>(source);
    auto const size = static_cast<ogg_int64_t>(file.bytes.size());
    ogg_int64_t const base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(file.position)
                                                  : size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    if (offset < -base || offset > size - base)
        return -1;
    file.position = static_cast<std::size_t>(base + offset);
    return 0;
}

long tell_memory(void* source) {
    return static_cast<long>(static_cast<detail::ogg_memory_file*>(source)->position);
}

// A decoded sample in [-1, 1] as 16 bits: scaled by 32768, rounded to nearest, clamped; a damaged
// stream's values outside the range (or not numbers) stay defined.
std::int16_t to_s16(float sample) {
    if (std::isnan(sample))
        return 0;
    float const scaled = std::clamp(sample * 32768.0f, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(std::lround(scaled));
}

// Reads up to `frames` frames of the first logical stream into `out` (interleaved). Returns the frames
// read (at least one); 0 at the stream's end, where the next logical stream of a chained file begins
// or where the stream cannot go on; -1 at a hole in the data (lost or damaged pages), after which
// reading may go on. With `mix_down` the stream has two channels and `out` gets one: the mean of the
// two 16-bit samples, truncated toward zero.
long read_frames(OggVorbis_File& stream, std::uint64_t channels, std::uint64_t frames, std::int16_t* out,
                 bool mix_down) {
    float** pcm = nullptr;
    int link = 0;
    long const read =
        ov_read_float(&stream, &pcm, static_cast<int>(std::min(frames, k_read_chunk_frames)), &link);
    if (read == OV_HOLE)
        return -1;
    if (read <= 0 || link != 0)
        return 0;
    if (mix_down) {
        for (long i = 0; i < read; ++i)
            out[i] = static_cast<std::int16_t>(
                (std::int32_t{to_s16(pcm[0][i])} + std::int32_t{to_s16(pcm[1][i])}) / 2);
        return read;
    }
    for (long i = 0; i < read; ++i) {
        for (std::uint64_t c = 0; c < channels; ++c)
            out[static_cast<std::uint64_t>(i) * channels + c] = to_s16(pcm[c][i]);
    }
    return read;
}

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

// Opens libvorbisfile over the file from its first byte; none, with the error, when it cannot.
std::unique_ptr<OggVorbis_File, ogg_decoder::stream_closer> ogg_decoder::open_vorbis(
    detail::ogg_memory_file& file, int& error) {
    // Seekable callbacks: libvorbisfile finds the stream's length and seeks sample-exactly.
    ov_callbacks const callbacks{
        .read_func = read_memory, .seek_func = seek_memory, .close_func = nullptr, .tell_func = tell_memory};
    file.position = 0;
    auto stream = std::make_unique<OggVorbis_File>();
    // On failure libvorbisfile has cleared the stream already.
    error = ov_open_callbacks(&file, stream.get(), nullptr, 0, callbacks);
    if (error != 0)
        return nullptr;
    return std::unique_ptr<OggVorbis_File, stream_closer>(stream.release());
}

void ogg_decoder::stream_closer::operator()(OggVorbis_File* stream) const noexcept {
    ov_clear(stream);
    std::default_delete<OggVorbis_File>{}(stream);
}

ogg_decoder::ogg_decoder(std::vector<std::uint8_t>&& file_bytes) : file_{.bytes = std::move(file_bytes)} {
    int error = 0;
    stream_ = open_vorbis(file_, error);
    KESTEL_ASSERT_MSG(error == 0, "ogg vorbis open error:" << error << "bytes:" << file_.bytes.size());

    vorbis_info const* const info = ov_info(stream_.get(), 0);
    KESTEL_ASSERT(info != nullptr);
    KESTEL_ASSERT_MSG(info->channels == 1 || info->channels == 2,
                      "the mixer plays 1 or 2 channels; the file has:" << info->channels);
    KESTEL_ASSERT_MSG(info->rate >= static_cast<long>(k_min_source_rate) &&
                          info->rate <= static_cast<long>(k_max_source_rate),
                      "ogg sample rate out of range:" << info->rate);
    channels_ = static_cast<std::uint64_t>(info->channels);
    source_rate_ = static_cast<std::uint64_t>(info->rate);
    sample_rate_ = audio::k_output_rate;
    // 0 when the stream's pages state no length (a damaged file): streamed, such a file is empty;
    // decoded whole, it gives what decodes.
    ogg_int64_t const length = ov_pcm_total(stream_.get(), 0);
    source_frames_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    total_frames_ = source_rate_ == sample_rate_ ? source_frames_
                                                 : resampled_frames(source_frames_, source_rate_, sample_rate_);

    // Room for one device buffer's worth, so the mixer's requests never allocate on the audio thread.
    window_.reserve(std::uint64_t{audio::k_output_buffer_frames} * channels_);
    if (source_rate_ != sample_rate_) {
        source_.reserve((std::uint64_t{audio::k_output_buffer_frames} * source_rate_ / sample_rate_ + 3) * channels_);
    }
    // Until the sound plays, only the file and the window's room stay.
    stream_.reset();
    stream_position_ = 0;
}

bool ogg_decoder::mix_down_to_one_channel() {
    if (channels_ != 2 || source_rate_ != sample_rate_ || stream_position_ != 0 || window_frames_ != 0)
        return false;
    mix_down_ = true;
    channels_ = 1;
    return true;
}

void ogg_decoder::open_stream() {
    std::call_once(open_once_, [this] {
        int error = 0;
        stream_ = open_vorbis(file_, error);
        // The open leaves the stream at its first frame.
        stream_position_ = 0;
        stream_opened_.store(stream_ != nullptr, std::memory_order_release);
    });
}

ogg_decoder::~ogg_decoder() {
    // The stream reads the file through its callbacks: close it before the bytes go.
    stream_.reset();
}

std::uint64_t ogg_decoder::buffer_bytes() const {
    return file_.bytes.size() + (window_.capacity() + source_.capacity()) * sizeof(std::int16_t);
}

void ogg_decoder::fill_window(std::uint64_t start, std::uint64_t count) {
    open_stream();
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
    if (wanted > 0 && stream_) {
        bool positioned = first == stream_position_;
        if (!positioned && first <= static_cast<std::uint64_t>(INT64_MAX)) {
            // Sample-exact: the next read starts at `first`. Fails past the stream's end or where the
            // pages around `first` are damaged.
            positioned = ov_pcm_seek(stream_.get(), static_cast<ogg_int64_t>(first)) == 0;
        }
        if (positioned) {
            while (got < wanted) {
                long const read =
                    read_frames(*stream_, channels_, wanted - got, out + got * channels_, mix_down_);
                if (read <= 0)
                    break;
                got += static_cast<std::uint64_t>(read);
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
    return ogg_decode_all_s16(decoder);
}

std::optional<audio::wave_holder> ogg_decode_all_s16(ogg_decoder& decoder) {
    KESTEL_ASSERT_MSG(decoder.stream_position_ == 0 && decoder.window_frames_ == 0 && decoder.source_count_ == 0,
                      "decoding whole needs a decoder that has not been read from");
    std::uint64_t const channels = decoder.channels_;
    decoder.open_stream();
    KESTEL_ASSERT_MSG(decoder.stream_ != nullptr, "ogg vorbis file did not open again");
    KESTEL_ASSERT_MSG(decoder.total_frames_ <= k_max_whole_frames,
                      "ogg too long to decode whole, frames:" << decoder.total_frames_);

    // The buffer grows with what really decodes, never sized from the header's claim. Decoding stops
    // at the stream's length, or past the cap when the stream does not state one.
    std::uint64_t const cap = k_max_whole_frames * decoder.source_rate_ / decoder.sample_rate_;
    std::uint64_t const limit = decoder.source_frames_ > 0 ? decoder.source_frames_ : cap + 1;
    std::vector<std::int16_t> pcm;
    std::uint64_t frames = 0;
    // A hole in the data (lost or damaged pages) is stepped over: the frames around it are what
    // decodes. Each hole is at least one page of 27 bytes or more, which bounds how many there are.
    std::uint64_t holes_left = decoder.file_.bytes.size() / 27 + 1;
    while (frames < limit) {
        std::uint64_t const want = std::min(limit - frames, k_read_chunk_frames);
        pcm.resize((frames + want) * channels);
        long const read =
            read_frames(*decoder.stream_, channels, want, pcm.data() + frames * channels, decoder.mix_down_);
        if (read == 0 || (read < 0 && holes_left-- == 0))
            break;
        if (read > 0)
            frames += static_cast<std::uint64_t>(read);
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

audio::wave_holder ogg_streamed_wave(std::unique_ptr<ogg_decoder> decoder) {
    KESTEL_ASSERT(decoder != nullptr);
    audio::wave_holder wave;
    wave.frame_count = decoder->total_frames();
    wave.channels = static_cast<std::int32_t>(decoder->channels());
    wave.sample_rate = static_cast<std::int32_t>(decoder->sample_rate());
    wave.decoder = std::move(decoder);
    return wave;
}

}  // namespace kestel
