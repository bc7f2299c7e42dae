// The world's sounds: lifts, avalanches, vehicles and trains, animals, people and trees.

#include <algorithm>
#include <array>
#include <string>

#include "audio/effect_kit.h"
#include "audio/effects.h"

namespace audio_synth {

namespace {

// Synthesises the surroundings: machines, snow masses, animals, people and trees, each registered
// under its name with a builder. Machine loops start from a noise bed or an engine loop and get
// clanks or beeps mixed in at times derived from the loop's length, with wrapping on. Calls and
// growls go through voice, which is given pitch and level as functions of time, while blows and
// wing beats are layered from impacts and whooshes. Since loop periods and event times are tied
// together by numbers, a change of length has to be carried through to both.
mono with(mono a, mono const& b, float gain, float at = 0.0f) {
    overlay(a, b, at, gain);
    return a;
}

// A struck metal part: three partials that are not whole multiples of each other, the higher ones
// fading faster. The lifts and the train wheels share it.
mono clank(float hz, std::uint64_t seed) {
    return modal({{hz, 1.0f, 0.08f}, {hz * 2.3f, 0.6f, 0.05f}, {hz * 4.7f, 0.4f, 0.03f}}, 0.3f, 1.0f, seed);
}

// A chairlift or drag lift running: an electric hum, the cable's whirr, and the clunk of a chair
// over each roller. `pace` scales the speed.
mono lift_loop(float pace, std::uint64_t seed) {
    float const length = 4.0f;
    // The hum needs whole cycles in the 4 s loop, which holds when 400 * pace is whole: pace 1
    // gives 400 cycles and 1.35 gives 540. Another pace may leave a click at the seam.
    float const hum_hz = 100.0f * pace;
    mono loop = noise_bed({.length = length, .q = 3.0f, .centre = [=](float) { return 620.0f * pace; },
                           .level = [=](float t) { return 0.6f + 0.4f * std::sin(static_cast<float>(k_two_pi) * 4.0f * t / length); },
                           .low_mix = 0.8f, .low_hz = 160.0f, .seed = seed});
    // Halved before the hum and the clunks are added, so only the noise gets quieter.
    scale(loop, 0.5f);
    for (std::size_t i = 0; i < loop.size(); ++i) {
        double const t = seconds(i);
        loop[i] += 0.08f * static_cast<float>(std::sin(k_two_pi * hum_hz * t) + 0.4 * std::sin(k_two_pi * 2.0 * hum_hz * t));
    }
    // The number of clunks does not follow pace smoothly; a pace above 1 doubles it. The spacing
    // is 1.33 s with three clunks and 0.67 s with six.
    int const clunks = pace > 1.0f ? 6 : 3;
    for (int i = 0; i < clunks; ++i) {
        // Two clanks 0.09 s apart make one clunk. The first gets a new seed for each roller, up to
        // seed + 6, and the second keeps seed + 9, outside that range.
        mono const c = with(clank(180.0f, seed + 1 + static_cast<std::uint64_t>(i)), clank(260.0f, seed + 9), 0.7f, 0.09f);
        mix_into(loop, frames_of(length * i / clunks), c, 0.6f, true);
    }
    return loop;
}

// Centre and level make 2 and 3 whole cycles, so the loop closes, yet brightness and loudness
// drift against each other. The centre moves by 30 percent, 126 to 234 Hz for 180, and the level
// between 0.2 and 1.0.
mono rumble_loop(float length, float centre, std::uint64_t seed) {
    return noise_bed({.length = length, .q = 0.7f,
                      .centre = [=](float t) { return centre * (1.0f + 0.3f * std::sin(static_cast<float>(k_two_pi) * 2.0f * t / length)); },
                      .level = [=](float t) { return 0.6f + 0.4f * std::sin(static_cast<float>(k_two_pi) * 3.0f * t / length); },
                      .low_mix = 2.5f, .low_hz = 90.0f, .seed = seed});
}

// Each beat is a short whoosh with its own seed, 1 / rate seconds after the one before, and weaker
// than it. Six beats at rate 8 come 0.125 s apart and fall from gain 1 to 0.5. A count of zero
// gives an empty sound.
mono flaps(int count, float rate, std::uint64_t seed) {
    mono out;
    for (int i = 0; i < count; ++i) {
        float const gain = 1.0f - 0.6f * static_cast<float>(i) / static_cast<float>(count);
        overlay(out, whoosh(700.0f, 1500.0f, 1.2f, 0.07f, 0.3f, seed + static_cast<std::uint64_t>(i)), static_cast<float>(i) / rate, gain);
    }
    return out;
}

// A howl: up to the peak, held with vibrato, and down again.
mono howl(float start, float peak, float end, float length, std::uint64_t seed) {
    return voice({.length = length,
                  .pitch = [=](float t) {
                      float const x = t / length;
                      // The pitch reaches the peak at a quarter of the length and then glides in a
                      // straight line to the end value. For 330, 560, 450 and 2.6 s, it passes 445
                      // Hz at 0.325 s, peaks at 0.65 s and ends on 450. Both branches give the
                      // peak at x = 0.25, so there is no jump.
                      float const contour = x < 0.25f ? start + (peak - start) * x / 0.25f : peak + (end - peak) * (x - 0.25f) / 0.75f;
                      // The vibrato multiplies the contour, so its width of 1.2 percent stays even
                      // to the ear at high and low pitch.
                      return contour * (1.0f + 0.012f * std::sin(static_cast<float>(k_two_pi) * 5.5f * t));
                  },
                  .level = [=](float t) { return env_gate(t, 0.25f, length - 0.6f, 0.55f); },
                  .formant1 = 750.0f, .formant2 = 1150.0f, .breath = 0.08f, .growl = 0.0f, .seed = seed});
}

// The pitch wavers by 15 percent twice over the length, whatever that is. The second formant
// follows the first at 1.9 times its frequency, so f1 alone sets the size of the throat.
mono growl(float pitch, float length, float roughness, float f1, std::uint64_t seed) {
    return voice({.length = length,
                  .pitch = [=](float t) { return pitch * (1.0f + 0.15f * std::sin(static_cast<float>(k_two_pi) * 2.0f * t / length)); },
                  .level = [=](float t) { return env_gate(t, 0.08f, length - 0.25f, 0.2f); },
                  .formant1 = f1, .formant2 = f1 * 1.9f, .breath = 0.5f, .growl = roughness, .seed = seed});
}

// A very short burst of bright noise over a small thump gives the smack; body_hz changes only the
// thump. The trailing whoosh uses seed + 1, so callers use up two seeds.
mono slap(float body_hz, std::uint64_t seed) {
    return with(impact({.thump_hz = body_hz, .thump_decay = 0.03f, .noise_hz = 6000.0f, .noise_decay = 0.012f,
                        .noise_level = 2.5f, .length = 0.25f, .seed = seed}),
                whoosh(2500.0f, 1500.0f, 1.0f, 0.12f, 0.05f, seed + 1), 0.3f);
}

// Wheels over rail joints: the two bogies of each car, a pair of clacks each.
mono train_loop() {
    // Four cars of 1.2 s each fill the loop exactly, so the rhythm runs on over the seam. More
    // cars or another spacing need a new length.
    float const length = 4.8f;
    mono loop = rumble_loop(length, 180.0f, 0x7a1);
    scale(loop, 0.5f);
    for (int car = 0; car < 4; ++car) {
        // Offsets within a car: a pair of clacks 0.12 s apart, and the same pair 0.6 s later. The
        // last clack of the loop falls at 3.6 + 0.72 = 4.32 s.
        for (float at : {0.0f, 0.12f, 0.6f, 0.72f}) {
            mix_into(loop, frames_of(car * 1.2f + at), clank(240.0f + 20.0f * car, 0x7a2 + static_cast<std::uint64_t>(car)), 0.6f, true);
        }
    }
    return loop;
}

mono horn() {
    float const length = 1.8f;
    mono out(frames_of(length));
    float const tones[] = {311.1f, 370.0f, 466.2f};
    svf filter;
    // The three sawtooths start at different phases, so their jumps do not coincide at the first
    // sample.
    double phases[3] = {0.0, 0.3, 0.6};
    for (std::size_t i = 0; i < out.size(); ++i) {
        float const t = seconds(i);
        // The pitch starts 3 percent flat and settles with a time constant of 0.08 s: the lowest
        // tone begins near 301.8 Hz and rises to 311.1.
        float const bend = 1.0f - 0.03f * std::exp(-t / 0.08f);
        float v = 0.0f;
        for (int k = 0; k < 3; ++k) {
            // Phase is summed step by step because the pitch changes; multiplying time by the
            // current frequency would give wrong pitches during the bend.
            phases[k] += tones[k] * bend / k_rate;
            // The fraction of the phase, stretched to -1 to 1, is the sawtooth. The low-pass below
            // takes off its harsh top.
            v += static_cast<float>(2.0 * (phases[k] - std::floor(phases[k])) - 1.0);
        }
        out[i] = filter.low(v / 3.0f, 1800.0f, 1.0f) * env_gate(t, 0.05f, length - 0.3f, 0.3f);
    }
    return out;
}

mono groomer() {
    mono loop = engine_loop(18.0f, 90.0f, 0.5f, 0.03f, 4.0f, 0x9c1);
    // Four beeps on whole seconds fill the 4 s engine loop, each on for half a second. Start and
    // end pitch are equal, so they do not glide.
    for (int i = 0; i < 4; ++i) mix_into(loop, frames_of(i * 1.0), blip(1050.0f, 1050.0f, 0.5f, 10.0f, 0.6f), 0.25f, true);
    return loop;
}

}  // namespace

void add_world_effects(effect_table_t& table) {
    table.add("loop_lift", 0.5f, true, [] { return lift_loop(1.0f, 0x6101); });
    table.add("loop_lift_fast", 0.5f, true, [] { return lift_loop(1.35f, 0x6102); });
    for (int i = 0; i < 3; ++i) {
        table.add("lift_passes_pole" + std::to_string(i), 0.7f, false, [i] {
            mono out;
            // Variant i gives 3 + i clanks, 0.11 s apart, each higher and softer than the last.
            // Variant 2 ends with k = 4 at 290 Hz and gain 0.4. The gain factor would reach zero
            // near k = 7, which limits how many can be added.
            for (int k = 0; k < 3 + i; ++k) overlay(out, clank(170.0f + 30.0f * i + 15.0f * k, 0x6110 + 10u * i + k), 0.11f * k, 1.0f - 0.15f * k);
            return out;
        });
    }
    table.add("loop_avalanche", 0.6f, true, [] {
        mono loop = rumble_loop(6.0f, 260.0f, 0x6120);
        noise_source rng(0x6121);
        scatter_each(loop, 14, 0.3f, false, 0x6122, [&](int) {
            return impact({.thump_hz = 45.0f + 30.0f * rng.unit(), .thump_decay = 0.2f, .noise_hz = 500.0f,
                           .noise_decay = 0.15f, .length = 0.8f, .seed = rng.next_u64()});
        });
        return loop;
    });
    table.add("avalanche_start", 0.9f, false, [] {
        mono out = impact({.thump_hz = 55.0f, .thump_decay = 0.3f, .noise_hz = 6000.0f, .noise_decay = 0.05f,
                           .noise_level = 2.0f, .length = 1.0f, .seed = 0x6123});
        mono rise = rumble_loop(3.0f, 240.0f, 0x6124);
        // The loop serves as a one-shot here, so it needs an envelope: it swells for 1.2 s and
        // fades from 2.2 s over the last 0.8 s of its 3 s.
        for (std::size_t i = 0; i < rise.size(); ++i) rise[i] *= env_gate(seconds(i), 1.2f, 2.2f, 0.8f);
        return with(std::move(out), rise, 0.5f, 0.1f);
    });

    table.add("npc_slapped0", 0.8f, false, [] { return slap(180.0f, 0x6130); });
    table.add("npc_slapped1", 0.8f, false, [] { return slap(150.0f, 0x6131); });
    table.add("npc_slapped_kid", 0.8f, false, [] {
        // The cry starts 0.05 s after the slap and falls from 620 to 515 Hz over its 0.35 s.
        return with(slap(260.0f, 0x6132),
                    voice({.length = 0.35f, .pitch = [](float t) { return 620.0f - 300.0f * t; },
                           .level = [](float t) { return env_gate(t, 0.02f, 0.25f, 0.08f); },
                           .formant1 = 900.0f, .formant2 = 1500.0f, .seed = 0x6133}),
                    0.8f, 0.05f);
    });
    table.add("npc_tumble", 0.8f, false, [] {
        mono out;
        for (int k = 0; k < 4; ++k) {
            // Four thuds, 0.22 s apart, drop from 85 to 70 Hz and from gain 1 to 0.4, as a body
            // loses speed.
            overlay(out, impact({.thump_hz = 85.0f - 5.0f * k, .thump_decay = 0.06f, .noise_hz = 1400.0f, .length = 0.3f, .seed = 0x6140u + k}),
                    0.22f * k, 1.0f - 0.2f * k);
        }
        return with(std::move(out), whoosh(2000.0f, 900.0f, 0.6f, 1.0f, 0.3f, 0x6145), 0.3f);
    });
    table.add("bird_flying0", 0.6f, false, [] { return flaps(6, 8.0f, 0x6150); });
    table.add("bird_flying1", 0.6f, false, [] { return flaps(5, 6.5f, 0x6151); });
    table.add("bird_lifting0", 0.6f, false, [] { return with(flaps(9, 11.0f, 0x6152), chirp(3000.0f, 3800.0f, 0.08f), 0.4f, 0.05f); });
    table.add("bird_lifting1", 0.6f, false, [] { return with(flaps(8, 10.0f, 0x6153), chirp(2500.0f, 3400.0f, 0.1f), 0.4f, 0.1f); });

    // Each row holds the start, peak and end pitch in Hz and the length in seconds, in the order
    // howl takes them.
    std::array<std::array<float, 4>, 4> const howls = {{{330.0f, 560.0f, 450.0f, 2.6f}, {300.0f, 520.0f, 380.0f, 3.0f},
                               {380.0f, 640.0f, 520.0f, 2.2f}, {280.0f, 470.0f, 330.0f, 3.2f}}};
    for (int i = 0; i < 4; ++i) {
        table.add("wolf" + std::to_string(i), 0.7f, false,
                  [h = howls[static_cast<std::size_t>(i)], i] { return howl(h[0], h[1], h[2], h[3], 0x6160u + i); });
    }
    table.add("bear_angry0", 0.85f, false, [] { return growl(95.0f, 1.4f, 0.8f, 480.0f, 0x6170); });
    table.add("bear_angry1", 0.85f, false, [] { return growl(80.0f, 1.8f, 0.9f, 420.0f, 0x6171); });
    for (int i = 0; i < 3; ++i) {
        table.add("growl" + std::to_string(i), 0.8f, false, [i] { return growl(130.0f + 20.0f * i, 0.8f + 0.2f * i, 0.9f, 650.0f, 0x6180u + i); });
    }
    for (int i = 0; i < 2; ++i) {
        table.add("animal_die" + std::to_string(i), 0.8f, false, [i] {
            float const top = 950.0f - 150.0f * i;
            // The pitch falls by 90 percent of top per second, so in 0.55 s it drops to about
            // half: from 950 to 480 Hz. A length beyond 1.1 s would take it below zero.
            return voice({.length = 0.55f, .pitch = [top](float t) { return top * (1.0f - 0.9f * t); },
                          .level = [](float t) { return env_gate(t, 0.01f, 0.4f, 0.12f); },
                          .formant1 = 1000.0f, .formant2 = 1700.0f, .breath = 0.2f, .growl = 0.2f, .seed = 0x6190u + i});
        });
    }

    table.add("train_car0", 0.5f, true, [] { return engine_loop(32.0f, 160.0f, 0.3f, 0.04f, 3.0f, 0x61a0); });
    table.add("train_car1", 0.5f, true, [] { return engine_loop(22.0f, 110.0f, 0.4f, 0.03f, 3.0f, 0x61a1); });
    std::array<std::array<float, 2>, 4> const scooters = {{{62.0f, 420.0f}, {75.0f, 480.0f}, {88.0f, 520.0f}, {55.0f, 380.0f}}};
    for (int i = 0; i < 4; ++i) {
        table.add("npc_scooter_" + std::to_string(i), 0.5f, true,
                  [s = scooters[static_cast<std::size_t>(i)], i] { return engine_loop(s[0], s[1], 0.8f, 0.06f, 2.0f, 0x61b0u + i); });
    }
    // groomer, train_loop and horn take no arguments and return a finished sound, so they serve as
    // builders without a lambda.
    table.add("snowgroomer_beep0", 0.5f, true, groomer);
    table.add("train_running0", 0.55f, true, train_loop);
    table.add("train_horn", 0.8f, false, horn);

    table.add("tree_rustle", 0.6f, false, [] {
        mono out = whoosh(4200.0f, 3000.0f, 0.8f, 1.2f, 0.2f, 0x61c0);
        noise_source rng(0x61c1);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The absolute value folds the 9 Hz sine into 18 swells a second, with the gain
            // between 0.5 and 1. A new phase offset is drawn for each sample, which roughens the
            // swell.
            out[i] *= 0.5f + 0.5f * std::abs(std::sin(static_cast<float>(k_two_pi) * 9.0f * seconds(i) + rng.unit() * 0.3f));
        }
        return out;
    });
    table.add("tree_fall", 0.9f, false, [] {
        mono creak = voice({.length = 1.4f, .pitch = [](float t) { return 45.0f + 25.0f * t; },
                            .level = [](float t) { return env_gate(t, 0.2f, 1.1f, 0.2f); },
                            .formant1 = 350.0f, .formant2 = 900.0f, .breath = 0.1f, .growl = 0.7f, .seed = 0x61c2});
        mono crash = impact({.thump_hz = 55.0f, .thump_decay = 0.3f, .noise_hz = 2500.0f, .noise_decay = 0.25f,
                             .noise_level = 1.5f, .length = 1.5f, .seed = 0x61c3});
        // Both offsets count from the start of the creak. The crash comes in at 1.3 s, as the
        // creak's gate closes, and the rush of branches follows at 1.35 s, so the three are heard
        // as one fall.
        return with(with(std::move(creak), crash, 1.2f, 1.3f), whoosh(5000.0f, 2000.0f, 0.6f, 1.4f, 0.15f, 0x61c4), 0.4f, 1.35f);
    });
}

}  // namespace audio_synth
