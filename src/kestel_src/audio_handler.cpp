#include "kestel_src/audio_handler.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kestel_src/ogg_decoder.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace kestel::audio {

namespace {

// Each buffer moves the smoothed volume and pan this fraction of the way to their targets, so a
// change takes about three buffers (~64 ms) instead of clicking.
constexpr float k_glide = 0.8f;
// Gain = volume^e: a perceptual curve, so equal volume steps sound roughly equal.
constexpr float k_gain_exponent = 2.7182817f;
constexpr float k_s16_to_float = 1.0f / 32767.0f;
constexpr std::size_t k_bytes_per_frame = sizeof(float) * k_output_channels;

}  // namespace

// Who owns a channel slot's plain fields. The slot's state is the hand-over between the game's
// threads and the audio thread:
//   free     -> filling   `play` claims the slot (compare-exchange) and writes its fields;
//   filling  -> playing   `play` releases the filled slot to the audio thread;
//   playing  -> stopping  `stop_channel` asks the audio thread to let go;
//   playing  -> free      the audio thread, when a one-shot channel has reached its end;
//   stopping -> free      the audio thread's acknowledgement, at its next pass over the slot;
//   stopping -> filling   `play`, only while no callback is running (see `mixing`): with the device
//                         paused or closed no acknowledgement would ever come.
// So `play` never writes a slot the audio thread may still be mixing. Rejected: stopping by clearing
// the slot from the game thread at once, which let `play` refill it while a callback was still
// reading the old sound's end frame and samples.
enum class slot_state : std::uint8_t { free, filling, playing, stopping };

// One channel slot. The plain fields belong to whoever owns the slot by its state; the atomics are
// touched by both sides while the slot plays (relaxed: the state carries the ordering).
struct channel_t {
    std::uint64_t loop_start = 0;                 // where a looping channel continues after its end
    std::uint64_t end_frame = 0;                  // the wave's frame count
    wave_holder* wave = nullptr;                  // the wave being played
    float volume = 0.0f;                          // smoothed; audio thread once playing
    float pan = 0.0f;
    std::atomic<std::uint64_t> cursor{0};         // next frame to mix; written by the audio thread
    std::atomic<std::int64_t> play_id{-1};        // -1 in a never-used slot
    std::atomic<float> target_volume{0.0f};       // set by the game
    std::atomic<float> target_pan{0.0f};
    std::atomic<slot_state> state{slot_state::free};
    std::atomic<std::uint8_t> one_shot{1};        // 1: stops at end_frame; 0: loops
};

struct mixer_state {
    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID device_id = 0;
    std::uint8_t device_open = 0;
    // Map nodes never move, so a channel may point at a wave; waves are removed only with the whole
    // state, after the device (and with it any running callback) is closed.
    std::map<std::uint64_t, std::uint64_t> wave_frame_counts;
    std::map<std::uint64_t, wave_holder> waves;
    std::size_t channel_count = k_mixer_channels;
    std::array<channel_t, k_mixer_channels> channels;
    std::uint8_t initialised = 0;
    std::atomic<std::uint8_t> running{0};
    std::atomic<std::int64_t> next_play_id{1000};
    std::atomic<float> output_limit{1.0f};
    // 1 while mix_channels runs. Sequentially consistent with the slot states: a `play` that sees 0
    // after claiming a stopping slot knows that no callback is inside the mixer now, and that the
    // next one reads the slot's new state.
    std::atomic<std::uint8_t> mixing{0};
    // Frames every callback has filled so far.
    std::atomic<std::uint64_t> mixed_frames{0};
};

wave_holder::wave_holder() = default;
wave_holder::wave_holder(wave_holder&& other) noexcept { swap(other); }
wave_holder& wave_holder::operator=(wave_holder&& other) noexcept {
    swap(other);
    return *this;
}
wave_holder::~wave_holder() = default;

void wave_holder::swap(wave_holder& other) noexcept {
    std::swap(samples, other.samples);
    std::swap(frame_count, other.frame_count);
    std::swap(channels, other.channels);
    std::swap(sample_rate, other.sample_rate);
    std::swap(decoder, other.decoder);
}

