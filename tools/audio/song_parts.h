#pragma once
// The recurring parts of the songs: drum kits, bass lines, chord beds, arpeggios and melodies played
// by a chosen instrument into a stem.

#include <cstdint>
#include <functional>
#include <string_view>

#include "audio/score.h"

namespace audio_synth {

// An instrument for the parts below: (pitch in Hz, held seconds, velocity in [0, 1]) -> note.
using voice_fn = std::function<mono(double hz, double length, float velocity)>;

struct drum_steps_t {
    std::string_view kick;   // 'x' hit, 'o' soft hit
    std::string_view snare;  // 'x' snare, 'c' clap, 'o' ghost
    std::string_view hat;    // 'x' closed, 'o' open, 's' shaker
    std::string_view tom;    // '1' '2' '3' high to low
    float gain = 1.0f;
    float punch = 0.8f;
    std::uint64_t seed = 7;
};
// Plays the patterns on every bar, leaving bars `rest` says yes to empty.
void play_drums(stem_t& stem, drum_steps_t const& steps, std::function<bool(int bar)> const& rest = {});

// A bass line: 'r' root, 't' third, 'f' fifth, 'o' octave, each held until the next symbol; roots
// sound between A1 and G#2 at `octave` -2 (each octave more one higher).
void play_bass(stem_t& stem, key_t const& key, progression_t const& chords, std::string_view steps, int octave,
               float growl, float gain);

// The chord of each bar held for the bar by `voice` (`size` 3 or 4 notes), its root within the
// octave from C4 (`octave` 0) or C3 (-1).
void play_chords(stem_t& stem, key_t const& key, progression_t const& chords, int octave, int size,
                 voice_fn const& voice, float gain);

// Broken chords: each digit of `steps` is the index of a chord tone ('3' and up reach into the
// next octave) over a root voiced as in `play_chords`, each slot one note of `steps.size()` per bar.
void play_arpeggio(stem_t& stem, key_t const& key, progression_t const& chords, int octave, std::string_view steps,
                   voice_fn const& voice, float gain);

// Chord stabs on the slots of `steps` ('x' full, 'o' soft).
void play_stabs(stem_t& stem, key_t const& key, progression_t const& chords, int octave, std::string_view steps,
                voice_fn const& voice, float gain);

// A written or generated melody, `octave` octaves above the key's tonic.
void play_melody(stem_t& stem, key_t const& key, std::vector<note_t> const& notes, int octave, voice_fn const& voice,
                 float gain);

// Crashes on the first beat of every `every` bars.
void play_crashes(stem_t& stem, int every, float gain, std::uint64_t seed);

}  // namespace audio_synth
