/*
 * Plays the parts of a song into a stem. Each part walks the bars or a step pattern, looks up the
 * bar's chord, renders a buffer through an instrument and adds it at a beat. Times passed to the
 * instruments are in seconds, while positions given to the stem are in beats. Parts only add to
 * the stem, so several can share one.
 */
#include "audio/song_parts.h"

#include <algorithm>

#include "audio/instruments.h"

namespace audio_synth {

namespace {

// No folding into a register here, so a melody keeps its contour across octaves.
double hz_of(key_t const& key, int degree, int octave) { return midi_hz(key.pitch(degree) + 12 * octave); }

// The pitch of `degree` over a chord root voiced within [low, low + 12): the chord's notes keep their
// intervals above the root whatever the key's tonic, so beds and bass lines stay in their register.
double voiced_hz(key_t const& key, int root, int degree, int low) {
    // Only the root is moved by octaves. With A minor on 57, root 4 is 64 and drops to 40 for low
    // 33; its third, degree 6, lies 3 semitones above and gives 43.
    int root_midi = key.pitch(root);
    while (root_midi < low) root_midi += 12;
    while (root_midi >= low + 12) root_midi -= 12;
    return midi_hz(root_midi + key.pitch(degree) - key.pitch(root));
}

// The lowest note of a chord root for `octave` (0: from middle C, -1: the octave below).
int register_of(int octave) { return 60 + 12 * octave; }

// Bass roots sound between A1 and G#2.
constexpr int k_bass_low = 33;

double slot_seconds(stem_t const& stem, std::size_t slots) {
    // At 120 bpm in 4/4, 16 slots last 0.125 s each.
    return stem.timeline().beat_seconds() * stem.timeline().beats_per_bar / static_cast<double>(slots);
}

}  // namespace

void play_drums(stem_t& stem, drum_steps_t const& steps, std::function<bool(int bar)> const& rest) {
    timeline_t const& t = stem.timeline();
    // Every hit is rendered once and mixed in again for each step. The seed offsets give each
    // noise drum a sequence of its own.
    mono const kick_hit = kick(steps.punch);
    mono const snare_hit = snare(steps.seed, 190.0f);
    mono const clap_hit = clap(steps.seed + 1);
    mono const closed = hat(steps.seed + 2, false);
    mono const open = hat(steps.seed + 3, true);
    mono const shake = shaker(steps.seed + 4);
    mono const toms[] = {tom(190.0), tom(140.0), tom(95.0)};
    auto beat = [&](std::string_view pattern, int bar, int slot) {
        // Each pattern is divided by its own size, so an 8-slot hat can run against a 16-slot
        // kick.
        return slot_beat(t, bar, slot, static_cast<int>(pattern.size()));
    };
    float const g = steps.gain;
    each_step(t, steps.kick, [&](int bar, int slot, char c) {
        // Any symbol other than 'o' counts as a full hit.
        stem.add(beat(steps.kick, bar, slot), kick_hit, g * (c == 'o' ? 0.5f : 1.0f));
    }, rest);
    each_step(t, steps.snare, [&](int bar, int slot, char c) {
        double const b = beat(steps.snare, bar, slot);
        if (c == 'c') stem.add(b, clap_hit, g * 0.7f);
        else stem.add(b, snare_hit, g * (c == 'o' ? 0.2f : 0.7f));
    }, rest);
    each_step(t, steps.hat, [&](int bar, int slot, char c) {
        double const b = beat(steps.hat, bar, slot);
        if (c == 'o') stem.add(b, open, g * 0.25f);
        else if (c == 's') stem.add(b, shake, g * (slot % 2 == 0 ? 0.3f : 0.18f));
        else stem.add(b, closed, g * (slot % 2 == 0 ? 0.3f : 0.2f));
    }, rest);
    each_step(t, steps.tom, [&](int bar, int slot, char c) {
        // The clamp keeps the index inside toms: any symbol above '3', such as 'x', plays the
        // lowest one.
        int const which = std::clamp(c - '1', 0, 2);
        stem.add(beat(steps.tom, bar, slot), toms[which], g * 0.6f);
    }, rest);
}

void play_bass(stem_t& stem, key_t const& key, progression_t const& chords, std::string_view steps, int octave,
               float growl, float gain) {
    double const slot = slot_seconds(stem, steps.size());
    each_step(stem.timeline(), steps, [&](int bar, int s, char c) {
        int const root = chord_root(chords, bar);
        // Symbols other than 't', 'f' and 'o' play the root.
        int degree = root;
        if (c == 't') degree = root + 2;
        if (c == 'f') degree = root + 4;
        if (c == 'o') degree = root + 7;
        std::size_t held = 1;
        // Only '.' prolongs a note; a space ends it, and so does the end of the pattern, so
        // nothing is tied over the bar line. In "r...f.o." the notes are held for 4, 2 and 2
        // slots.
        while (static_cast<std::size_t>(s) + held < steps.size() && steps[static_cast<std::size_t>(s) + held] == '.') {
            ++held;
        }
        double const length = slot * static_cast<double>(held) * 0.85;
        // Octave -2 cancels the + 2 and leaves the root's range starting at k_bass_low; -1 starts
        // it at 45.
        stem.add(slot_beat(stem.timeline(), bar, s, static_cast<int>(steps.size())),
                 bass(voiced_hz(key, root, degree, k_bass_low + 12 * (octave + 2)), length, growl), gain);
    });
}

void play_chords(stem_t& stem, key_t const& key, progression_t const& chords, int octave, int size,
                 voice_fn const& voice, float gain) {
    timeline_t const& t = stem.timeline();
    double const bar_seconds = t.beat_seconds() * t.beats_per_bar;
    for (int bar = 0; bar < t.bars; ++bar) {
        int const root = chord_root(chords, bar);
        for (int degree : chord_degrees(root, size)) {
            // Dividing by size keeps the summed gain the same for three and four notes.
            stem.add(bar * t.beats_per_bar, voice(voiced_hz(key, root, degree, register_of(octave)), bar_seconds, 1.0f),
                     gain / static_cast<float>(size));
        }
    }
}

void play_arpeggio(stem_t& stem, key_t const& key, progression_t const& chords, int octave, std::string_view steps,
                   voice_fn const& voice, float gain) {
    double const slot = slot_seconds(stem, steps.size());
    each_step(stem.timeline(), steps, [&](int bar, int s, char c) {
        int const index = c - '0';
        int const root = chord_root(chords, bar);
        // The remainder picks root, third or fifth and the quotient the octave: '5' gives root + 4
        // + 7, the fifth one octave up. Steps should therefore hold only digits besides '.' and '
        // '.
        int const degree = root + 2 * (index % 3) + 7 * (index / 3);
        stem.add(slot_beat(stem.timeline(), bar, s, static_cast<int>(steps.size())),
                 voice(voiced_hz(key, root, degree, register_of(octave)), slot * 0.9, 1.0f), gain);
    });
}

void play_stabs(stem_t& stem, key_t const& key, progression_t const& chords, int octave, std::string_view steps,
                voice_fn const& voice, float gain) {
    double const slot = slot_seconds(stem, steps.size());
    each_step(stem.timeline(), steps, [&](int bar, int s, char c) {
        int const root = chord_root(chords, bar);
        float const level = c == 'o' ? 0.5f : 1.0f;
        for (int degree : chord_degrees(root, 3)) {
            // Roots are voiced from 5 semitones below the register, so octave 0 covers 55 to 66.
            // level goes to the voice as velocity and also scales the gain, so a soft stab is at
            // least halved in the mix whatever the voice makes of it.
            stem.add(slot_beat(stem.timeline(), bar, s, static_cast<int>(steps.size())),
                     voice(voiced_hz(key, root, degree, register_of(octave) - 5), slot * 0.7, level), gain * level / 3.0f);
        }
    });
}

void play_melody(stem_t& stem, key_t const& key, std::vector<note_t> const& notes, int octave, voice_fn const& voice,
                 float gain) {
    double const beat = stem.timeline().beat_seconds();
    for (note_t const& n : notes) {
        // Note lengths are in beats and become seconds here. The velocity reaches both the voice
        // and the gain, so a voice that scales its own level by it is softened twice.
        stem.add(n.beat, voice(hz_of(key, n.degree, octave), n.length * beat, n.velocity), gain * n.velocity);
    }
}

void play_crashes(stem_t& stem, int every, float gain, std::uint64_t seed) {
    timeline_t const& t = stem.timeline();
    // every must be at least 1, or bar would never reach the end.
    for (int bar = 0; bar < t.bars; bar += every) {
        // Adding the bar to the seed varies the noise from one crash to the next.
        stem.add(bar * t.beats_per_bar, crash(seed + static_cast<std::uint64_t>(bar), 2.0f), gain);
    }
}

}  // namespace audio_synth
