#pragma once
// The building blocks of the sound effects: impacts, struck resonators, swept noise, noise beds that
// loop, engines, animal voices and short melodic phrases. Each returns mono samples at 48000 Hz.

#include <cstdint>
#include <functional>
#include <vector>

#include "audio/dsp.h"

namespace audio_synth {

// A blow on something: a falling low thump (`thump_hz` down to 0.6 of it), noise through a low-pass at
// `noise_hz` (the crunch or crack), both decaying; `length` in s.
struct impact_t {
    float thump_hz = 80.0f;
    float thump_decay = 0.08f;
    float noise_hz = 1500.0f;
    float noise_decay = 0.04f;
    float noise_level = 1.0f;
    float length = 0.4f;
    std::uint64_t seed = 1;
};
mono impact(impact_t const& p);

// A struck resonator (metal, wood, glass, bell): partials as (frequency, level, decay s).
struct partial_t {
    float hz;
    float level;
    float decay;
};
mono modal(std::vector<partial_t> const& partials, float length, float strike_noise, std::uint64_t seed);

// Noise through a band-pass that sweeps from `from_hz` to `to_hz`, swelling and fading over `length`.
mono whoosh(float from_hz, float to_hz, float q, float length, float peak_at, std::uint64_t seed);

// A seamless loop of filtered noise. `centre(t)` (Hz) and `level(t)` may move with time t in
// [0, length); give them whole cycles over the loop so the ends meet.
struct noise_bed_t {
    float length = 4.0f;
    float q = 0.8f;
    std::function<float(float t)> centre;
    std::function<float(float t)> level;
    float low_mix = 0.0f;  // added low-passed noise (rumble) below `low_hz`
    float low_hz = 200.0f;
    std::uint64_t seed = 1;
};
mono noise_bed(noise_bed_t const& p);

// A one-pole low-pass over a loop, run twice round so the filter's state meets itself at the seam.
void soften_loop(mono& loop, float cutoff_hz);

// Adds `event` into a loop of `length` s at `count` times drawn from the seed (or evenly spaced
// when `even`), with gains in [min_gain, 1]; tails wrap into the start.
void scatter(mono& loop, mono const& event, int count, float min_gain, bool even, std::uint64_t seed);
// The same, with a fresh event from `make(i)` for each of the `count` times.
void scatter_each(mono& loop, int count, float min_gain, bool even, std::uint64_t seed,
                  std::function<mono(int i)> const& make);

// A combustion engine that loops: firing pulses at `fire_hz` through a body resonance, with a
// slow wobble of `wobble` (fraction) over the loop.
mono engine_loop(float fire_hz, float body_hz, float roughness, float wobble, float length, std::uint64_t seed);

// An animal voice: a buzzy source whose pitch follows `pitch(t)` (Hz), through two formants, with
// `breath` of noise and a rough `growl` amplitude modulation; shaped by `level(t)`.
struct voice_t {
    float length = 1.0f;
    std::function<float(float t)> pitch;
    std::function<float(float t)> level;
    float formant1 = 700.0f;
    float formant2 = 1200.0f;
    float breath = 0.1f;
    float growl = 0.0f;
    std::uint64_t seed = 1;
};
mono voice(voice_t const& p);

// A chirp: a sine sweeping from `from_hz` to `to_hz` over `length` with a quick bell-shaped envelope.
mono chirp(float from_hz, float to_hz, float length);

// A sine sweep with a hit envelope (beeps, blips, zaps).
mono blip(float from_hz, float to_hz, float length, float decay, float harmonics);

// Appends `b` after `a` starting at `at` seconds (mixing any overlap).
void overlay(mono& a, mono const& b, float at, float gain);

}  // namespace audio_synth
