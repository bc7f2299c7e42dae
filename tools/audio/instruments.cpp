/*
 * Renders single notes and drum hits into mono buffers. Each function sizes its buffer from the
 * hold or decay time plus a tail, then walks it frame by frame, turning the index into seconds and
 * shaping an oscillator or noise with envelopes. Phases, filters and noise sources are locals, so
 * a render carries nothing over to the next, and filters and phases must advance once per frame in
 * order. Levels are not normalised; the gain belongs to whoever mixes the note.
 */
#include "audio/instruments.h"

#include <algorithm>

namespace audio_synth {

namespace {

// A band-limited-enough sawtooth for the pitches the songs use (the aliasing of a naive saw is far
// below the filters that follow it).
float saw(double phase) { return static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0); }

}  // namespace

mono pluck(double hz, double length, float bright, std::uint64_t seed) {
    noise_source noise(seed);
    // One cycle in whole frames. Truncation makes the tuning coarser for high notes, and the
    // minimum of 2 keeps line[next] a different cell from line[pos].
    std::size_t const period = std::max<std::size_t>(2, static_cast<std::size_t>(k_rate / hz));
    std::vector<float> line(period);
    low_pass shape(1500.0f + 9000.0f * bright);
    // The pick is one period of filtered noise; bright moves the cutoff from 1500 Hz at 0 to 10500
    // Hz at 1.
    for (float& s : line) s = shape.step(noise.next());
    mono out(frames_of(length + 1.2));
    std::size_t pos = 0;
    // The gain per trip round the line is twice this: 0.997 at bright 0, 0.9994 at 1. It has to
    // stay below 0.5, which bright 1.25 would reach, or the string stops dying away.
    float const keep = 0.4985f + 0.0012f * bright;
    float const release_from = static_cast<float>(length);
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::size_t const next = (pos + 1) % period;
        float const v = line[pos];
        // Averaging two neighbours damps high frequencies faster than low ones, so the tone
        // darkens as it rings.
        line[pos] = keep * (v + line[next]);
        pos = next;
        float const t = seconds(i);
        // After the hold the string is muted with a 0.12 s time constant. The 1.2 s tail is ten of
        // those, which leaves about 0.00005 of the level.
        float const damp = t > release_from ? std::exp(-(t - release_from) / 0.12f) : 1.0f;
        out[i] = v * damp;
    }
    fade_out(out, 1, frames_of(0.01));
    return out;
}

mono bell(double hz, double decay) {
    // Partial ratios of a tuned bell: hum, prime, tierce, quint, nominal and two upper ones.
    struct partial_t {
        double ratio;
        float level;
        float decay_scale;
    };
    partial_t const partials[] = {{0.5, 0.35f, 1.4f}, {1.0, 1.0f, 1.0f}, {1.19, 0.45f, 0.8f}, {1.5, 0.3f, 0.6f},
                                  {2.0, 0.5f, 0.5f},  {2.51, 0.2f, 0.35f}, {3.01, 0.12f, 0.25f}};
    // The hum decays 1.4 times slower than the prime, so this buffer covers only about 3.2 of its
    // decays (4.5 / 1.4); the fade at the end takes care of the rest.
    mono out(frames_of(decay * 4.5));
    for (auto const& p : partials) {
        double const f = hz * p.ratio;
        // Partials close to half the sample rate or above it would fold back as false low tones,
        // so high notes lose their upper partials.
        if (f > 0.45 * k_rate) continue;
        float const d = static_cast<float>(decay) * p.decay_scale;
        for (std::size_t i = 0; i < out.size(); ++i) {
            float const t = seconds(i);
            // Partials are summed, and their levels add up to 2.92, so a bell can peak well above
            // 1.
            out[i] += p.level * static_cast<float>(std::sin(k_two_pi * f * t)) * env_hit(t, 0.002f, d);
        }
    }
    fade_out(out, 1, frames_of(0.05));
    return out;
}

