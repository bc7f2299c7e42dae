#pragma once
// The signal building blocks of the sound and music synthesis: a portable noise source, filters,
// envelopes and the buffer operations that make loops seamless. Everything is mono float in [-1, 1]
// at 48000 frames/s unless a function says otherwise.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace audio_synth {

constexpr int k_rate = 48000;
constexpr double k_two_pi = 2.0 * std::numbers::pi;

using mono = std::vector<float>;

// A finished sound: `samples` interleaved by `channels`, to be encoded at Vorbis quality `quality`.
struct sound_t {
    std::string name;
    int channels = 1;
    std::vector<float> samples;
    float quality = 0.3f;
};

inline std::size_t frames_of(double seconds) { return static_cast<std::size_t>(std::lround(seconds * k_rate)); }
inline float seconds(std::size_t frame) { return static_cast<float>(frame) / k_rate; }
// Equal temperament, A4 = midi 69 = 440 Hz.
inline double midi_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// splitmix64: small, fast and the same on every platform (the standard distributions are not).
class noise_source {
public:
    explicit noise_source(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next_u64() {
        state_ += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    float next() { return static_cast<float>(static_cast<double>(next_u64() >> 40) / double(1ull << 23) - 1.0); }
    // Uniform in [0, 1).
    float unit() { return 0.5f * (next() + 1.0f); }
    // Uniform integer in [0, n).
    int below(int n) { return static_cast<int>(next_u64() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// Chamberlin state-variable filter, band-pass output; centre and Q may change every sample. Stable
// for centres below about a sixth of the rate; `svf` below has no such limit.
class band_pass {
public:
    float step(float x, float centre_hz, float q) {
        float const f = 2.0f * std::sin(static_cast<float>(std::numbers::pi) * centre_hz / k_rate);
        low_ += f * band_;
        float const high = x - low_ - band_ / q;
        band_ += f * high;
        return band_;
    }

private:
    float low_ = 0.0f;
    float band_ = 0.0f;
};

// Trapezoidal state-variable filter (stable at any cutoff below Nyquist): low, band and high outputs.
class svf {
public:
    struct out_t {
        float low;
        float band;
        float high;
    };
    out_t step(float x, float cutoff_hz, float q) {
        if (cutoff_hz != cutoff_) {
            // The tangent is the costly part; most callers hold the cutoff for many samples.
            cutoff_ = cutoff_hz;
            g_ = std::tan(std::numbers::pi * std::min<double>(cutoff_hz, 0.45 * k_rate) / k_rate);
        }
        double const g = g_;
        double const k = 1.0 / q;
        double const a1 = 1.0 / (1.0 + g * (g + k));
        double const v3 = x - ic2_;
        double const v1 = a1 * ic1_ + g * a1 * v3;
        double const v2 = ic2_ + g * v1;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        double const low = v2;
        double const band = v1;
        return {static_cast<float>(low), static_cast<float>(band), static_cast<float>(x - k * band - low)};
    }
    float low(float x, float hz, float q = 0.707f) { return step(x, hz, q).low; }
    float band(float x, float hz, float q) { return step(x, hz, q).band; }
    float high(float x, float hz, float q = 0.707f) { return step(x, hz, q).high; }

private:
    double ic1_ = 0.0;
    double ic2_ = 0.0;
    float cutoff_ = -1.0f;
    double g_ = 0.0;
};

class low_pass {
public:
    explicit low_pass(float cutoff_hz) : a_(1.0f - std::exp(static_cast<float>(-k_two_pi) * cutoff_hz / k_rate)) {}
    float step(float x) { return y_ += a_ * (x - y_); }

private:
    float a_;
    float y_ = 0.0f;
};

class high_pass {
public:
    explicit high_pass(float cutoff_hz) : low_(cutoff_hz) {}
    float step(float x) { return x - low_.step(x); }

private:
    low_pass low_;
};

// Attack-then-exponential-decay envelope: 0 at t = 0, 1 at `attack`, e^-1 `decay` seconds later.
inline float env_hit(float t, float attack, float decay) {
    if (t < 0.0f) return 0.0f;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Attack, hold at 1 until `length`, then a linear release of `release` seconds.
inline float env_gate(float t, float attack, float length, float release) {
    if (t < 0.0f) return 0.0f;
    float const rise = attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f;
    if (t <= length) return rise;
    return rise * std::max(0.0f, 1.0f - (t - length) / release);
}

// Scales so the loudest sample is `peak`; leaves Vorbis's ringing headroom below full scale.
void normalise(std::vector<float>& samples, float peak);

// Multiplies by `gain`.
void scale(std::vector<float>& samples, float gain);

// A short linear fade at the end of a one-shot, so it stops without a click.
void fade_out(std::vector<float>& samples, int channels, std::size_t fade_frames);

// A loop of `frames` frames from a generator of (frame, channel) -> sample that is called in frame
// order for frames + fade frames: the extra frames are blended into the start with an equal-power
// fade, so the loop's last frame runs on into its first without a click.
std::vector<float> make_loop(std::size_t frames, int channels, std::size_t fade,
                             std::function<float(std::size_t, int)> const& generate);

// Adds `src` × `gain` into `dst` from frame `start`; with `wrap` the part past the end continues at
// the start (the way a loop's tails ring on into its next lap), else it is dropped.
void mix_into(mono& dst, std::size_t start, mono const& src, float gain, bool wrap);

// A feedback echo that treats `buf` as a loop: the echoes of the end ring on into the start. `wet` is
// the level of the echo chain; the input stays in.
void loop_echo(mono& buf, double delay_s, float feedback, float wet, float damp_hz, bool wrap);

// A small Schroeder room (four combs, two all-passes) on `buf`, added at `wet`; with `wrap` the
// reverberation of the end rings on into the start.
void room(mono& buf, float wet, float size, bool wrap);

}  // namespace audio_synth
