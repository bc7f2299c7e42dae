/*
 * Synthesises mono sample buffers from seeded noise, oscillators and filters. One-shots are filled
 * in time order, because filters and phase counters carry state from one sample to the next, and
 * are shaped by envelopes. Loops come from a per-sample lambda handed to make_loop, or grow by
 * mixing events into an existing buffer with wrapping tails. Noise and filter state is local to a
 * call, so one effect does not disturb another.
 */
#include "audio/effect_kit.h"

#include <algorithm>

namespace audio_synth {

mono impact(impact_t const& p) {
    noise_source noise(p.seed);
    svf crunch;
    mono out(frames_of(p.length));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The factor starts at 0.6 + 0.4 + 0.6 = 1.6 and settles towards 0.6: an 80 Hz thump
        // begins at 128 Hz, is near 92 Hz after 10 ms and heads for 48 Hz.
        double const hz = p.thump_hz * (0.6 + 0.4 * std::exp(-t / 0.05) + 0.6 * std::exp(-t / 0.01));
        // Phase is summed in cycles because the pitch moves; sin(2 pi * hz * t) with a changing hz
        // would sound the wrong pitch.
        phase += hz / k_rate;
        float const thump = static_cast<float>(std::sin(k_two_pi * phase)) * env_hit(t, 0.002f, p.thump_decay);
        float const grit = crunch.low(noise.next(), p.noise_hz, 0.9f) * env_hit(t, 0.001f, p.noise_decay);
        out[i] = thump + p.noise_level * grit;
    }
    fade_out(out, 1, frames_of(0.01));
    return out;
}

mono modal(std::vector<partial_t> const& partials, float length, float strike_noise, std::uint64_t seed) {
    noise_source noise(seed);
    mono out(frames_of(length));
    for (partial_t const& p : partials) {
        // The pitch of a partial is fixed, so its phase is simply w * i and needs no running sum.
        double const w = k_two_pi * p.hz / k_rate;
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] += p.level * static_cast<float>(std::sin(w * static_cast<double>(i))) * env_hit(seconds(i), 0.0008f, p.decay);
        }
    }
    svf click;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // With strike_noise at 0 the click adds nothing, and the seed no longer matters.
        out[i] += strike_noise * click.high(noise.next(), 2000.0f) * env_hit(seconds(i), 0.0003f, 0.004f);
    }
    fade_out(out, 1, frames_of(0.02));
    return out;
}

mono whoosh(float from_hz, float to_hz, float q, float length, float peak_at, std::uint64_t seed) {
    noise_source noise(seed);
    svf filter;
    mono out(frames_of(length));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const x = seconds(i) / length;
        // The sweep moves by equal ratios, so halfway from 200 to 800 Hz is 400 Hz, not 500. Both
        // ends must be above zero.
        float const hz = from_hz * std::pow(to_hz / from_hz, x);
        // peak_at is a fraction of the length, not seconds. With 0.25, x = 0.625 gives 1 - 0.375 /
        // 0.75 = 0.5, squared to 0.25 below. The swell ends close to zero, so no fade_out follows.
        float const swell = x < peak_at ? x / peak_at : 1.0f - (x - peak_at) / (1.0f - peak_at);
        out[i] = filter.band(noise.next(), hz, q) * swell * swell;
    }
    return out;
}

mono noise_bed(noise_bed_t const& p) {
    noise_source noise(p.seed);
    svf filter;
    low_pass rumble(p.low_hz);
    std::size_t const frames = frames_of(p.length);
    // The third argument is capped at half a second and at a quarter of the loop: 0.5 s for a 4 s
    // bed, 0.25 s for a 1 s bed.
    return make_loop(frames, 1, frames_of(std::min(0.5f, p.length / 4.0f)), [&](std::size_t i, int) {
        // Folds time back into the loop, so an index at 4.25 s of a 4 s bed asks centre and level
        // for 0.25 s.
        float const t = std::fmod(seconds(i), p.length);
        float const white = noise.next();
        // level may be left empty and then counts as 1; centre has no such fallback and must be
        // set.
        float const level = p.level ? p.level(t) : 1.0f;
        return level * filter.band(white, p.centre(t), p.q) + p.low_mix * rumble.step(white);
    });
}

void soften_loop(mono& loop, float cutoff_hz) {
    low_pass filter(cutoff_hz);
    // This pass only warms up the filter and discards its output, so the second pass still reads
    // unfiltered samples.
    for (float x : loop) filter.step(x);
    for (float& x : loop) x = filter.step(x);
}

