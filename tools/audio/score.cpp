/*
 * Turns scale degrees, chord progressions and step patterns into pitches, beats and notes.
 * Positions stay in beats and pitches in scale degrees, so tempo and key are applied only when a
 * part is played. write_melody draws two rhythms first and then walks the phrases, picking degrees
 * against the chord of each bar. All its choices come from one seeded generator, so adding,
 * removing or reordering a draw changes the melody that follows.
 */
#include "audio/score.h"

#include <algorithm>
#include <cstdlib>

namespace audio_synth {

int key_t::pitch(int degree) const {
    // Rounds towards minus infinity, where plain division would round towards zero, so step stays
    // in 0..6. Degree -1 gives octave -1 and step 6: 59 for a major key on 60.
    int const octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    int const step = degree - 7 * octave;
    return tonic + 12 * octave + steps[static_cast<std::size_t>(step)];
}

key_t major_key(int tonic) { return {tonic, {0, 2, 4, 5, 7, 9, 11}}; }
key_t minor_key(int tonic) { return {tonic, {0, 2, 3, 5, 7, 8, 10}}; }
key_t dorian_key(int tonic) { return {tonic, {0, 2, 3, 5, 7, 9, 10}}; }

int chord_root(progression_t const& chords, int bar) {
    // chords must not be empty, as its size is the divisor, and bar must not be negative.
    return chords[static_cast<std::size_t>(bar) % chords.size()];
}

std::vector<int> chord_degrees(int root, int size) {
    std::vector<int> degrees;
    // Degrees may run past 6, and pitch carries them into the next octave: root 4 with size 4
    // gives 4, 6, 8, 10.
    for (int i = 0; i < size; ++i) degrees.push_back(root + 2 * i);
    return degrees;
}

double slot_beat(timeline_t const& timeline, int bar, int slot, int slots) {
    // The cast keeps fractions of a beat: slot 3 of 16 in bar 2 of 4/4 is beat 8.75.
    return bar * timeline.beats_per_bar + static_cast<double>(slot) * timeline.beats_per_bar / slots;
}

void each_step(timeline_t const& timeline, std::string_view steps,
               std::function<void(int bar, int slot, char symbol)> const& hit, std::function<bool(int bar)> const& skip) {
    for (int bar = 0; bar < timeline.bars; ++bar) {
        if (skip && skip(bar)) continue;
        for (std::size_t slot = 0; slot < steps.size(); ++slot) {
            // A space is silent but still takes up a slot, so spacing out a pattern for legibility
            // changes its timing.
            if (steps[slot] != '.' && steps[slot] != ' ') hit(bar, static_cast<int>(slot), steps[slot]);
        }
    }
}

namespace {

bool is_chord_tone(int degree, int root) {
    // The second modulo brings negative differences into 0..6: degree 1 over root 4 gives 4, its
    // fifth.
    int const d = ((degree - root) % 7 + 7) % 7;
    return d == 0 || d == 2 || d == 4;
}

// The chord tone nearest `from` within the range (the lower one on a tie unless `up`).
int nearest_chord_tone(int from, int root, int low, int high, bool up) {
    for (int distance = 0; distance < 7; ++distance) {
        int const first = up ? from + distance : from - distance;
        int const second = up ? from - distance : from + distance;
        for (int d : {first, second}) {
            if (d >= low && d <= high && is_chord_tone(d, root)) return d;
        }
    }
    // Reached from inside the range only when that range is one or two degrees wide; the result
    // may then be no chord tone.
    return std::clamp(root, low, high);
}

// Onsets of one motif, in eighths: the first is always there, the last eighth stays free so the
// phrase can breathe, and on-beat eighths are twice as likely as off-beat ones.
std::vector<int> motif_rhythm(int eighths, float density, noise_source& rng) {
    std::vector<int> onsets{0};
    // The last two eighths never get an onset. At density 0.45 the even ones have a chance of 0.72
    // and the odd ones 0.27.
    for (int e = 1; e < eighths - 2; ++e) {
        float const chance = e % 2 == 0 ? std::min(1.0f, density * 1.6f) : density * 0.6f;
        if (rng.unit() < chance) onsets.push_back(e);
    }
    return onsets;
}

}  // namespace

std::vector<note_t> write_melody(timeline_t const& timeline, progression_t const& chords, melody_style_t const& style) {
    noise_source rng(style.seed);
    int const eighths = style.phrase_bars * timeline.beats_per_bar * 2;
    std::vector<int> const rhythm_a = motif_rhythm(eighths, style.density, rng);
    std::vector<int> const rhythm_b = motif_rhythm(eighths, style.density * 1.2f, rng);
    std::vector<note_t> notes;
    int degree = (style.low + style.high) / 2;
    // Bars left over after the last whole phrase stay empty: 9 bars with 2-bar phrases give 4
    // phrases.
    int const phrases = std::max(1, timeline.bars / style.phrase_bars);
    for (int phrase = 0; phrase < phrases; ++phrase) {
        std::vector<int> const& rhythm = phrase % 4 == 2 ? rhythm_b : rhythm_a;
        int const first_bar = phrase * style.phrase_bars;
        int target = degree;
        for (std::size_t n = 0; n < rhythm.size(); ++n) {
            int const e = rhythm[n];
            int const bar = first_bar + e / (timeline.beats_per_bar * 2);
            int const root = chord_root(chords, bar);
            // Every second beat, counted from the start of the phrase and not of the bar.
            bool const strong = e % 4 == 0;
            if (strong || n == 0) {
                bool const up = rng.unit() < 0.5f;
                int const leap = rng.below(3) - 1;  // sometimes reach for the next chord tone
                degree = nearest_chord_tone(std::clamp(degree + 2 * leap, style.low, style.high), root, style.low,
                                            style.high, up);
                // The target is where the following weak notes walk, one degree at a time; ties go
                // the opposite way to the note just chosen.
                target = nearest_chord_tone(std::clamp(degree + (rng.below(5) - 2) * 2, style.low, style.high), root,
                                            style.low, style.high, !up);
            } else if (degree != target) {
                degree += degree < target ? 1 : -1;
            } else {
                degree = std::clamp(degree + (rng.unit() < 0.5f ? 1 : -1), style.low, style.high);
            }
            int const next = n + 1 < rhythm.size() ? rhythm[n + 1] : eighths;
            note_t note{.beat = first_bar * timeline.beats_per_bar + e * 0.5,
                        .length = 0.5 * (next - e) * 0.9,
                        .degree = degree,
                        .velocity = strong ? 1.0f : 0.8f};
            if (n + 1 == rhythm.size()) {
                // The phrase's last note settles on a chord tone and is held.
                note.degree = nearest_chord_tone(degree, root, style.low, style.high, false);
                // Carried over so that the next phrase sets out from the note actually played.
                degree = note.degree;
            }
            notes.push_back(note);
        }
    }
    return notes;
}

}  // namespace audio_synth
