// The game's signals: the menu, stars and tricks, challenges, the tutorial, multiplayer and the
// snowball weapon. Most are short phrases on the music's instruments.

#include <algorithm>
#include <cstdio>
#include <string>

#include "audio/effect_kit.h"
#include "audio/effects.h"
#include "audio/instruments.h"

namespace audio_synth {

namespace {

// Builds the interface's cues and loops as sample buffers and registers a builder for each under
// its name. A cue turns MIDI numbers into pitches, strings notes together with phrase, and lays
// further sounds over them through with, whose result can itself be layered again. The sustained
// loops take another path: their length is fixed first, and pitch and modulation are fitted to
// whole cycles of it, so the end meets the start. Random grains draw from seeds written at each
// call, so the entries share no generator.
double note_hz(int midi) { return midi_hz(midi); }

// Notes (midi, start s) on one instrument, mixed into one sound.
mono phrase(std::vector<std::pair<int, float>> const& notes, std::function<mono(double hz)> const& play) {
    // The buffer starts empty and relies on overlay to lengthen it as notes arrive. Notes with the
    // same start time sound together, which is how callers write a chord.
    mono out;
    for (auto const& [midi, at] : notes) overlay(out, play(note_hz(midi)), at, 1.0f);
    return out;
}

// Taking a by value gives the function its own buffer to mix into: a named sound passed in stays
// unchanged and can be used again, while a temporary costs no extra copy.
mono with(mono a, mono const& b, float gain, float at = 0.0f) {
    overlay(a, b, at, gain);
    return a;
}

// Ten short high tones, 0.05 s apart, in a buffer of fixed length. The last starts at 0.45 s and
// asks for 0.3 s, so it ends at 0.75 s, inside the 0.8 s; more grains or longer ones need a longer
// buffer.
mono sparkle(std::uint64_t seed) {
    mono out(frames_of(0.8), 0.0f);
    noise_source rng(seed);
    for (int i = 0; i < 10; ++i) {
        // The pitch is drawn into a variable before the call that draws the gain, which fixes the
        // order of the two draws. A pair of draws of 0.5 gives 5000 Hz at gain 0.55.
        float const hz = 3000.0f + 4000.0f * rng.unit();
        mix_into(out, frames_of(0.05 * i), modal({{hz, 1.0f, 0.08f}}, 0.3f, 0.0f, 0), 0.3f + 0.5f * rng.unit(), false);
    }
    return out;
}

mono square_beep(float hz, float length) { return chip(hz, length, 0.5f); }

// A sustained chord of sines, each rounded to whole cycles over the loop, with a tremolo of whole
// cycles too: an exact loop.
mono chord_loop(std::vector<int> const& midis, float length, float tremolo_cycles) {
    mono out(frames_of(length), 0.0f);
    for (int m : midis) {
        // Rounding moves a note by at most half a cycle per loop, 0.25 Hz at 2 s. Note 64, about
        // 329.63 Hz, would make 659.26 cycles in 2 s; it gets 659, which is 329.5 Hz. The octave
        // added below then closes as well, with twice as many cycles.
        double const hz = std::round(note_hz(m) * length) / length;
        for (std::size_t i = 0; i < out.size(); ++i) {
            double const t = static_cast<double>(i) / k_rate;
            out[i] += static_cast<float>(std::sin(k_two_pi * hz * t) + 0.2 * std::sin(2.0 * k_two_pi * hz * t));
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The gain swings between 0.4 and 1.0. Phase is counted in samples of the buffer, so the
        // caller must pass a whole number of cycles, or the level jumps at the seam.
        out[i] *= 0.7f + 0.3f * static_cast<float>(std::sin(k_two_pi * tremolo_cycles * i / static_cast<double>(out.size())));
    }
    return out;
}

}  // namespace

void add_game_effects(effect_table_t& table) {
    // These three return a player for phrase with its length or decay already bound. The value is
    // captured by copy, so a builder that holds one does not depend on the locals of this
    // function.
    auto bells = [](double decay) { return [decay](double hz) { return bell(hz, decay); }; };
    auto piano = [](double length) { return [length](double hz) { return keys(hz, length, 0.6f); }; };
    auto horn = [](double length) { return [length](double hz) { return brass(hz, length, 0.9f); }; };

    // Challenges.
    table.add("challenge_finished0", 0.8f, false, [=] {
        return phrase({{60, 0.0f}, {64, 0.12f}, {67, 0.24f}, {72, 0.36f}, {76, 0.36f}}, horn(0.7));
    });
    // Three falling semitones, 0.3 s apart and 0.28 s long, which leaves a small gap between them.
    table.add("challenge_aborted0", 0.7f, false, [=] { return phrase({{55, 0.0f}, {54, 0.3f}, {53, 0.6f}}, horn(0.28)); });
    table.add("trial_discovered", 0.7f, false, [=] {
        return with(phrase({{72, 0.0f}, {76, 0.08f}, {79, 0.16f}, {83, 0.24f}, {86, 0.32f}}, bells(0.5)), sparkle(0x7001), 0.5f, 0.3f);
    });
    table.add("game_rewind", 0.6f, false, [] {
        mono out = whoosh(300.0f, 3000.0f, 3.0f, 0.8f, 0.7f, 0x7002);
        mono const whirr = blip(180.0f, 900.0f, 0.8f, 0.6f, 0.8f);
        // The whirr is pulsed 30 times a second between silence and full strength before it is
        // added. Both sizes are tested because the two sounds are made separately and may differ
        // in length.
        for (std::size_t i = 0; i < out.size() && i < whirr.size(); ++i) {
            out[i] += 0.3f * whirr[i] * (0.5f + 0.5f * std::sin(static_cast<float>(k_two_pi) * 30.0f * seconds(i)));
        }
        return out;
    });

    // Stars: a rising scale as a group is collected, the notes of the star tune, a miss.
    int const major[] = {0, 2, 4, 5, 7, 9, 11};
    for (int i = 0; i <= 10; ++i) {
        // The division lifts the scale an octave after seven notes and the remainder picks the
        // degree: i = 6 gives 95, i = 7 gives 96, and i = 10 gives 84 + 12 + 5 = 101.
        int const midi = 84 + 12 * (i / 7) + major[i % 7];
        char name[32];
        // The number is padded to two digits, so the names run from 00 to 10. The longest takes 17
        // characters and the terminator, well within the 32.
        std::snprintf(name, sizeof(name), "stargroup_catch%02d", i);
        table.add(name, 0.7f, false, [=] { return with(bell(note_hz(midi), 0.45), sparkle(0x7010u + i), 0.25f, 0.02f); });
    }
    std::pair<char const*, int> const tune[] = {{"c", 72}, {"d", 74}, {"e", 76}, {"g", 79}, {"a", 81}};
    for (auto const& [letter, midi] : tune) {
        // The init capture makes a plain int of the structured binding, which cannot be captured
        // by name before C++20.
        table.add(std::string("stargroup_") + letter, 0.7f, false, [midi = midi] {
            return with(keys(note_hz(midi), 0.3, 0.8f), bell(note_hz(midi + 12), 0.3), 0.3f);
        });
    }
    table.add("stargroup_missed", 0.7f, false, [] {
        return with(blip(420.0f, 210.0f, 0.45f, 0.15f, 0.5f), impact({.thump_hz = 90.0f, .length = 0.3f, .seed = 0x7020}), 0.5f);
    });
    table.add("featurespot_claimed0", 0.7f, false, [=] { return phrase({{76, 0.0f}, {83, 0.1f}}, piano(0.5)); });
    table.add("featurespot_claimed1", 0.7f, false, [=] { return phrase({{72, 0.0f}, {79, 0.1f}, {84, 0.2f}}, piano(0.5)); });
    table.add("new_max_claimed", 0.8f, false, [=] {
        return with(phrase({{67, 0.0f}, {72, 0.1f}, {76, 0.2f}, {79, 0.3f}, {84, 0.4f}}, horn(0.35)), sparkle(0x7021), 0.5f, 0.4f);
    });
    for (int i = 0; i < 5; ++i) {
        table.add("trick_" + std::to_string(i), 0.7f, false, [=] {
            std::vector<std::pair<int, float>> notes;
            // Trick i plays i + 1 notes, starting two semitones higher for each step of i. Trick 4
            // plays 80, 82, 84, 85 and 87, the last at 0.28 s. Each chip lasts 0.09 s against a
            // spacing of 0.07 s, so neighbours overlap slightly.
            for (int k = 0; k <= i; ++k) notes.push_back({72 + 2 * i + major[k % 7], 0.07f * k});
            return phrase(notes, [](double hz) { return chip(hz, 0.09, 0.25f); });
        });
    }

    // The menu.
    table.add("menu_click1", 0.5f, false, [] {
        return modal({{1400.0f, 1.0f, 0.012f}, {3100.0f, 0.4f, 0.006f}}, 0.05f, 0.4f, 0x7030);
    });
    table.add("menu_denied", 0.5f, false, [] {
        mono out = square_beep(180.0f, 0.12f);
        // The second beep is lower and longer, and starts 0.03 s after the first has ended, so the
        // two are heard apart.
        overlay(out, square_beep(150.0f, 0.18f), 0.15f, 1.0f);
        return out;
    });
    table.add("menu_zoom_in", 0.5f, false, [] { return whoosh(400.0f, 3000.0f, 1.5f, 0.3f, 0.7f, 0x7031); });
    table.add("menu_zoom_out", 0.5f, false, [] { return whoosh(3000.0f, 400.0f, 1.5f, 0.3f, 0.3f, 0x7032); });
    table.add("menu_mappin_added", 0.55f, false, [] { return blip(600.0f, 1300.0f, 0.12f, 0.05f, 0.2f); });
    table.add("menu_mappin_grabbed", 0.5f, false, [] {
        return modal({{1800.0f, 1.0f, 0.02f}, {4100.0f, 0.3f, 0.008f}}, 0.08f, 0.5f, 0x7033);
    });
    table.add("menu_mappin_removed", 0.55f, false, [] { return blip(900.0f, 380.0f, 0.14f, 0.05f, 0.2f); });
    table.add("change_skis", 0.6f, false, [] {
        mono const click = modal({{2600.0f, 1.0f, 0.015f}, {5200.0f, 0.4f, 0.006f}}, 0.06f, 1.0f, 0x7034);
        mono out = with(click, impact({.thump_hz = 200.0f, .thump_decay = 0.02f, .length = 0.1f, .seed = 0x7035}), 0.5f);
        // The same click again, a little softer. It is still the bare click here, because with
        // worked on a copy.
        overlay(out, click, 0.14f, 0.8f);
        return out;
    });
    table.add("zen_mode_activated", 0.6f, false, [] {
        return with(modal({{220.0f, 1.0f, 2.0f}, {606.0f, 0.5f, 1.2f}, {1188.0f, 0.25f, 0.7f}, {1965.0f, 0.1f, 0.4f}}, 3.5f, 0.0f, 0),
                    sparkle(0x7036), 0.2f, 0.1f);
    });

    // Multiplayer.
    for (int i = 0; i < 4; ++i) {
        // Beeps 0 to 2 are alike; beep 3 is an octave higher and three times as long, so it stands
        // out as the last of the count.
        table.add("mplayer_cstartbeep" + std::to_string(i), 0.6f, false,
                  [i] { return i < 3 ? square_beep(880.0f, 0.15f) : square_beep(1760.0f, 0.45f); });
    }
    table.add("mplayer_missed_gate", 0.55f, false, [] { return square_beep(140.0f, 0.35f); });
    table.add("mplayer_death_respawn", 0.6f, false, [] {
        return with(whoosh(3000.0f, 500.0f, 1.0f, 0.6f, 0.3f, 0x7040), blip(300.0f, 900.0f, 0.7f, 0.4f, 0.3f), 0.6f, 0.1f);
    });

    // The weapon.
    table.add("weapon_bullet_active", 0.45f, true, [] {
        // The level pulses at 16 Hz, which is 32 whole cycles in 2 s, and the hum below gets 32
        // tremolo cycles, so both swell together. A new length must keep these counts whole and
        // equal.
        mono loop = noise_bed({.length = 2.0f, .q = 4.0f, .centre = [](float) { return 1200.0f; },
                               .level = [](float t) { return 0.5f + 0.5f * std::sin(static_cast<float>(k_two_pi) * 16.0f * t); },
                               .seed = 0x7050});
        mono const hum = chord_loop({57}, 2.0f, 32.0f);
        // The index runs over the noise alone, so the hum must be at least as long; both are asked
        // for 2 s.
        for (std::size_t i = 0; i < loop.size(); ++i) loop[i] += 0.15f * hum[i];
        return loop;
    });
    table.add("weapon_bullet_holding", 0.4f, true, [] { return chord_loop({64, 71}, 2.0f, 6.0f); });
    table.add("weapon_obstacle_holding", 0.45f, true, [] { return chord_loop({45, 52, 57}, 2.0f, 4.0f); });
    table.add("weapon_bullet_fired", 0.7f, false, [] { return with(blip(1800.0f, 300.0f, 0.22f, 0.1f, 0.6f), whoosh(2000.0f, 800.0f, 1.0f, 0.2f, 0.1f, 0x7051), 0.5f); });
    table.add("weapon_bullet_hitobstacle", 0.8f, false, [] {
        return with(impact({.thump_hz = 110.0f, .thump_decay = 0.05f, .noise_hz = 3000.0f, .length = 0.3f, .seed = 0x7052}),
                    modal({{1500.0f, 1.0f, 0.08f}}, 0.25f, 0.0f, 0), 0.3f);
    });
    table.add("weapon_bullet_hitplayer", 0.8f, false, [] {
        return with(impact({.thump_hz = 90.0f, .thump_decay = 0.08f, .noise_hz = 2500.0f, .length = 0.4f, .seed = 0x7053}),
                    blip(1200.0f, 200.0f, 0.3f, 0.12f, 0.8f), 0.5f);
    });
    table.add("weapon_bullet_no_energy", 0.55f, false, [] {
        return with(blip(500.0f, 150.0f, 0.4f, 0.2f, 0.8f), whoosh(3000.0f, 1000.0f, 0.8f, 0.4f, 0.2f, 0x7054), 0.5f);
    });
    for (int i = 0; i < 2; ++i) {
        table.add("weapon_bullet_slapped" + std::to_string(i), 0.8f, false, [i] {
            // The u suffix matters inside the braces: the seed field takes 64-bit values, and a
            // signed sum with a runtime i would be a narrowing conversion, which a braced
            // initializer rejects.
            return with(impact({.thump_hz = 160.0f + 40.0f * i, .thump_decay = 0.03f, .noise_hz = 6000.0f, .noise_decay = 0.015f,
                                .noise_level = 2.0f, .length = 0.25f, .seed = 0x7060u + i}),
                        modal({{2100.0f + 300.0f * i, 1.0f, 0.06f}}, 0.2f, 0.0f, 0), 0.3f);
        });
        table.add("weapon_obstacle_released" + std::to_string(i), 0.7f, false, [i] {
            return with(whoosh(300.0f, 1500.0f + 500.0f * i, 1.2f, 0.45f, 0.4f, 0x7070u + i),
                        impact({.thump_hz = 70.0f, .thump_decay = 0.08f, .length = 0.3f, .seed = 0x7072u + i}), 0.6f);
        });
    }

    // The tutorial.
    int const steps[] = {72, 74, 76, 79, 81};
    for (int i = 0; i < 5; ++i) {
        table.add("tutorial_" + std::to_string(i), 0.6f, false, [midi = steps[i]] { return keys(note_hz(midi), 0.4, 0.5f); });
    }
    table.add("tutorial_start", 0.6f, false, [=] { return phrase({{67, 0.0f}, {72, 0.15f}}, piano(0.5)); });
    table.add("tutorial_completed", 0.7f, false, [=] {
        // The bell is an octave above the closing note 84 and starts with it at 0.3 s.
        return with(phrase({{72, 0.0f}, {76, 0.1f}, {79, 0.2f}, {84, 0.3f}}, piano(0.6)), bell(note_hz(96), 0.6), 0.3f, 0.3f);
    });
    // Twice the length of the other chord loops, so rounding shifts a note by at most 0.125 Hz and
    // the two tremolo cycles take 2 s each.
    table.add("tutorial_loop", 0.35f, true, [] { return chord_loop({60, 64, 67, 71}, 4.0f, 2.0f); });
}

}  // namespace audio_synth
