#pragma once
// The music's sequencer: a key and a chord progression over a timeline of bars, stems that notes
// are mixed into (a loop's tails ring on into its start), step patterns for drums and bass, and a
// small melody writer that builds phrases from a repeated rhythmic motif over the chords.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "audio/dsp.h"

namespace audio_synth {

// A seven-note scale on a tonic; degrees count scale steps from the tonic and may leave the octave.
struct key_t {
    int tonic = 60;  // midi
    std::array<int, 7> steps{0, 2, 4, 5, 7, 9, 11};

    int pitch(int degree) const;
};
key_t major_key(int tonic);
key_t minor_key(int tonic);
key_t dorian_key(int tonic);

struct timeline_t {
    double bpm = 120.0;
    int beats_per_bar = 4;
    int bars = 8;
    // A loop's notes ring on into its start; a one-shot ends with `tail` seconds of release.
    bool loop = true;
    double tail = 0.0;

    double beat_seconds() const { return 60.0 / bpm; }
    double beats() const { return static_cast<double>(bars * beats_per_bar); }
    std::size_t frames() const { return frames_of(beats() * beat_seconds() + (loop ? 0.0 : tail)); }
    std::size_t frame_at(double beat) const { return frames_of(beat * beat_seconds()); }
};

// One layer of an arrangement: every stem of a song has the timeline's length.
class stem_t {
public:
    explicit stem_t(timeline_t const& timeline) : timeline_(timeline), samples_(timeline.frames(), 0.0f) {}
    void add(double beat, mono const& note, float gain) {
        mix_into(samples_, timeline_.frame_at(beat), note, gain, timeline_.loop);
    }
    timeline_t const& timeline() const { return timeline_; }
    mono& samples() { return samples_; }

private:
    timeline_t timeline_;
    mono samples_;
};

// The chord of each bar, as the scale degree of its root (0 = tonic); repeated when the timeline
// has more bars.
using progression_t = std::vector<int>;
int chord_root(progression_t const& chords, int bar);
// The degrees of the chord on `root`: root, third, fifth (and seventh when `size` is 4).
std::vector<int> chord_degrees(int root, int size = 3);

// Calls `hit(bar, slot, symbol)` for every symbol other than '.' or ' ' of `steps`, a pattern of
// `steps.size()` equal slots per bar repeated over every bar (skipping bars `skip` says no to).
void each_step(timeline_t const& timeline, std::string_view steps,
               std::function<void(int bar, int slot, char symbol)> const& hit,
               std::function<bool(int bar)> const& skip = {});
// Beat of slot `slot` of a bar split into `slots`.
double slot_beat(timeline_t const& timeline, int bar, int slot, int slots);

struct note_t {
    double beat = 0.0;
    double length = 1.0;  // beats
    int degree = 0;
    float velocity = 1.0f;
};

struct melody_style_t {
    int low = 0;             // lowest degree
    int high = 9;            // highest degree
    float density = 0.45f;   // chance of an onset on an off-beat eighth
    int phrase_bars = 2;     // the motif's length
    std::uint64_t seed = 1;
};
// Phrases A A' B A over the progression: A's rhythm returns, its pitches follow the chords, strong
// beats take chord tones and the others step towards them; each phrase ends on a long chord tone.
std::vector<note_t> write_melody(timeline_t const& timeline, progression_t const& chords, melody_style_t const& style);

}  // namespace audio_synth
