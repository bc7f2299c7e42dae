// Ambience that loops: wind, the bird beds of the slopes, church bells, a fire, a level crossing and
// the shimmer near a star.

#include <algorithm>
#include <string>

#include "audio/effect_kit.h"
#include "audio/effects.h"
#include "audio/instruments.h"

namespace audio_synth {

namespace {

// A sine in [-1, 1] making `cycles` turns over `length`. The count must be whole for the value at
// the end to match the start; the phase shifts it without breaking that.
float cycle(float t, float length, float cycles, float phase = 0.0f) {
    return std::sin(static_cast<float>(k_two_pi) * cycles * t / length + phase);
}

// The kinds of call of the bird beds.
enum class call_e { tweet, whistle, trill, hoot, caw };

// Builds the call by overlaying notes on an empty buffer, so its length follows from the kind. The
// seed affects only the number of notes in a tweet and the noise in a caw.
mono bird_call(call_e kind, float hz, std::uint64_t seed) {
    noise_source rng(seed);
    mono call;
    switch (kind) {
    case call_e::tweet: {
        // Gives 3 to 5 notes, each 0.06 s long and starting 0.1 s apart, so five notes last 0.46
        // s.
        int const notes = 3 + rng.below(3);
        for (int i = 0; i < notes; ++i) {
            overlay(call, chirp(hz * (0.9f + 0.1f * i), hz * (1.3f + 0.1f * i), 0.06f), 0.1f * i, 1.0f);
        }
        break;
    }
    case call_e::whistle:
        overlay(call, chirp(hz * 1.2f, hz * 0.8f, 0.45f), 0.0f, 1.0f);
        overlay(call, chirp(hz, hz * 1.1f, 0.2f), 0.55f, 0.7f);
        break;
    case call_e::trill:
        // Notes of 0.03 s start every 0.04 s and alternate between gains 0.6 and 1, which makes
        // the flutter; the whole trill lasts 0.55 s.
        for (int i = 0; i < 14; ++i) overlay(call, chirp(hz, hz * 1.25f, 0.03f), 0.04f * i, 0.6f + 0.4f * (i % 2));
        break;
    case call_e::hoot:
        overlay(call, chirp(hz, hz * 0.95f, 0.35f), 0.0f, 1.0f);
        overlay(call, chirp(hz * 0.84f, hz * 0.8f, 0.5f), 0.5f, 0.9f);
        break;
    case call_e::caw:
        // Two cries 0.4 s apart, with different seeds so their noise differs. Over 0.28 s the
        // pitch drops by 0.3 * 0.28, about 8 %: 520 Hz ends near 476 Hz.
        for (int i = 0; i < 2; ++i) {
            overlay(call, voice({.length = 0.28f, .pitch = [hz](float t) { return hz * (1.0f - 0.3f * t); },
                                 .level = [](float t) { return env_gate(t, 0.02f, 0.2f, 0.06f); },
                                 .formant1 = 1100.0f, .formant2 = 1900.0f, .breath = 0.3f, .growl = 0.4f, .seed = seed + i}),
                    0.4f * i, 1.0f);
        }
        break;
    }
    return call;
}

struct bird_bed_t {
    call_e kind;
    float hz;
    int calls;
};

mono bird_bed(bird_bed_t const& b, std::uint64_t seed) {
    // The 6.0f inside both lambdas must stay equal to .length, or the swings no longer close at
    // the seam.
    mono loop = noise_bed({.length = 6.0f, .q = 0.5f,
                           .centre = [](float t) { return 700.0f + 200.0f * cycle(t, 6.0f, 1.0f); },
                           .level = [](float t) { return 0.5f + 0.3f * cycle(t, 6.0f, 2.0f); },
                           .low_mix = 0.3f, .low_hz = 150.0f, .seed = seed});
    // The bed is turned down before the calls are mixed in, so they stand out over it. The table's
    // later scaling to a peak keeps this balance.
    scale(loop, 0.2f);
    // Nearer and farther birds: the same call at other pitches and levels.
    scatter_each(loop, b.calls, 0.35f, false, seed + 1, [&](int i) {
        // Pitch steps through 1, 1.06 and 1.12 times the base: 3200, 3392, 3584 Hz, then again.
        // Call seeds start at seed + 10, clear of those for the bed and the placing.
        return bird_call(b.kind, b.hz * (1.0f + 0.06f * static_cast<float>(i % 3)), seed + 10 + static_cast<std::uint64_t>(i));
    });
    return loop;
}

mono wind(float length, float q, std::function<float(float)> centre, std::function<float(float)> level, float rumble,
          std::uint64_t seed) {
    return noise_bed({.length = length, .q = q, .centre = std::move(centre), .level = std::move(level),
                      .low_mix = rumble, .low_hz = 120.0f, .seed = seed});
}

mono church_bells() {
    // Two bells tolling in turn, a strike every second and a half.
    mono loop(frames_of(6.0), 0.0f);
    mono const high = bell(midi_hz(67), 2.2);
    mono const low = bell(midi_hz(62), 2.8);
    // The high bell strikes at 0 and 3 s, the low one at 1.5 and 4.5 s; whatever rings past 6 s
    // wraps into the start.
    for (int i = 0; i < 4; ++i) mix_into(loop, frames_of(1.5 * i), i % 2 == 0 ? high : low, i % 2 == 0 ? 0.8f : 1.0f, true);
    return loop;
}

mono fire() {
    mono loop = wind(5.0f, 0.6f, [](float t) { return 350.0f + 80.0f * cycle(t, 5.0f, 3.0f); },
                     [](float t) { return 0.6f + 0.3f * cycle(t, 5.0f, 4.0f, 1.0f); }, 0.6f, 0xf1e);
    scale(loop, 0.3f);
    noise_source rng(0xf1f);
    // Times and gains come from scatter_each's own seed, while `rng` shapes the crackles. It is
    // captured by reference so that it advances from one crackle to the next.
    scatter_each(loop, 70, 0.1f, false, 0xf20, [&](int) {
        // Braced initialisers are evaluated in order, so pitch, decay and seed take their draws in
        // that sequence; adding a draw between them changes the fire's sound.
        return impact({.thump_hz = 300.0f + 400.0f * rng.unit(), .thump_decay = 0.003f, .noise_hz = 5000.0f,
                       .noise_decay = 0.004f + 0.01f * rng.unit(), .noise_level = 1.5f, .length = 0.05f, .seed = rng.next_u64()});
    });
    return loop;
}

mono crossing_bell() {
    mono loop(frames_of(2.0), 0.0f);
    mono const ding = modal({{1180.0f, 1.0f, 0.35f}, {2950.0f, 0.5f, 0.2f}, {4300.0f, 0.25f, 0.1f}}, 0.8f, 0.5f, 0xd1);
    // Four even strikes over 2 s fall every 0.5 s, and min_gain 1 makes them equally loud. Each
    // ding lasts 0.8 s, so it overlaps the next, and the last one wraps 0.3 s into the start.
    scatter(loop, ding, 4, 1.0f, true, 0xd2);
    return loop;
}

mono star_shimmer() {
    mono loop(frames_of(4.0), 0.0f);
    int const pentatonic[] = {0, 2, 4, 7, 9};
    noise_source rng(0x57a);
    scatter_each(loop, 28, 0.3f, false, 0x57b, [&](int) {
        // Picks a scale step and one of two octaves: step 7 in the upper octave gives 84 + 7 + 12
        // = 103. Notes run from 84 to 105.
        int const note = 84 + pentatonic[rng.below(5)] + 12 * rng.below(2);
        float const hz = static_cast<float>(midi_hz(note));
        return modal({{hz, 1.0f, 0.25f}, {hz * 2.76f, 0.3f, 0.08f}}, 0.8f, 0.0f, 0);
    });
    return loop;
}

}  // namespace

void add_ambience_effects(effect_table_t& table) {
    bird_bed_t const beds[10] = {{call_e::tweet, 3200.0f, 9}, {call_e::whistle, 2400.0f, 5},  {call_e::trill, 4200.0f, 4},
                                 {call_e::hoot, 420.0f, 4},   {call_e::caw, 520.0f, 3},       {call_e::tweet, 4100.0f, 12},
                                 {call_e::whistle, 1900.0f, 4}, {call_e::trill, 3300.0f, 6}, {call_e::hoot, 360.0f, 3},
                                 {call_e::tweet, 2700.0f, 7}};
    for (int i = 0; i < 10; ++i) {
        // The recipe runs long after this function returns, so it copies its bed instead of
        // referring to the local array. Seeds lie 101 apart, more than a bed uses, so no two beds
        // share one.
        table.add("eerie_birdbkg" + std::to_string(i), 0.5f, true,
                  [b = beds[i], i] { return bird_bed(b, 0xb1d0 + static_cast<std::uint64_t>(i) * 101); });
    }
    // Rushing air at speed, louder and brighter with more speed; a hollow whoosh in the air; the
    // deep howl of the summit.
    table.add("wind_speed0", 0.5f, true, [] {
        return wind(4.0f, 0.8f, [](float t) { return 600.0f + 200.0f * cycle(t, 4.0f, 2.0f); },
                    [](float t) { return 0.7f + 0.3f * cycle(t, 4.0f, 3.0f); }, 1.2f, 0x501);
    });
    table.add("wind_speed1", 0.55f, true, [] {
        return wind(4.0f, 0.6f, [](float t) { return 1400.0f + 400.0f * cycle(t, 4.0f, 5.0f); },
                    [](float t) { return 0.75f + 0.25f * cycle(t, 4.0f, 7.0f); }, 0.9f, 0x502);
    });
    table.add("wind_speed2", 0.5f, true, [] {
        // A higher q than the other speed winds narrows the band, which gives the hollow tone.
        return wind(4.0f, 3.0f, [](float t) { return 700.0f + 350.0f * cycle(t, 4.0f, 2.0f, 0.5f); },
                    [](float t) { return 0.6f + 0.4f * cycle(t, 4.0f, 1.0f); }, 1.4f, 0x503);
    });
    table.add("wind_mountain0", 0.5f, true, [] {
        // The two swings add up to at most 220 Hz either way, keeping the centre between 160 and
        // 600 Hz. Both have whole cycles in 8 s.
        mono a = wind(8.0f, 7.0f, [](float t) { return 380.0f + 160.0f * cycle(t, 8.0f, 1.0f) + 60.0f * cycle(t, 8.0f, 3.0f); },
                      [](float t) { return 0.6f + 0.4f * cycle(t, 8.0f, 2.0f); }, 2.0f, 0x504);
        // The second layer adds no rumble, since the first already carries it, and its level sinks
        // to zero once per loop.
        mono const b = wind(8.0f, 9.0f, [](float t) { return 560.0f + 140.0f * cycle(t, 8.0f, 2.0f, 2.0f); },
                            [](float t) { return 0.5f + 0.5f * cycle(t, 8.0f, 1.0f, 2.5f); }, 0.0f, 0x505);
        // Indexing `b` by the size of `a` relies on both winds having the same length; change the
        // two 8 s values together.
        for (std::size_t i = 0; i < a.size(); ++i) a[i] += 0.7f * b[i];
        return a;
    });
    table.add("church_bells", 0.6f, true, church_bells);
    table.add("fire_cracking", 0.5f, true, fire);
    table.add("train_crossing", 0.5f, true, crossing_bell);
    table.add("near_star_sound", 0.4f, true, star_shimmer);
}

}  // namespace audio_synth