namespace {

// Audio thread: a slot it has finished with goes back to `play`. A playing slot may have been asked
// to stop meanwhile; either way the audio thread is done with it.
void release_slot(channel_t& c) {
    slot_state expected = slot_state::playing;
    if (!c.state.compare_exchange_strong(expected, slot_state::free)) {
        expected = slot_state::stopping;
        c.state.compare_exchange_strong(expected, slot_state::free);
    }
}

// The game's volume and pan, made safe for the mixer: a NaN volume would stick in the glide forever,
// and a pan beyond +-1 would invert one side.
float sane_volume(float volume) { return std::isfinite(volume) ? volume : 0.0f; }
float sane_pan(float pan) { return std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f; }

// Game thread: takes the slot for filling when it is free, or stopping while no callback runs. A
// callback that is running may still read a stopping slot's fields, so that slot waits for the
// callback's acknowledgement instead.
bool claim_slot(mixer_state& s, channel_t& c) {
    slot_state expected = slot_state::free;
    if (c.state.compare_exchange_strong(expected, slot_state::filling)) return true;
    if (expected != slot_state::stopping || !c.state.compare_exchange_strong(expected, slot_state::filling)) return false;
    if (s.mixing.load() == 0) return true;
    c.state.store(slot_state::stopping);
    return false;
}

// Audio thread. The interleaved samples of `chunk` frames from `cursor` on: the wave's own samples,
// or a streamed wave's decoder window, refilled with exactly these frames when they are not all in it.
std::int16_t const* chunk_samples(wave_holder& wave, std::uint64_t cursor, std::uint64_t chunk) {
    auto const channels = static_cast<std::uint64_t>(wave.channels);
    if (!wave.decoder) return wave.samples.data() + cursor * channels;
    ogg_decoder& decoder = *wave.decoder;
    if (cursor < decoder.window_start() || cursor + chunk > decoder.window_start() + decoder.window_frames()) {
        decoder.fill_window(cursor, chunk);
    }
    return decoder.window_samples() + (cursor - decoder.window_start()) * channels;
}

// One fused multiply-add per output sample, gains fixed for the chunk.
void add_chunk(float* out, std::int16_t const* in, std::uint64_t frames, std::int32_t channels, float left_gain,
               float right_gain) {
    if (channels == 2) {
        for (std::uint64_t i = 0; i < frames; ++i) {
            out[2 * i] = std::fma(static_cast<float>(in[2 * i]), left_gain, out[2 * i]);
            out[2 * i + 1] = std::fma(static_cast<float>(in[2 * i + 1]), right_gain, out[2 * i + 1]);
        }
    } else {
        for (std::uint64_t i = 0; i < frames; ++i) {
            float const s = static_cast<float>(in[i]);
            out[2 * i] = std::fma(s, left_gain, out[2 * i]);
            out[2 * i + 1] = std::fma(s, right_gain, out[2 * i + 1]);
        }
    }
}

// Audio thread: adds one channel's next `frames` frames to `out` and advances its cursor.
void mix_channel(channel_t& c, float* out, std::uint64_t frames) {
    slot_state const state = c.state.load();
    if (state == slot_state::stopping) {
        release_slot(c);
        return;
    }
    if (state != slot_state::playing) return;
    wave_holder* const wave = c.wave;

    c.volume += (c.target_volume.load(std::memory_order_relaxed) - c.volume) * k_glide;
    c.pan += (c.target_pan.load(std::memory_order_relaxed) - c.pan) * k_glide;

    bool const one_shot = c.one_shot.load(std::memory_order_relaxed) != 0;
    std::uint64_t cursor = c.cursor.load(std::memory_order_relaxed);
    std::uint64_t const end = c.end_frame;
    if (one_shot && cursor >= end) {
        release_slot(c);
        return;
    }
    if (frames == 0 || cursor >= end) {
        c.cursor.store(cursor, std::memory_order_relaxed);
        return;
    }

    // A silent channel decodes and adds nothing, but keeps its place in time.
    bool const audible = c.volume > 0.0f;
    float const gain = audible ? std::min(1.0f, std::pow(c.volume, k_gain_exponent)) : 0.0f;
    float const left_gain = (c.pan > 0.0f ? gain * (1.0f - c.pan) : gain) * k_s16_to_float;
    float const right_gain = (c.pan < 0.0f ? gain * (1.0f + c.pan) : gain) * k_s16_to_float;

    std::uint64_t done = 0;
    while (done < frames && cursor < end) {
        std::uint64_t const chunk = std::min(frames - done, end - cursor);
        if (audible) {
            add_chunk(out + done * k_output_channels, chunk_samples(*wave, cursor, chunk), chunk, wave->channels,
                      left_gain, right_gain);
        }
        cursor += chunk;
        done += chunk;
        if (!one_shot && cursor >= end) cursor = c.loop_start + cursor % end;
    }
    c.cursor.store(cursor, std::memory_order_relaxed);
}

void sdl_audio_callback(void* userdata, Uint8* stream, int len) { mix_channels(userdata, stream, len); }

}  // namespace

