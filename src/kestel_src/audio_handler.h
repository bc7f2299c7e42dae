#pragma once
// The game's one audio output. The handler owns the mixer state: the open device, the registered
// sounds and 128 channel slots. The game registers sounds (game::ns_audio::WavePool), starts them with `play`
// and steers each playing channel through the handle `play` returned. The windowing layer's audio
// thread calls `mix_channels` for every output buffer and sums the active channels into it.
//
// The device is opened by `engine_initialize` (the activate callback), paused by `pause_device`
// (deactivate) and closed by `reset_device` (quit).
//
// Threads: `mix_channels` runs on the audio thread; `play`, the channel operations, `insert_wave`,
// `resume_device` and `set_output_limit` on the game's threads; the device calls on the main thread.
// No lock guards the mixer state. A slot's state is the hand-over: `play` fills only a slot the audio
// thread has let go of, then releases it as playing; `stop_channel` marks a slot stopping and the
// audio thread frees it at its next pass (or `play` reuses it at once while no callback runs).

#include <cstdint>
#include <memory>

#include "kestel_src/wave_holder.h"

namespace kestel::audio {

// Output format every callback sees: 48000 frames/s, interleaved stereo float.
inline constexpr int k_output_rate = 48000;
inline constexpr int k_output_channels = 2;
inline constexpr int k_output_buffer_frames = 1024;
// Sounds that can play at once.
inline constexpr std::uint64_t k_mixer_channels = 128;

// What `play` returns, and the handle the game keeps to steer the channel. The handle is current
// while the slot's play id still equals `play_id`; once the slot is reused, operations through the
// old handle do nothing.
struct play_result_t {
    std::uint64_t channel = 0;
    bool started = false;
    std::int64_t play_id = -1;  // -1 when nothing started
};

struct mixer_state;

class audio_handler {
public:
    audio_handler();
    ~audio_handler();
    audio_handler(audio_handler const&) = delete;
    audio_handler& operator=(audio_handler const&) = delete;

    // Main thread. Opens the device on first success (the device enumerated last is tried first),
    // then unpauses it; sets running even when no device opened.
    void engine_initialize();
    // Main thread: pause an open device and clear running.
    void pause_device();
    // Game threads: unpause an open device and set running.
    void resume_device();
    // Main thread: when initialised, close the device and replace the mixer state with a fresh one
    // (every registered wave and channel is dropped; wave ids held by the game become invalid).
    void reset_device();

    bool initialized() const;
    bool device_open() const;
    bool running() const;
    int obtained_rate() const;
    int obtained_buffer_frames() const;
    // Output frames the mixer has filled into device buffers since construction or the last
    // `reset_device` (any thread). Read in a game frame, it marks a recording of the output: nothing
    // that game frame starts or changes afterwards is heard before this frame of the recording.
    std::uint64_t mixed_frames() const;

    // Game threads. Every output sample is clamped to [-limit, +limit]; 1 at construction.
    void set_output_limit(float limit);

    // Registers a wave under `id` (the game's wave pool hands out ids): id -> frame count and
    // id -> wave, the wave moved in. An id already present leaves both tables and `wave` unchanged
    // and returns false. Throws when the wave is malformed (more than two channels, fewer samples
    // than its frame count, a streamed wave without its decoder). Not safe against a concurrent
    // `play`: the game registers and plays from its worker thread.
    bool insert_wave(std::uint64_t id, wave_holder&& wave);
    // The frame count registered for `id`; 0 for an unknown id.
    std::uint64_t wave_frame_count(std::uint64_t id) const;

    // Starts a registered wave on the first free channel. `volume` is in [0, 1] (the mixer applies
    // volume^e as gain), `pan` in [-1, 1] (negative is left), `start_fraction` in [0, 1] picks the
    // first frame. The play id counter advances even when nothing starts: with no free channel, or
    // an unknown wave id (logged), the result is not started and its play id is -1. A streamed wave's
    // decoder opens its decoding state here on its first play (see ogg_decoder::open_stream).
    play_result_t play(std::uint64_t wave_id, bool one_shot, float volume, float pan, float start_fraction);

    // Channel operations through a handle; each does nothing unless the handle is current.
    bool is_current(play_result_t const& handle) const;
    void stop_channel(play_result_t const& handle);
    // The mixer glides to these targets, one step per device buffer.
    void set_channel_volume_pan(play_result_t const& handle, float volume, float pan);
    // true: the channel stops at its end; false: it loops.
    void set_channel_one_shot(play_result_t const& handle, bool one_shot);
    // The next frame the channel mixes, or 0 once it is at its end (or the handle is stale).
    std::uint64_t get_channel_position(play_result_t const& handle) const;

    // The device's user data: pass it to `mix_channels`.
    mixer_state& state() { return *state_; }

private:
    std::unique_ptr<mixer_state> state_;
};

// The device callback: fills `len` bytes of interleaved stereo float samples from the channels of
// `mixer` (a `mixer_state*`). Audio thread; takes no lock and allocates only when a streamed sound's
// decoder window grows.
void mix_channels(void* mixer, std::uint8_t* out, int len) noexcept;

}  // namespace kestel::audio