void scatter_each(mono& loop, int count, float min_gain, bool even, std::uint64_t seed,
                  std::function<mono(int i)> const& make) {
    noise_source rng(seed);
    for (int i = 0; i < count; ++i) {
        // Even spacing of 4 events gives 0, 0.25, 0.5 and 0.75 of the loop. It draws no random
        // number for the time, so the gains then use different draws than with random times.
        double const at = even ? static_cast<double>(i) / count : rng.unit();
        float const gain = min_gain + (1.0f - min_gain) * rng.unit();
        // make runs in index order, once per event, so a recipe with its own random source gets
        // repeatable results.
        mix_into(loop, static_cast<std::size_t>(at * static_cast<double>(loop.size())), make(i), gain, true);
    }
}

void scatter(mono& loop, mono const& event, int count, float min_gain, bool even, std::uint64_t seed) {
    scatter_each(loop, count, min_gain, even, seed, [&](int) { return event; });
}

mono engine_loop(float fire_hz, float body_hz, float roughness, float wobble, float length, std::uint64_t seed) {
    noise_source noise(seed);
    svf body;
    svf air;
    std::size_t const frames = frames_of(length);
    // Whole firing cycles over the loop, so the pulse train meets itself at the seam.
    double const cycles = std::round(fire_hz * length);
    double phase = 0.0;
    return make_loop(frames, 1, frames_of(0.05), [&](std::size_t i, int) {
        float const t = seconds(i);
        // The wobble makes exactly one turn over the loop and averages out, leaving the total
        // number of firing cycles whole.
        double const speed = 1.0 + wobble * std::sin(k_two_pi * t / length);
        // 30.3 Hz over 2 s rounds from 60.6 to 61 cycles, so the engine really fires at 30.5 Hz on
        // average. A product below 0.5 rounds to 0 and the phase never advances.
        phase += cycles / length * speed / k_rate;
        double const f = phase - std::floor(phase);
        // Each firing jumps to 1 and decays to about 0.0025 by mid-cycle, before roughness is
        // applied.
        float const pulse = static_cast<float>(std::exp(-f * 12.0)) * (1.0f + roughness * noise.next());
        float const tone = body.low(pulse, body_hz, 2.0f);
        return tone + 0.15f * air.band(noise.next(), body_hz * 4.0f, 1.0f) * (0.5f + pulse);
    });
}

mono voice(voice_t const& p) {
    noise_source noise(p.seed);
    svf f1;
    svf f2;
    mono out(frames_of(p.length));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        phase += p.pitch(t) / k_rate;
        double const x = phase - std::floor(phase);
        // A glottal-like pulse: a rounded sawtooth.
        float source = static_cast<float>(1.0 - 2.0 * x * x);
        // Growl scales the source between 1 - growl and 1, so 0.4 swings it from 0.6 to 1. The
        // jitter draws from the same noise as the breath, so turning growl on also changes the
        // breath samples.
        float const rough = p.growl > 0.0f ? 1.0f - p.growl * (0.5f + 0.5f * static_cast<float>(std::sin(k_two_pi * 37.0 * t + 3.0 * noise.unit()))) : 1.0f;
        source = source * rough + p.breath * noise.next();
        float const shaped = f1.band(source, p.formant1, 4.0f) + 0.6f * f2.band(source, p.formant2, 5.0f);
        out[i] = shaped * p.level(t);
    }
    fade_out(out, 1, frames_of(0.02));
    return out;
}

mono chirp(float from_hz, float to_hz, float length) {
    mono out(frames_of(length));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const x = seconds(i) / length;
        phase += (from_hz + (to_hz - from_hz) * x) / k_rate;
        // The squared half sine is zero at the start and nearly so at the end, so chirps can be
        // placed side by side without a fade.
        float const env = std::sin(static_cast<float>(std::numbers::pi) * x);
        out[i] = static_cast<float>(std::sin(k_two_pi * phase)) * env * env;
    }
    return out;
}

mono blip(float from_hz, float to_hz, float length, float decay, float harmonics) {
    mono out(frames_of(length));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        float const x = t / length;
        phase += from_hz * std::pow(to_hz / from_hz, x) / k_rate;
        // Third and fifth harmonics at 1/3 and 1/5 level are the first terms of a square wave;
        // harmonics = 0 leaves a pure sine. The fifth passes the 24 kHz limit once the sweep
        // exceeds 4800 Hz.
        double const s = std::sin(k_two_pi * phase) + harmonics * std::sin(3.0 * k_two_pi * phase) / 3.0 +
                         harmonics * std::sin(5.0 * k_two_pi * phase) / 5.0;
        out[i] = static_cast<float>(s) * env_hit(t, 0.002f, decay);
    }
    fade_out(out, 1, frames_of(0.005));
    return out;
}

void overlay(mono& a, mono const& b, float at, float gain) {
    std::size_t const start = frames_of(at);
    // Only grows `a`, filling any gap with silence, so a phrase can be built up from an empty
    // buffer.
    if (a.size() < start + b.size()) a.resize(start + b.size(), 0.0f);
    mix_into(a, start, b, gain, false);
}

}  // namespace audio_synth