void mix_channels(void* mixer, std::uint8_t* out, int len) noexcept {
    if (len <= 0) return;
    std::memset(out, 0, static_cast<std::size_t>(len));
    mixer_state& s = *static_cast<mixer_state*>(mixer);
    std::uint64_t const frames = static_cast<std::uint64_t>(len) / k_bytes_per_frame;
    // SDL hands over float-aligned buffers of the format asked for in engine_initialize.
    float* const samples = reinterpret_cast<float*>(out);
    s.mixing.store(1);
    for (std::size_t i = 0; i < s.channel_count; ++i) mix_channel(s.channels[i], samples, frames);
    s.mixing.store(0);

    // Clamped, never wrapped; fmin/fmax also turn a NaN sample into the limit.
    float const limit = s.output_limit.load(std::memory_order_relaxed);
    for (std::uint64_t i = 0; i < frames * k_output_channels; ++i) {
        samples[i] = std::fmin(std::fmax(samples[i], -limit), limit);
    }
    s.mixed_frames.fetch_add(frames, std::memory_order_relaxed);
}

audio_handler::audio_handler() : state_(std::make_unique<mixer_state>()) {}

audio_handler::~audio_handler() {
    LOG_I << "Killing audio_handler...";
    reset_device();
    state_.reset();
    LOG_I << "Killed audio_handler!";
}

void audio_handler::engine_initialize() {
    mixer_state& s = *state_;
    if (!s.initialised) {
        if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            LOG_E << "Could not initalize sdl audio";
        } else {
            int const count = SDL_GetNumAudioDevices(0);
            std::vector<std::string> names;
            for (int i = 0; i < count; ++i) {
                char const* name = SDL_GetAudioDeviceName(i, 0);
                if (!name) {
                    LOG_E << "audio device_name_ptr was null, idx:" << i;
                    continue;
                }
                LOG_I << "audio device" << i << "of" << count << ":" << name;
                names.emplace_back(name);
            }
            if (count < 0) {
                LOG_E << "audio num_devices was 0";
            } else {
                std::reverse(names.begin(), names.end());
                SDL_AudioSpec desired{};
                desired.freq = k_output_rate;
                desired.format = AUDIO_F32LSB;
                desired.channels = k_output_channels;
                desired.samples = k_output_buffer_frames;
                desired.callback = &sdl_audio_callback;
                desired.userdata = &s;
                for (auto const& name : names) {
                    SDL_AudioSpec obtained{};
                    SDL_AudioDeviceID const id = SDL_OpenAudioDevice(name.c_str(), 0, &desired, &obtained, 0);
                    if (id >= 2) {
                        s.obtained = obtained;
                        s.device_id = id;
                        s.device_open = 1;
                        s.initialised = 1;
                        break;
                    }
                    LOG_W << "audio could not initalize device name:" << name;
                }
                if (!s.device_open) LOG_E << "Could not open audio device";
            }
        }
    }
    if (s.device_open) SDL_PauseAudioDevice(s.device_id, 0);
    s.running.store(1);
}

void audio_handler::pause_device() {
    mixer_state& s = *state_;
    if (!s.running.load()) return;
    if (s.device_open) SDL_PauseAudioDevice(s.device_id, 1);
    s.running.store(0);
}

void audio_handler::resume_device() {
    mixer_state& s = *state_;
    if (s.running.load()) return;
    if (s.device_open) SDL_PauseAudioDevice(s.device_id, 0);
    s.running.store(1);
}

void audio_handler::reset_device() {
    if (!state_ || !state_->initialised) return;
    // Closing waits for a running callback, so no wave pointer is read after the state goes.
    if (state_->device_open) SDL_CloseAudioDevice(state_->device_id);
    state_ = std::make_unique<mixer_state>();
}

bool audio_handler::initialized() const { return state_->initialised != 0; }
bool audio_handler::device_open() const { return state_->device_open != 0; }
bool audio_handler::running() const { return state_->running.load() != 0; }
int audio_handler::obtained_rate() const { return state_->obtained.freq; }
int audio_handler::obtained_buffer_frames() const { return state_->obtained.samples; }
std::uint64_t audio_handler::mixed_frames() const {
    return state_->mixed_frames.load(std::memory_order_relaxed);
}

void audio_handler::set_output_limit(float limit) {
    // A NaN limit would disable the clamp; a negative one would flip it.
    state_->output_limit.store(std::isnan(limit) ? 1.0f : std::max(limit, 0.0f), std::memory_order_relaxed);
}

