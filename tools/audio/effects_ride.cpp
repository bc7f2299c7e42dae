// The rider's own sounds: skis on every ground, turning and braking, tumbling, landings, jumps,
// poles, and blows against whatever stands on the slope.

#include <algorithm>
#include <string>

#include "audio/effect_kit.h"
#include "audio/effects.h"

namespace audio_synth {

namespace {

// Synthesises the rider's sounds in two families and registers a builder for each. Loops last
// k_ride_loop seconds: a builder starts from a noise bed or a resonant grind, may soften or pulse
// it, then adds clicks, bubbles or a second band, and the order decides which layers the pulsing
// touches. One-shots layer a low impact with a ring, a knock or a rush of air. The loop helpers
// measure time through cycle or this constant, so a change of length reaches them all, while
// modulation must keep whole cycles for the seam to close.
constexpr float k_ride_loop = 3.0f;  // s

// Sine that makes the given number of turns in one loop. A whole number brings it back to its
// starting value at the seam: with 2 cycles it peaks at 0.375 s and 1.875 s. The phase shifts the
// curve without affecting that.
float cycle(float t, float cycles, float phase = 0.0f) {
    return std::sin(static_cast<float>(k_two_pi) * cycles * t / k_ride_loop + phase);
}

// A noise band that breathes with two carves per loop.
mono hiss(float centre, float swing, float q, float rumble, std::uint64_t seed) {
    // The centre given is the bottom of the sweep, not its middle: 2600 with a swing of 900 moves
    // between 2600 and 3500 Hz. Level follows the same curve from 0.55 to 1.0, so the band is
    // loudest where it is brightest.
    return noise_bed({.length = k_ride_loop, .q = q,
                      .centre = [=](float t) { return centre + swing * (0.5f + 0.5f * cycle(t, 2.0f)); },
                      .level = [](float t) { return 0.55f + 0.45f * (0.5f + 0.5f * cycle(t, 2.0f)); },
                      .low_mix = rumble, .low_hz = 250.0f, .seed = seed});
}

// Multiplies a loop by a chatter: amplitude pulses at `hz` (whole cycles over the loop).
void chatter(mono& loop, float hz, float depth) {
    // Rounding makes the pulses fit the loop: 17 Hz gives 51 of them in 3 s. It assumes a loop of
    // k_ride_loop seconds, since cycle measures against that.
    float const cycles = std::round(hz * k_ride_loop);
    for (std::size_t i = 0; i < loop.size(); ++i) {
        float const p = 0.5f + 0.5f * cycle(seconds(i), cycles);
        // Squaring p narrows the peaks and widens the dips, so the pulses sound separate. The gain
        // runs from 1 - depth to 1; at depth 0.8 and p = 0.5 it is 0.2 + 0.8 * 0.25 = 0.4.
        loop[i] *= 1.0f - depth + depth * p * p;
    }
}

// Noise rung through narrow resonances (a rail, a blade on ice).
mono resonant_grind(std::vector<float> const& modes, float q, std::uint64_t seed) {
    noise_source noise(seed);
    // Each resonance needs a filter of its own, because a filter carries its state from sample to
    // sample. The same noise sample feeds them all.
    std::vector<svf> filters(modes.size());
    return make_loop(frames_of(k_ride_loop), 1, frames_of(0.2), [&](std::size_t i, int) {
        // An index beyond the loop's end is folded back to its start, so the drift of the
        // resonances repeats with the loop.
        float const t = std::fmod(seconds(i), k_ride_loop);
        float const x = noise.next();
        float v = 0.0f;
        for (std::size_t m = 0; m < modes.size(); ++m) {
            // Each mode drifts by 1 percent, three times per loop, with its number as phase so
            // that they do not move together; 4700 Hz wanders between 4653 and 4747. Later modes
            // are weaker: the fifth is divided by 2.2.
            v += filters[m].band(x, modes[m] * (1.0f + 0.01f * cycle(t, 3.0f, static_cast<float>(m))), q) / (1.0f + 0.3f * m);
        }
        return v;
    });
}

// Lays one loop over another from its first sample, with the wrapping form of the mix.
void add(mono& a, mono const& b, float gain) { mix_into(a, 0, b, gain, true); }

// Scatters tiny impacts over a silent loop. The rate becomes a count, so 60 clicks a second give
// 180 in 3 s. Placement uses seed + 1 and the clicks' own pitch and noise use seed, which keeps
// the two random streams apart.
mono grit(float clicks_per_s, float tone_hz, std::uint64_t seed) {
    mono loop(frames_of(k_ride_loop), 0.0f);
    noise_source rng(seed);
    scatter_each(loop, static_cast<int>(clicks_per_s * k_ride_loop), 0.2f, false, seed + 1, [&](int) {
        // The initializers in braces are evaluated in order, so the pitch draw comes before the
        // seed draw and the sequence is fixed. A draw of 0.5 leaves tone_hz as it is.
        return impact({.thump_hz = tone_hz * (0.7f + 0.6f * rng.unit()), .thump_decay = 0.004f, .noise_hz = 6000.0f,
                       .noise_decay = 0.003f, .noise_level = 1.0f, .length = 0.03f, .seed = rng.next_u64()});
    });
    return loop;
}

// Like grit, but with a plain count for the whole loop and rising chirps as grains. Between 300
// and 900 Hz, draws of 0.5 give a chirp from 600 to 1080 Hz lasting 0.05 s.
mono bubbles(int count, float low_hz, float high_hz, std::uint64_t seed) {
    mono loop(frames_of(k_ride_loop), 0.0f);
    noise_source rng(seed);
    scatter_each(loop, count, 0.2f, false, seed + 1, [&](int) {
        float const hz = low_hz + (high_hz - low_hz) * rng.unit();
        return chirp(hz, hz * 1.8f, 0.03f + 0.04f * rng.unit());
    });
    return loop;
}

// The upper partials are not whole multiples of hz and die sooner, which keeps the knock dry and
// short of a musical note.
mono wood_knock(float hz, std::uint64_t seed) {
    return modal({{hz, 1.0f, 0.05f}, {hz * 2.7f, 0.5f, 0.03f}, {hz * 5.1f, 0.25f, 0.015f}}, 0.25f, 0.6f, seed);
}

mono metal_clang(float hz, float decay, std::uint64_t seed) {
    return modal({{hz, 1.0f, decay}, {hz * 2.67f, 0.7f, decay * 0.7f}, {hz * 5.13f, 0.5f, decay * 0.5f},
                  {hz * 8.1f, 0.3f, decay * 0.3f}},
                 decay * 3.0f, 0.8f, seed);
}

mono with(mono a, mono const& b, float gain, float at = 0.0f) {
    overlay(a, b, at, gain);
    return a;
}

}  // namespace

// Loops pass true as the flag after the level, one-shots false. The builders take no arguments and
// hold their random generators inside, so running one does not disturb the draws of another.
void add_ride_effects(effect_table_t& table) {
    // Skis on the grounds: each has its own colour so the ground can be told by ear.
    // Groomed snow: a mid hiss, its air softened; powder: a soft low rush; ice: a hard bright scrape
    // with the blade's squeal.
    table.add("loop_skiing_pist", 0.5f, true, [] {
        mono loop = hiss(2600.0f, 900.0f, 0.9f, 0.2f, 0x5101);
        soften_loop(loop, 4500.0f);
        return loop;
    });
    table.add("loop_skiing_powder", 0.5f, true, [] {
        mono loop = hiss(450.0f, 250.0f, 0.5f, 1.2f, 0x5102);
        soften_loop(loop, 1200.0f);
        return loop;
    });
    table.add("loop_skiing_ice", 0.5f, true, [] {
        mono loop = hiss(7000.0f, 2000.0f, 1.2f, 0.0f, 0x5103);
        mono squeal = resonant_grind({4700.0f, 7300.0f}, 25.0f, 0x5104);
        // Pulsing comes before the mix, so only the squeal stutters and the scrape beneath it
        // stays steady.
        chatter(squeal, 17.0f, 0.8f);
        add(loop, squeal, 0.6f);
        return loop;
    });
    table.add("loop_skiing_rail_metal", 0.5f, true, [] {
        // A q of 40 makes five narrow, ringing lines; the wooden rail below uses 5 for three
        // broad, dull ones.
        mono loop = resonant_grind({880.0f, 1870.0f, 3120.0f, 4410.0f, 6020.0f}, 40.0f, 0x5105);
        add(loop, hiss(4000.0f, 500.0f, 0.8f, 0.0f, 0x5106), 0.3f);
        return loop;
    });
    table.add("loop_skiing_rail_wood", 0.5f, true, [] {
        mono loop = resonant_grind({330.0f, 720.0f, 1300.0f}, 5.0f, 0x5107);
        // scatter repeats one finished knock six times, where scatter_each in grit makes a new
        // sound for each place.
        scatter(loop, wood_knock(210.0f, 0x5108), 6, 0.6f, true, 0x5109);
        return loop;
    });
    table.add("loop_skiing_water", 0.5f, true, [] {
        mono loop = hiss(1800.0f, 1400.0f, 0.6f, 0.3f, 0x510a);
        // Only the hiss is pulsed, at 18 pulses per loop; the bubbles are added afterwards and
        // keep their own level.
        chatter(loop, 6.0f, 0.6f);
        add(loop, bubbles(40, 300.0f, 900.0f, 0x510b), 0.4f);
        return loop;
    });
    table.add("loop_skiing_rock", 0.5f, true, [] {
        mono loop = hiss(900.0f, 300.0f, 0.7f, 0.6f, 0x510c);
        add(loop, grit(60.0f, 900.0f, 0x510d), 0.7f);
        return loop;
    });
    table.add("loop_skiing_grass", 0.5f, true, [] {
        mono loop = hiss(2600.0f, 800.0f, 1.0f, 0.0f, 0x510e);
        chatter(loop, 11.0f, 0.7f);
        return loop;
    });
    table.add("loop_skiing_asphalt", 0.5f, true, [] {
        mono loop = hiss(350.0f, 100.0f, 0.6f, 1.5f, 0x510f);
        // 360 clicks per loop, twice the rock's number but higher and mixed lower, so they blend
        // into a fine grain between the low and the high band.
        add(loop, grit(120.0f, 1500.0f, 0x5110), 0.4f);
        add(loop, hiss(4500.0f, 500.0f, 1.0f, 0.0f, 0x5111), 0.4f);
        return loop;
    });
    table.add("loop_skiing_flying", 0.35f, true, [] { return hiss(420.0f, 200.0f, 0.7f, 0.5f, 0x5112); });
    table.add("loop_skiing_under_water", 0.45f, true, [] {
        mono loop = hiss(220.0f, 80.0f, 0.5f, 1.5f, 0x5113);
        add(loop, bubbles(25, 150.0f, 450.0f, 0x5114), 1.0f);
        return loop;
    });
    // Turning and braking.
    table.add("loop_turning", 0.5f, true, [] { return hiss(2100.0f, 700.0f, 1.0f, 0.3f, 0x5120); });
    table.add("loop_turning_boost", 0.5f, true, [] {
        mono loop = hiss(3600.0f, 1800.0f, 1.2f, 0.2f, 0x5121);
        // The second band is narrower, with a q of 4, and sits well below the first; both sweep on
        // the same two cycles.
        add(loop, hiss(900.0f, 600.0f, 4.0f, 0.0f, 0x5122), 0.5f);
        return loop;
    });
    table.add("loop_turning_drift", 0.5f, true, [] {
        mono loop = hiss(1200.0f, 400.0f, 2.0f, 0.4f, 0x5123);
        chatter(loop, 24.0f, 0.6f);
        return loop;
    });
    table.add("loop_turning_bright", 0.4f, true, [] { return hiss(6500.0f, 1500.0f, 1.0f, 0.0f, 0x5124); });
    table.add("loop_breaking", 0.6f, true, [] {
        mono loop = hiss(1700.0f, 900.0f, 0.4f, 0.8f, 0x5125);
        chatter(loop, 13.0f, 0.4f);
        return loop;
    });
    table.add("loop_crashing", 0.6f, true, [] {
        mono loop = hiss(900.0f, 700.0f, 0.5f, 1.0f, 0x5126);
        noise_source rng(0x5127);
        // The generator is taken by reference, so the nine blows differ: each draws its own thump
        // pitch and noise seed. Placement has a separate seed.
        scatter_each(loop, 9, 0.4f, false, 0x5128, [&](int) {
            return impact({.thump_hz = 60.0f + 40.0f * rng.unit(), .thump_decay = 0.07f, .noise_hz = 1200.0f,
                           .noise_decay = 0.05f, .length = 0.3f, .seed = rng.next_u64()});
        });
        return loop;
    });

    // Landings, jumps and poles.
    table.add("player_landed_medium", 0.85f, false, [] {
        return impact({.thump_hz = 70.0f, .thump_decay = 0.12f, .noise_hz = 1600.0f, .noise_decay = 0.07f,
                       .noise_level = 1.6f, .length = 0.5f, .seed = 0x5130});
    });
    table.add("player_landed_hard", 0.9f, false, [] {
        // The spray starts 0.02 s after the impact, so the blow itself is heard first.
        return with(impact({.thump_hz = 58.0f, .thump_decay = 0.18f, .noise_hz = 2600.0f, .noise_decay = 0.1f,
                            .noise_level = 2.0f, .length = 0.7f, .seed = 0x5131}),
                    whoosh(2500.0f, 800.0f, 0.6f, 0.5f, 0.1f, 0x5132), 0.6f, 0.02f);
    });
    for (int i = 0; i < 2; ++i) {
        table.add("player_jump" + std::to_string(i), 0.6f, false, [i] {
            // Variant 1 starts its sweep 300 Hz higher than variant 0 but ends at the same 3500
            // Hz. The whoosh and the impact take separate seeds, 0x5140 + i and 0x5142 + i, which
            // do not meet for the two values of i.
            return with(whoosh(900.0f + 300.0f * i, 3500.0f, 0.8f, 0.3f, 0.25f, 0x5140 + i),
                        impact({.thump_hz = 120.0f, .thump_decay = 0.02f, .noise_hz = 3000.0f, .noise_decay = 0.02f,
                                .length = 0.1f, .seed = 0x5142u + i}),
                        0.6f);
        });
        table.add("pole_swing" + std::to_string(i), 0.5f, false,
                  [i] { return whoosh(500.0f + 200.0f * i, 1800.0f, 2.0f, 0.28f, 0.45f, 0x5150 + i); });
    }
    table.add("player_pole_down", 0.6f, false, [] {
        return with(impact({.thump_hz = 150.0f, .thump_decay = 0.02f, .noise_hz = 2200.0f, .noise_decay = 0.03f,
                            .noise_level = 1.5f, .length = 0.15f, .seed = 0x5160}),
                    metal_clang(2300.0f, 0.04f, 0x5161), 0.25f);
    });

    // Blows: metal rings, wood knocks, stone thuds.
    table.add("hit_lift", 0.85f, false, [] {
        // The ring comes first and the thud is mixed under it at 0.8; the net sounds of plastic
        // and wood use the same two-layer form with other bodies.
        return with(metal_clang(196.0f, 0.6f, 0x5170), impact({.thump_hz = 70.0f, .length = 0.4f, .seed = 0x5171}), 0.8f);
    });
    table.add("hit_metal", 0.8f, false, [] {
        return with(metal_clang(420.0f, 0.35f, 0x5172), impact({.thump_hz = 90.0f, .length = 0.3f, .seed = 0x5173}), 0.6f);
    });
    table.add("hit_swinging_pole", 0.8f, false, [] {
        return with(modal({{310.0f, 1.0f, 0.12f}, {830.0f, 0.6f, 0.06f}, {1650.0f, 0.3f, 0.03f}}, 0.5f, 0.7f, 0x5174),
                    impact({.thump_hz = 100.0f, .length = 0.25f, .seed = 0x5175}), 0.7f);
    });
    table.add("hit_net_plastic", 0.75f, false, [] {
        return with(impact({.thump_hz = 90.0f, .thump_decay = 0.06f, .noise_hz = 800.0f, .noise_decay = 0.03f, .length = 0.4f, .seed = 0x5176}),
                    whoosh(3000.0f, 1800.0f, 1.2f, 0.35f, 0.1f, 0x5177), 0.8f);
    });
    table.add("hit_net_wood", 0.8f, false, [] {
        return with(wood_knock(190.0f, 0x5178), impact({.thump_hz = 85.0f, .length = 0.35f, .seed = 0x5179}), 0.7f);
    });
    table.add("hit_wood", 0.8f, false, [] {
        return with(wood_knock(240.0f, 0x517a), impact({.thump_hz = 100.0f, .length = 0.3f, .seed = 0x517b}), 0.5f);
    });
    table.add("hit_net_stone", 0.85f, false, [] {
        return impact({.thump_hz = 65.0f, .thump_decay = 0.1f, .noise_hz = 900.0f, .noise_decay = 0.06f, .length = 0.5f, .seed = 0x517c});
    });
    table.add("hit_stone", 0.85f, false, [] {
        // Two impacts make the stone: a long low thud for its mass and a 0.1 s click with bright
        // noise for the hard surface.
        return with(impact({.thump_hz = 60.0f, .thump_decay = 0.1f, .noise_hz = 700.0f, .noise_decay = 0.05f, .length = 0.5f, .seed = 0x517d}),
                    impact({.thump_hz = 900.0f, .thump_decay = 0.01f, .noise_hz = 7000.0f, .noise_decay = 0.02f, .length = 0.1f, .seed = 0x517e}),
                    0.5f);
    });
    table.add("hit_standing", 0.8f, false, [] {
        return impact({.thump_hz = 80.0f, .thump_decay = 0.09f, .noise_hz = 1200.0f, .noise_decay = 0.04f, .length = 0.4f, .seed = 0x517f});
    });
    table.add("hit_tree", 0.85f, false, [] {
        // The thud asks for 1.2 s, longer than the other blows, and the knock is laid over it at
        // once. The result is then moved into the outer call, so m must not be read after that.
        mono m = with(impact({.thump_hz = 75.0f, .thump_decay = 0.1f, .noise_hz = 1000.0f, .length = 1.2f, .seed = 0x5180}),
                      wood_knock(150.0f, 0x5181), 0.7f);
        // Snow shaken from the branches.
        return with(std::move(m), whoosh(5000.0f, 2500.0f, 0.7f, 1.0f, 0.2f, 0x5182), 0.35f, 0.08f);
    });
    table.add("hit_npc", 0.8f, false, [] {
        return with(impact({.thump_hz = 95.0f, .thump_decay = 0.07f, .noise_hz = 1800.0f, .noise_decay = 0.03f, .length = 0.35f, .seed = 0x5183}),
                    whoosh(1500.0f, 900.0f, 1.0f, 0.2f, 0.1f, 0x5184), 0.4f);
    });
}

}  // namespace audio_synth