mono keys(double hz, double length, float hardness) {
    mono out(frames_of(length + 0.8));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The modulation index sets the brightness: at hardness 1 it starts at 2.8, is about 1.2
        // after 0.25 s and settles at 0.3, close to a plain sine.
        float const index = hardness * 2.5f * std::exp(-t / 0.25f) + 0.3f;
        // The modulator runs at the carrier's own frequency, which keeps the sidebands on whole
        // multiples of hz.
        double const mod = std::sin(k_two_pi * hz * 1.0 * t) * index;
        // The product of both envelopes lets a held key die away by itself, while letting go early
        // still cuts it short.
        float const amp = env_hit(t, 0.004f, 1.2f) * env_gate(t, 0.0f, static_cast<float>(length), 0.5f);
        out[i] = amp * static_cast<float>(std::sin(k_two_pi * hz * t + mod) +
                                          0.15 * std::sin(k_two_pi * hz * 14.0 * t) * std::exp(-t / 0.02));
    }
    fade_out(out, 1, frames_of(0.01));
    return out;
}

mono mallet(double hz, float decay) {
    mono out(frames_of(decay * 5.0));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // Each higher partial dies sooner: with decay 0.3 the one at 3.93 gets 0.06 s, and the one
        // at 9.2 is a fixed 10 ms knock.
        out[i] = static_cast<float>(std::sin(k_two_pi * hz * t)) * env_hit(t, 0.001f, decay) +
                 0.35f * static_cast<float>(std::sin(k_two_pi * hz * 3.93 * t)) * env_hit(t, 0.001f, decay * 0.2f) +
                 0.12f * static_cast<float>(std::sin(k_two_pi * hz * 9.2 * t)) * env_hit(t, 0.0005f, 0.01f);
    }
    fade_out(out, 1, frames_of(0.01));
    return out;
}

mono pad(double hz, double length, float attack, float release, float cutoff_hz) {
    // The tail equals the release handed to env_gate. There is no fade_out here or in the other
    // voices down to bass, so keep each tail at least as long as its release.
    mono out(frames_of(length + release));
    // Three saws a few cents apart (-11, 0, +13).
    double const steps[] = {hz * std::pow(2.0, -0.11 / 12.0) / k_rate, hz / k_rate, hz * std::pow(2.0, 0.13 / 12.0) / k_rate};
    // Staggered starting phases keep the three saws from jumping together at the onset.
    double phases[] = {0.0, 0.31, 0.67};
    svf filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        float v = 0.0f;
        for (int k = 0; k < 3; ++k) {
            phases[k] += steps[k];
            v += saw(phases[k]);
        }
        v += 0.6f * static_cast<float>(std::sin(k_two_pi * hz * 0.5 * t));
        // Sways the cutoff by 15% either way every 3.3 s: 1000 Hz moves between 850 and 1150.
        float const wobble = 1.0f + 0.15f * static_cast<float>(std::sin(k_two_pi * 0.3 * t));
        out[i] = filter.low(v / 3.0f, cutoff_hz * wobble, 0.8f) *
                 env_gate(t, attack, static_cast<float>(length), release);
    }
    return out;
}

mono strings(double hz, double length, float attack) {
    mono out(frames_of(length + 0.6));
    double const detune[] = {-0.08, 0.07, 0.15, -0.14};  // semitones
    double steps[4];
    for (int k = 0; k < 4; ++k) steps[k] = hz * std::pow(2.0, detune[k] / 12.0) / k_rate;
    double phases[] = {0.0, 0.21, 0.52, 0.77};
    svf filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The vibrato reaches its full depth of 0.4% only after 0.4 s; at 0.2 s it is half that,
        // so the onset stays steady.
        double const vibrato = 1.0 + 0.004 * std::sin(k_two_pi * 5.2 * t) * std::min(1.0, t / 0.4);
        float v = 0.0f;
        for (int k = 0; k < 4; ++k) {
            // The phase is accumulated because the pitch varies; computing it as frequency times t
            // would make it jump whenever the vibrato moves.
            phases[k] += steps[k] * vibrato;
            v += saw(phases[k]);
        }
        float const amp = env_gate(t, attack, static_cast<float>(length), 0.5f);
        // The cutoff follows the loudness, from 900 Hz at silence to 3300 Hz at full level, so the
        // tone brightens as the bow digs in.
        out[i] = filter.low(v * 0.25f, static_cast<float>(900.0 + 2400.0 * amp), 0.7f) * amp;
    }
    return out;
}