bool audio_handler::insert_wave(std::uint64_t id, wave_holder&& wave) {
    // The audio thread reads a wave without checks: a malformed one must never reach a channel.
    if (wave.frame_count > 0) {
        KESTEL_ASSERT_MSG(wave.channels == 1 || wave.channels == 2, "wave id:" << id << "channels:" << wave.channels);
        auto const channels = static_cast<std::uint64_t>(wave.channels);
        if (wave.decoder) {
            KESTEL_ASSERT_MSG(wave.decoder->channels() == channels && wave.frame_count <= wave.decoder->total_frames(),
                              "wave id:" << id << "frames:" << wave.frame_count);
        } else {
            KESTEL_ASSERT_MSG(wave.samples.size() / channels >= wave.frame_count,
                              "wave id:" << id << "frames:" << wave.frame_count << "samples:" << wave.samples.size());
        }
    }
    mixer_state& s = *state_;
    if (s.waves.count(id) != 0) return false;
    s.wave_frame_counts.emplace(id, wave.frame_count);
    s.waves.emplace(id, std::move(wave));
    return true;
}

std::uint64_t audio_handler::wave_frame_count(std::uint64_t id) const {
    auto const it = state_->wave_frame_counts.find(id);
    return it == state_->wave_frame_counts.end() ? 0 : it->second;
}

play_result_t audio_handler::play(std::uint64_t wave_id, bool one_shot, float volume, float pan, float start_fraction) {
    mixer_state& s = *state_;
    std::int64_t const play_id = s.next_play_id.fetch_add(1);
    auto const found = s.waves.find(wave_id);
    if (found == s.waves.end()) {
        LOG_W << "audio play: no wave with id" << wave_id;
        return {};
    }
    wave_holder& wave = found->second;
    // A streamed sound gets its decoding state here, on the game's thread, before the audio thread
    // first reads it (the slot's release below orders the two).
    if (wave.decoder)
        wave.decoder->open_stream();

    for (std::size_t i = 0; i < s.channel_count; ++i) {
        channel_t& c = s.channels[i];
        if (!claim_slot(s, c)) continue;

        std::uint64_t const frames = wave.frame_count;
        std::uint64_t start = 0;
        if (start_fraction >= 1.0f) {
            start = frames;
        } else if (start_fraction > 0.0f) {  // NaN starts at 0
            auto const rounded = static_cast<std::uint64_t>(std::llround(double{start_fraction} * double(frames)));
            start = std::min(rounded, frames);
        }
        volume = sane_volume(volume);
        pan = sane_pan(pan);

        c.one_shot.store(one_shot ? 1 : 0, std::memory_order_relaxed);
        c.loop_start = 0;
        c.end_frame = frames;
        c.cursor.store(start, std::memory_order_relaxed);
        c.target_volume.store(volume, std::memory_order_relaxed);
        c.volume = volume;
        c.target_pan.store(pan, std::memory_order_relaxed);
        c.pan = pan;
        c.play_id.store(play_id, std::memory_order_relaxed);
        c.wave = &wave;
        c.state.store(slot_state::playing, std::memory_order_release);
        return {.channel = i, .started = true, .play_id = play_id};
    }
    return {};
}

bool audio_handler::is_current(play_result_t const& handle) const {
    return handle.started && handle.play_id != -1 && handle.channel < state_->channel_count &&
           state_->channels[handle.channel].play_id.load(std::memory_order_relaxed) == handle.play_id;
}

void audio_handler::stop_channel(play_result_t const& handle) {
    if (!is_current(handle)) return;
    // The audio thread acknowledges at its next pass; a slot that finished meanwhile is free already.
    slot_state expected = slot_state::playing;
    state_->channels[handle.channel].state.compare_exchange_strong(expected, slot_state::stopping);
}

void audio_handler::set_channel_volume_pan(play_result_t const& handle, float volume, float pan) {
    if (!is_current(handle)) return;
    channel_t& c = state_->channels[handle.channel];
    c.target_volume.store(sane_volume(volume), std::memory_order_relaxed);
    c.target_pan.store(sane_pan(pan), std::memory_order_relaxed);
}

void audio_handler::set_channel_one_shot(play_result_t const& handle, bool one_shot) {
    if (is_current(handle)) state_->channels[handle.channel].one_shot.store(one_shot ? 1 : 0, std::memory_order_relaxed);
}

std::uint64_t audio_handler::get_channel_position(play_result_t const& handle) const {
    if (!is_current(handle)) return 0;
    channel_t const& c = state_->channels[handle.channel];
    std::uint64_t const cursor = c.cursor.load(std::memory_order_relaxed);
    return cursor < c.end_frame ? cursor : 0;
}

}  // namespace kestel::audio