mono brass(double hz, double length, float brightness) {
    mono out(frames_of(length + 0.25));
    double phase_a = 0.0;
    double phase_b = 0.5;
    svf filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        phase_a += hz / k_rate;
        // The second saw is 0.4% sharp, so the pair beats slowly: once a second at 250 Hz.
        phase_b += hz * 1.004 / k_rate;
        float const amp = env_gate(t, 0.015f, static_cast<float>(length), 0.2f);
        // The hit envelope opens the filter for the attack and the gate holds part of it open. At
        // brightness 1 with the gate at 1, the cutoff falls towards 1300 Hz as the hit dies.
        float const open = 400.0f + brightness * 4500.0f * env_hit(t, 0.03f, 0.25f) + 900.0f * amp;
        out[i] = filter.low(0.5f * (saw(phase_a) + saw(phase_b)), open, 1.1f) * amp;
    }
    return out;
}

mono flute(double hz, double length, std::uint64_t seed) {
    noise_source noise(seed);
    svf breath;
    mono out(frames_of(length + 0.3));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        double const vibrato = 1.0 + 0.006 * std::sin(k_two_pi * 5.0 * t) * std::min(1.0, t / 0.3);
        phase += hz * vibrato / k_rate;
        float const amp = env_gate(t, 0.06f, static_cast<float>(length), 0.18f);
        // All three harmonics are read from one phase, so the vibrato bends them together.
        float const tone = static_cast<float>(std::sin(k_two_pi * phase) + 0.18 * std::sin(2.0 * k_two_pi * phase) +
                                              0.06 * std::sin(3.0 * k_two_pi * phase));
        float const air = breath.band(noise.next(), static_cast<float>(hz * 2.0), 2.0f);
        // Breath noise is strongest at the onset, where the hit envelope can lift its factor from
        // 0.5 to 1.5.
        out[i] = amp * (tone + 0.25f * air * (0.5f + env_hit(t, 0.02f, 0.1f)));
    }
    return out;
}

mono chip(double hz, double length, float duty) {
    mono out(frames_of(length + 0.05));
    low_pass soften(6000.0f);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        phase += hz / k_rate;
        // The fractional phase lies in [0, 1), so duty is the share of the cycle spent at +1; at 0
        // or 1 the wave would be constant.
        float const square = (phase - std::floor(phase)) < duty ? 1.0f : -1.0f;
        out[i] = soften.step(square) * env_gate(t, 0.003f, static_cast<float>(length), 0.04f) *
                 (0.7f + 0.3f * std::exp(-t / 0.1f));
    }
    return out;
}

mono bass(double hz, double length, float growl) {
    mono out(frames_of(length + 0.12));
    double phase = 0.0;
    svf filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        phase += hz / k_rate;
        float const amp = env_gate(t, 0.005f, static_cast<float>(length), 0.1f) * (0.75f + 0.25f * std::exp(-t / 0.15f));
        float const body = static_cast<float>(std::sin(k_two_pi * phase));
        // growl sets both the level of the saw and how far its filter opens. At 1 the cutoff
        // starts at 1200 Hz and is about 630 Hz after 0.12 s; at 0 only the sine is left.
        float const edge = filter.low(saw(phase), 300.0f + 900.0f * growl * std::exp(-t / 0.12f), 1.2f);
        out[i] = amp * (body + growl * edge);
    }
    return out;
}

mono kick(float punch) {
    mono out(frames_of(0.45));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The pitch drop makes the thump: punch 0.8 starts at 136 Hz, passes 80 Hz after 35 ms and
        // ends near 48 Hz.
        double const hz = 48.0 + 110.0 * punch * std::exp(-t / 0.035);
        phase += hz / k_rate;
        out[i] = static_cast<float>(std::sin(k_two_pi * phase)) * env_hit(t, 0.001f, 0.16f) +
                 0.3f * punch * static_cast<float>(std::sin(k_two_pi * 1800.0 * t)) * env_hit(t, 0.0005f, 0.003f);
    }
    fade_out(out, 1, frames_of(0.02));
    return out;
}

mono snare(std::uint64_t seed, float tone_hz) {
    noise_source noise(seed);
    svf colour;
    mono out(frames_of(0.3));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The noise gets a longer decay than the tonal body, so the rattle outlasts the drum's
        // pitch.
        float const rattle = colour.high(noise.next(), 1800.0f) * env_hit(t, 0.001f, 0.07f);
        float const body = static_cast<float>(std::sin(k_two_pi * tone_hz * t)) * env_hit(t, 0.001f, 0.05f);
        out[i] = 0.8f * rattle + 0.6f * body;
    }
    fade_out(out, 1, frames_of(0.02));
    return out;
}

mono hat(std::uint64_t seed, bool open) {
    noise_source noise(seed);
    svf colour;
    mono out(frames_of(open ? 0.35 : 0.08));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        out[i] = colour.high(noise.next(), 7500.0f, 1.2f) * env_hit(t, 0.0005f, open ? 0.12f : 0.018f);
    }
    fade_out(out, 1, frames_of(0.01));
    return out;
}

mono clap(std::uint64_t seed) {
    noise_source noise(seed);
    svf colour;
    mono out(frames_of(0.3));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // Three quick claps then the room's tail.
        float env = env_hit(t, 0.0005f, 0.08f);
        // Taking the maximum instead of the sum keeps overlapping claps from piling up. Before a
        // later clap starts, t - at is negative, so env_hit must not return anything positive
        // there.
        for (float at : {0.0f, 0.011f, 0.022f}) env = std::max(env, env_hit(t - at, 0.0005f, 0.006f));
        out[i] = colour.band(noise.next(), 1300.0f, 1.5f) * env;
    }
    fade_out(out, 1, frames_of(0.02));
    return out;
}

mono tom(double hz) {
    mono out(frames_of(0.5));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The pitch starts half as high again and settles on hz: a 190 Hz tom begins at 285 Hz.
        phase += hz * (1.0 + 0.5 * std::exp(-t / 0.03)) / k_rate;
        out[i] = static_cast<float>(std::sin(k_two_pi * phase)) * env_hit(t, 0.001f, 0.18f);
    }
    fade_out(out, 1, frames_of(0.02));
    return out;
}

mono crash(std::uint64_t seed, float length) {
    noise_source noise(seed);
    svf colour;
    mono out(frames_of(length));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The decay scales with the buffer, so four decays fit whatever the length.
        out[i] = colour.high(noise.next(), 4000.0f, 0.6f) * env_hit(t, 0.002f, length / 4.0f);
    }
    fade_out(out, 1, frames_of(0.05));
    return out;
}

mono shaker(std::uint64_t seed) {
    noise_source noise(seed);
    svf colour;
    mono out(frames_of(0.1));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The 15 ms attack turns the noise into a swish rather than a tick.
        out[i] = colour.band(noise.next(), 6000.0f, 1.0f) * env_hit(t, 0.015f, 0.03f);
    }
    fade_out(out, 1, frames_of(0.01));
    return out;
}

mono boom(std::uint64_t seed) {
    noise_source noise(seed);
    svf colour;
    mono out(frames_of(1.6));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The sub falls from 98 Hz to 38 Hz and is about 60 Hz after 0.08 s.
        phase += (38.0 + 60.0 * std::exp(-t / 0.08)) / k_rate;
        out[i] = static_cast<float>(std::sin(k_two_pi * phase)) * env_hit(t, 0.002f, 0.45f) +
                 0.5f * colour.low(noise.next(), 2500.0f) * env_hit(t, 0.001f, 0.06f);
    }
    fade_out(out, 1, frames_of(0.05));
    return out;
}

}  // namespace audio_synth
