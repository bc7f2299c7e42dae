/*
 * Renders the game's songs from code. A song name is looked up in one table, and the recipe found
 * there sets up an arrangement on a timeline, writes parts into named stems and returns their
 * finished samples. Some recipes go through shared builders fed with a key, chords and step
 * patterns, while others write their stems directly. Echo and room change whatever a stem or layer
 * already holds, so the order of the calls shapes the sound. Levelling comes last, because its
 * single gain is measured on the sum of all stems.
 */
#include "audio/songs.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "audio/instruments.h"
#include "audio/song_parts.h"

namespace audio_synth {

namespace {

// Loudness of every song's full mix (RMS), about -17 dBFS, with the peak kept below 0.9.
constexpr float k_song_rms = 0.14f;
// Ceiling for the summed mix. Where it allows less gain than the loudness target asks for, the
// ceiling wins and the song stays quieter than k_song_rms.
constexpr float k_song_peak = 0.9f;

// Derives the seed from the pitch alone, so a repeated note gets the same seed and no state is
// carried between notes: 440.0 Hz gives 440017. The pitch is expected to be positive, since
// converting a negative value to an unsigned type is not defined.
std::uint64_t pitch_seed(double hz) { return static_cast<std::uint64_t>(hz * 1000.0) + 17; }

// Like the other voice factories, this captures its setting by value, because the returned closure
// outlives the factory's parameter. The third argument of the voice is ignored, so it cannot
// change the tone here.
voice_fn pluck_voice(float bright) {
    return [bright](double hz, double length, float) { return pluck(hz, length, bright, pitch_seed(hz)); };
}
// The note's length is ignored as well: how long the bell rings depends on decay, whatever the
// melody asks for.
voice_fn bell_voice(double decay) {
    return [decay](double hz, double, float) { return bell(hz, decay); };
}
voice_fn keys_voice(float hardness) {
    return [hardness](double hz, double length, float v) { return keys(hz, length, hardness * v); };
}
voice_fn mallet_voice(float decay) {
    return [decay](double hz, double, float) { return mallet(hz, decay); };
}
// The [=] copies all three settings. Capturing them by reference would leave the closure pointing
// at parameters that are gone by the time a note is played.
voice_fn pad_voice(float attack, float release, float cutoff) {
    return [=](double hz, double length, float) { return pad(hz, length, attack, release, cutoff); };
}
voice_fn strings_voice(float attack) {
    return [attack](double hz, double length, float) { return strings(hz, length, attack); };
}
voice_fn brass_voice(float brightness) {
    return [brightness](double hz, double length, float v) { return brass(hz, length, brightness * v); };
}
voice_fn flute_voice() {
    return [](double hz, double length, float) { return flute(hz, length, pitch_seed(hz)); };
}
voice_fn chip_voice(float duty) {
    return [duty](double hz, double length, float) { return chip(hz, length, duty); };
}

// The stems of one song, in the order they are written, sharing one timeline.
class arrangement_t {
public:
    // Keeps its own copy of the timeline, so callers may pass a temporary, as the recipes do.
    explicit arrangement_t(timeline_t const& timeline) : timeline_(timeline) {}

    // Finds a stem by name or creates it on first use. Creating one can move the others in the
    // vector, so a returned reference is good only until the next new name is asked for. Recipes
    // therefore ask again for each part, or hold a reference only while no stem is added.
    stem_t& operator[](std::string const& name) {
        for (auto& [n, s] : stems_) {
            if (n == name) return s;
        }
        return stems_.emplace_back(name, stem_t(timeline_)).second;
    }
    // A scratch layer for parts that get an effect of their own before they join a stem.
    stem_t layer() const { return stem_t(timeline_); }
    bool loop() const { return timeline_.loop; }

    // Levels all stems by one gain so their sum has the songs' loudness.
    std::vector<named_stem_t> finish() {
        // The loop below reads this many samples from each stem. That works because all stems are
        // built from the same timeline and so start with matching lengths.
        mono sum(timeline_.frames(), 0.0f);
        for (auto& [n, s] : stems_) {
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += s.samples()[i];
        }
        double energy = 0.0;
        float peak = 0.0f;
        for (float v : sum) {
            // Summed in double: over a whole song, a float total would grow so large that small
            // squares were rounded away.
            energy += static_cast<double>(v) * v;
            peak = std::max(peak, std::abs(v));
        }
        // The divisor is at least 1, so a timeline without frames gives an RMS of 0 instead of a
        // division by zero.
        float const rms = static_cast<float>(std::sqrt(energy / static_cast<double>(std::max<std::size_t>(1, sum.size()))));
        // Takes the smaller of the loudness gain and the peak gain. With RMS 0.07 and peak 0.6
        // they are 2.0 and 1.5, so 1.5 is used. A silent song keeps gain 1, which avoids dividing
        // by zero; any RMS above zero also means a peak above zero.
        float const gain = rms > 0.0f ? std::min(k_song_rms / rms, k_song_peak / peak) : 1.0f;
        std::vector<named_stem_t> out;
        for (auto& [n, s] : stems_) {
            // Moves the buffer out of the stem, so finish() can be called only once, as the last
            // step of a recipe.
            mono samples = std::move(s.samples());
            // The peak limit holds for the sum only. A single stem can be louder than the sum
            // where stems cancel each other, so each one is clamped too.
            for (float& v : samples) v = std::clamp(v * gain, -0.98f, 0.98f);
            // Only one-shots are faded. Fading a loop would put an audible dip at the point where
            // its end meets its start.
            if (!timeline_.loop) fade_out(samples, 1, frames_of(0.05));
            out.push_back({n, std::move(samples)});
        }
        return out;
    }

private:
    timeline_t timeline_;
    // A vector rather than a map, so that stems come out in the order of first use. The linear
    // search is cheap for the handful of names a song has.
    std::vector<std::pair<std::string, stem_t>> stems_;
};

// Both stems must come from the same arrangement, so that equal positions mean equal times. The
// layer is added on top of what the target already holds.
void add_layer(stem_t& into, stem_t& layer, float gain) { mix_into(into.samples(), 0, layer.samples(), gain, false); }

// --- The menu, the summit, the lift and the notices -------------------------------------------------

std::vector<named_stem_t> song_menu() {
    arrangement_t a(timeline_t{.bpm = 84, .bars = 8});
    key_t const key = major_key(62);
    progression_t const chords{0, 4, 5, 3};
    play_chords(a["pad_0"], key, chords, -1, 4, pad_voice(1.2f, 1.6f, 1400.0f), 0.9f);
    // Has to follow play_chords, since it works on the samples written so far. The bass, drums and
    // melody have stems of their own and stay out of this room.
    room(a["pad_0"].samples(), 0.5f, 1.2f, true);
    play_bass(a["base_0"], key, chords, "r.......r...f...", -2, 0.15f, 0.55f);
    // Both arguments name the same stem, so it does not matter which is evaluated first: one
    // creates it, the other finds it, and neither reference is moved.
    play_melody(a["melody_0"], key, write_melody(a["melody_0"].timeline(), chords, {.low = 2, .high = 11, .density = 0.3f, .seed = 11}),
                0, keys_voice(0.6f), 0.35f);
    // The delay is three quarters of a beat: 60 / 84 is 0.714 s a beat, which gives 0.536 s. The
    // tempo is repeated here by hand, so a change of .bpm above needs the same change in this
    // line.
    loop_echo(a["melody_0"].samples(), 60.0 / 84 * 0.75, 0.35f, 0.35f, 3000.0f, true);
    play_drums(a["drums_0"], {.kick = "x.........x.....", .snare = "....o.......o...", .hat = "s.s.s.s.s.s.s.s.", .gain = 0.5f, .punch = 0.4f});
    return a.finish();
}

std::vector<named_stem_t> song_mountain_top() {
    arrangement_t a(timeline_t{.bpm = 70, .bars = 8});
    key_t const key = major_key(57);
    progression_t const chords{0, 3, 5, 4};
    play_chords(a["pad_0"], key, chords, -1, 3, strings_voice(1.5f), 1.0f);
    room(a["pad_0"].samples(), 0.6f, 1.4f, true);
    play_melody(a["melody_0"], key, write_melody(a["melody_0"].timeline(), chords, {.low = 4, .high = 12, .density = 0.2f, .seed = 23}),
                0, bell_voice(1.1), 0.3f);
    // One and a half beats at 70 bpm, about 1.29 s. This figure also has to follow .bpm.
    loop_echo(a["melody_0"].samples(), 60.0 / 70 * 1.5, 0.45f, 0.5f, 2500.0f, true);
    return a.finish();
}

std::vector<named_stem_t> song_lift() {
    arrangement_t a(timeline_t{.bpm = 112, .bars = 8});
    key_t const key = major_key(53);
    progression_t const chords{1, 4, 0, 0, 1, 4, 2, 5};
    play_bass(a["base_0"], key, chords, "r..f..r.r..f..o.", -2, 0.2f, 0.7f);
    // The stabs share the stem with the melody below. An echo or room on "melody_0" would
    // therefore act on both.
    play_stabs(a["melody_0"], key, chords, 0, "..x...x..x...x..", keys_voice(0.3f), 0.6f);
    play_melody(a["melody_0"], key, write_melody(a["melody_0"].timeline(), chords, {.low = 4, .high = 11, .density = 0.35f, .seed = 5}),
                1, mallet_voice(0.25f), 0.3f);
    play_drums(a["drums_0"], {.kick = "x..x....x..x....", .snare = "...x..x....x.x..", .hat = "ssssssssssssssss", .gain = 0.5f, .punch = 0.5f});
    return a.finish();
}

std::vector<named_stem_t> song_infotext() {
    arrangement_t a(timeline_t{.bpm = 80, .bars = 4});
    key_t const key = major_key(63);
    progression_t const chords{0, 5, 3, 4};
    play_chords(a["pad_0"], key, chords, -1, 4, pad_voice(0.8f, 1.4f, 1800.0f), 1.0f);
    room(a["pad_0"].samples(), 0.4f, 1.0f, true);
    play_arpeggio(a["melody_0"], key, chords, 0, "0.1.2.3.4.3.2.1.", keys_voice(0.3f), 0.22f);
    // Three quarters of a beat at 80 bpm is 0.5625 s, and the notes of the arpeggio are already in
    // the stem when the echo runs.
    loop_echo(a["melody_0"].samples(), 60.0 / 80 * 0.75, 0.3f, 0.3f, 3000.0f, true);
    return a.finish();
}

std::vector<named_stem_t> song_meanwhile() {
    arrangement_t a(timeline_t{.bpm = 116, .bars = 8});
    key_t const key = minor_key(48);
    progression_t const chords{0, 0, 5, 4};
    play_drums(a["drums_0"], {.kick = "x.......x.......", .snare = "....o.......o..o", .hat = "x.x.x.x.x.x.x.x.", .gain = 0.6f, .punch = 0.6f});
    play_bass(a["base_0"], key, chords, "r.r.r.r.r.r.f.f.", -2, 0.4f, 0.5f);
    play_arpeggio(a["melody_0"], key, chords, 0, "0102010201020102", pluck_voice(0.5f), 0.25f);
    // Strings and plucked arpeggio lie in one stem, so the music can only bring them in or out
    // together.
    play_chords(a["melody_0"], key, chords, 0, 3, strings_voice(0.8f), 0.25f);
    return a.finish();
}

// --- One-shot notices -------------------------------------------------------------------------------

std::vector<named_stem_t> song_death() {
    // Two bars are eight beats. With .loop = false, finish() fades the end, and the effects below
    // get false as their last argument where the looping songs pass true. The two settings have to
    // agree.
    arrangement_t a(timeline_t{.bpm = 76, .bars = 2, .loop = false, .tail = 2.5});
    key_t const key = minor_key(50);
    // Each note is start beat, length in beats, scale degree and strength. The line steps down
    // from degree 4 to 0, and the last note ends at beat 7.5, inside the two bars.
    std::vector<note_t> const fall{{0.0, 0.9, 4, 1.0f}, {1.0, 0.9, 3, 0.9f}, {2.0, 0.9, 2, 0.85f},
                                   {3.0, 0.9, 1, 0.8f}, {4.0, 3.5, 0, 0.8f}};
    play_melody(a["melody_0"], key, fall, 0, keys_voice(0.4f), 0.5f);
    // Half a beat at 76 bpm, about 0.39 s.
    loop_echo(a["melody_0"].samples(), 60.0 / 76 * 0.5, 0.3f, 0.3f, 2500.0f, false);
    play_chords(a["pad_0"], key, {0, 3}, -1, 3, strings_voice(0.6f), 0.9f);
    room(a["pad_0"].samples(), 0.5f, 1.2f, false);
    return a.finish();
}

std::vector<named_stem_t> song_star_catched0() {
    arrangement_t a(timeline_t{.bpm = 120, .bars = 1, .loop = false, .tail = 1.5});
    key_t const key = major_key(72);
    std::vector<note_t> rise;
    // In a seven-note scale 0, 2, 4 form a triad, 7, 9, 11 the same triad an octave higher, and 14
    // lies two octaves above the start.
    int const degrees[] = {0, 2, 4, 7, 9, 11, 14};
    // A note every quarter beat, with strength rising from 0.7 to 1.0. The count of 7 must match
    // the degrees array.
    for (int i = 0; i < 7; ++i) rise.push_back({i * 0.25, 0.25, degrees[i], 0.7f + 0.05f * i});
    play_melody(a["melody_0"], key, rise, 0, bell_voice(0.5), 0.4f);
    // A quarter of a beat at 120 bpm, the same spacing as the notes, so the echoes fall on the
    // notes that follow.
    loop_echo(a["melody_0"].samples(), 0.125, 0.3f, 0.3f, 5000.0f, false);
    a["hit_0"].add(0.0, crash(5, 2.0f), 0.25f);
    // Beat 1.75 is where the seventh note ends (7 x 0.25), so the tom closes the run.
    a["hit_0"].add(1.75, tom(180.0), 0.4f);
    return a.finish();
}

std::vector<named_stem_t> song_star_catched1() {
    arrangement_t a(timeline_t{.bpm = 110, .bars = 2, .loop = false, .tail = 2.0});
    key_t const key = major_key(65);
    // The fanfare rises to degree 9 at beat 4, the start of the second bar. The crash and the boom
    // below are placed on that same beat, so moving the note means moving them too.
    std::vector<note_t> const fanfare{{0.0, 0.45, 0, 0.9f}, {0.5, 0.45, 2, 0.9f}, {1.0, 0.45, 4, 0.9f},
                                      {2.0, 0.9, 7, 1.0f},  {3.0, 0.45, 4, 0.9f}, {3.5, 0.45, 7, 0.9f},
                                      {4.0, 3.5, 9, 1.0f}};
    play_melody(a["melody_0"], key, fanfare, 0, brass_voice(0.8f), 0.5f);
    play_chords(a["pad_0"], key, {0, 4}, -1, 3, strings_voice(0.3f), 0.8f);
    room(a["pad_0"].samples(), 0.4f, 1.0f, false);
    // A roll of eight hits from beat 3 to 3.875, an eighth of a beat apart, growing from gain 0.15
    // to 0.43 and leading straight into the accent on beat 4.
    for (int i = 0; i < 8; ++i) a["hit_0"].add(3.0 + i * 0.125, tom(110.0), 0.15f + 0.04f * i);
    a["hit_0"].add(4.0, crash(9, 2.5f), 0.5f);
    a["hit_0"].add(4.0, boom(3), 0.6f);
    return a.finish();
}

// --- The world rotation: one full mix each ---------------------------------------------------------

struct world_t {
    timeline_t timeline;
    key_t key;
    progression_t chords;
    // Writes the song into mix. The arrangement is passed along only so that parts can get scratch
    // layers. Asking it for a new named stem could move the stem that mix refers to.
    std::function<void(arrangement_t&, key_t const&, progression_t const&, stem_t& mix)> parts;
};

std::vector<named_stem_t> world_song(world_t const& w) {
    arrangement_t a(w.timeline);
    // The reference to "full_mix" stays valid through the whole call, because layer() creates
    // stems outside the arrangement's list.
    w.parts(a, w.key, w.chords, a["full_mix"]);
    return a.finish();
}

// Each part goes through a layer of its own so it can have its own room.
void bed(arrangement_t& a, stem_t& mix, key_t const& key, progression_t const& chords, voice_fn const& voice, float gain,
         float wet) {
    // The chords are written to a scratch layer first, so the room acts on them alone. On mix
    // itself it would also blur the drums and bass written before.
    stem_t layer = a.layer();
    play_chords(layer, key, chords, -1, 3, voice, gain);
    // The last argument is fixed to true, as for the looping songs, so this helper does not suit a
    // timeline with .loop = false.
    room(layer.samples(), wet, 1.3f, true);
    add_layer(mix, layer, 1.0f);
}

void lead(arrangement_t& a, stem_t& mix, key_t const& key, progression_t const& chords, melody_style_t const& style,
          int octave, voice_fn const& voice, float gain, double echo_beats) {
    stem_t layer = a.layer();
    play_melody(layer, key, write_melody(layer.timeline(), chords, style), octave, voice, gain);
    // The delay is given in beats and follows the song's tempo: 0.75 beats at 96 bpm is 0.469 s.
    // Zero switches the echo off.
    if (echo_beats > 0.0) loop_echo(layer.samples(), layer.timeline().beat_seconds() * echo_beats, 0.35f, 0.3f, 3500.0f, true);
    // Runs after the echo, so the repeats get the room as well and not just the first sound of
    // each note.
    room(layer.samples(), 0.25f, 1.0f, true);
    add_layer(mix, layer, 1.0f);
}

std::vector<named_stem_t> song_world_g() {
    return world_song({timeline_t{.bpm = 96, .bars = 12}, major_key(55), {0, 3, 4, 0, 5, 3, 4, 4},
                       [](arrangement_t& a, key_t const& k, progression_t const& c, stem_t& mix) {
                           bed(a, mix, k, c, pad_voice(0.6f, 1.0f, 1200.0f), 0.5f, 0.4f);
                           // Arpeggio, bass and drums go straight into the mix and stay dry. Only
                           // the chords and the lead pass through a layer with a room.
                           play_arpeggio(mix, k, c, 0, "01232123", pluck_voice(0.6f), 0.22f);
                           play_bass(mix, k, c, "r.....r.f.......", -2, 0.2f, 0.5f);
                           play_drums(mix, {.kick = "x.......x.x.....", .snare = "....x.......x...", .hat = "x.x.x.x.x.x.x.x.", .gain = 0.45f});
                           lead(a, mix, k, c, {.low = 2, .high = 10, .density = 0.4f, .seed = 31}, 0, keys_voice(0.5f), 0.3f, 0.75);
                       }});
}

std::vector<named_stem_t> song_world_old_maintheme() {
    return world_song({timeline_t{.bpm = 100, .bars = 12}, major_key(60), {0, 5, 3, 4},
                       [](arrangement_t& a, key_t const& k, progression_t const& c, stem_t& mix) {
                           bed(a, mix, k, c, strings_voice(0.5f), 0.6f, 0.45f);
                           play_arpeggio(mix, k, c, 0, "0.1.2.1.0.1.2.1.", pluck_voice(0.4f), 0.16f);
                           play_bass(mix, k, c, "r.......r...r...", -2, 0.25f, 0.5f);
                           play_drums(mix, {.kick = "x.......x.......", .snare = "....x.......x...", .hat = "x.x.x.x.x.x.x.xo", .gain = 0.45f});
                           play_crashes(mix, 4, 0.12f, 41);
                           // The final 0.0 means no echo; the lead still gets its room.
                           lead(a, mix, k, c, {.low = 4, .high = 12, .density = 0.35f, .seed = 7}, 0, bell_voice(0.7), 0.3f, 0.0);
                       }});
}

std::vector<named_stem_t> song_world_marvo() {
    return world_song({timeline_t{.bpm = 108, .bars = 12}, dorian_key(53), {0, 3, 0, 4},
                       [](arrangement_t& a, key_t const& k, progression_t const& c, stem_t& mix) {
                           play_arpeggio(mix, k, c, 0, "0.2.1.3.0.2.4.2.", mallet_voice(0.3f), 0.2f);
                           play_bass(mix, k, c, "r..r..o.r...f.t.", -2, 0.5f, 0.5f);
                           play_drums(mix, {.kick = "x..x......x.....", .snare = "....x.......x..o", .hat = "s.sss.sss.sss.ss", .gain = 0.5f});
                           bed(a, mix, k, c, pad_voice(0.3f, 0.6f, 900.0f), 0.35f, 0.3f);
                           lead(a, mix, k, c, {.low = 3, .high = 11, .density = 0.5f, .seed = 13}, 1, mallet_voice(0.4f), 0.3f, 0.5);
                       }});
}

std::vector<named_stem_t> song_world_flute() {
    return world_song({timeline_t{.bpm = 80, .bars = 10}, minor_key(57), {0, 5, 2, 6, 0, 5, 3, 4, 0, 0},
                       [](arrangement_t& a, key_t const& k, progression_t const& c, stem_t& mix) {
                           bed(a, mix, k, c, strings_voice(1.0f), 0.6f, 0.5f);
                           play_arpeggio(mix, k, c, -1, "0.1.2.3.2.1.", pluck_voice(0.3f), 0.14f);
                           play_drums(mix, {.kick = "x.......", .hat = "....s...", .gain = 0.35f, .punch = 0.3f});
                           lead(a, mix, k, c, {.low = 2, .high = 10, .density = 0.3f, .seed = 19}, 1, flute_voice(), 0.3f, 1.0);
                       }});
}

std::vector<named_stem_t> song_world_eerie() {
    return world_song({timeline_t{.bpm = 66, .bars = 8}, minor_key(52), {0, 5, 0, 1},
                       [](arrangement_t& a, key_t const& k, progression_t const& c, stem_t& mix) {
                           bed(a, mix, k, c, pad_voice(2.0f, 2.0f, 700.0f), 0.8f, 0.6f);
                           play_bass(mix, k, c, "r...............", -2, 0.0f, 0.5f);
                           // Only the tom row and the gain are given. Members left out of the
                           // braces keep the defaults of drum_steps_t.
                           play_drums(mix, {.tom = "3.............2.", .gain = 0.5f});
                           lead(a, mix, k, c, {.low = 5, .high = 13, .density = 0.12f, .phrase_bars = 2, .seed = 3}, 0, bell_voice(1.8), 0.25f, 1.5);
                       }});
}

// Shared body of the two trailer songs. The flag swaps the instruments and patterns, while key and
// chords come from the caller.
void trailer_parts(arrangement_t& a, key_t const& k, progression_t const& c, stem_t& mix, bool variant) {
    // Used by both branches, so a change of range, density or seed reaches both trailer songs.
    melody_style_t const theme{.low = 2, .high = 9, .density = 0.3f, .seed = 29};
    if (!variant) {
        bed(a, mix, k, c, strings_voice(0.8f), 0.7f, 0.5f);
        play_arpeggio(mix, k, c, -1, "0101010101010101", pluck_voice(0.3f), 0.2f);
        // One boom every four bars of four beats: with 12 bars they fall on beats 0, 16 and 32.
        // The bar number is the seed, so each boom gets a different one.
        for (int bar = 0; bar < mix.timeline().bars; bar += 4) mix.add(bar * 4.0, boom(static_cast<std::uint64_t>(bar)), 0.7f);
        play_drums(mix, {.kick = "x.......x.......", .tom = "1...2...3.3.3...", .gain = 0.6f, .punch = 1.0f});
        lead(a, mix, k, c, theme, 0, brass_voice(0.7f), 0.35f, 0.0);
    } else {
        bed(a, mix, k, c, pad_voice(0.5f, 1.0f, 1600.0f), 0.5f, 0.4f);
        play_arpeggio(mix, k, c, 0, "0.1.2.1.0.1.2.1.", pluck_voice(0.7f), 0.2f);
        play_bass(mix, k, c, "r.....r.r.......", -2, 0.3f, 0.45f);
        play_drums(mix, {.kick = "x.....x...x.....", .snare = "....x.......x...", .hat = "x.x.x.x.x.x.x.x.", .gain = 0.45f});
        lead(a, mix, k, c, theme, 0, keys_voice(0.6f), 0.3f, 0.5);
    }
}

std::vector<named_stem_t> song_world_trailer() {
    return world_song({timeline_t{.bpm = 90, .bars = 12}, minor_key(50), {0, 5, 2, 6},
                       [](arrangement_t& a, key_t const& k, progression_t const& c, stem_t& mix) {
                           trailer_parts(a, k, c, mix, false);
                       }});
}

std::vector<named_stem_t> song_world_trailervariant() {
    return world_song({timeline_t{.bpm = 100, .bars = 12}, minor_key(50), {0, 5, 2, 6},
                       [](arrangement_t& a, key_t const& k, progression_t const& c, stem_t& mix) {
                           trailer_parts(a, k, c, mix, true);
                       }});
}

// --- Challenges --------------------------------------------------------------------------------------

struct challenge_t {
    timeline_t timeline;
    key_t key;
    progression_t chords;
    drum_steps_t drums;
    // The three patterns are views and own no text, so their strings must outlive the struct. They
    // also share a type and are filled by position: swapping two of them still compiles but gives
    // each part the wrong pattern.
    std::string_view bass;
    std::string_view arpeggio;
    std::string_view stabs;
    voice_fn lead;
    // Feeds the melody, the crashes and the booms, so changing it to get another tune changes the
    // accents too.
    std::uint64_t seed;
};

// "mix_low" drives (drums and bass), "mix_high" carries the tune (lead and arpeggio), "hit_0" is the
// accent the music raises at a gate or near the end: brass stabs, crashes and booms.
std::vector<named_stem_t> challenge_song(challenge_t const& c) {
    arrangement_t a(c.timeline);
    // The first use of each name fixes the output order: "mix_low", "mix_high", "hit_0".
    play_drums(a["mix_low"], c.drums);
    play_bass(a["mix_low"], c.key, c.chords, c.bass, -2, 0.6f, 0.6f);
    play_melody(a["mix_high"], c.key, write_melody(c.timeline, c.chords, {.low = 2, .high = 11, .density = 0.55f, .seed = c.seed}),
                0, c.lead, 0.3f);
    play_arpeggio(a["mix_high"], c.key, c.chords, -1, c.arpeggio, pluck_voice(0.7f), 0.15f);
    // Comes after both lead and arpeggio, so one echo covers the two. At 140 bpm the delay is
    // 0.321 s.
    loop_echo(a["mix_high"].samples(), c.timeline.beat_seconds() * 0.75, 0.3f, 0.25f, 4000.0f, true);
    play_stabs(a["hit_0"], c.key, c.chords, 0, c.stabs, brass_voice(1.0f), 0.7f);
    play_crashes(a["hit_0"], 2, 0.3f, c.seed);
    // Booms on the first beat of every fourth bar. Seed 101 with 8 bars gives seeds 101 and 105,
    // on beats 0 and 16.
    for (int bar = 0; bar < c.timeline.bars; bar += 4) a["hit_0"].add(bar * 4.0, boom(c.seed + static_cast<std::uint64_t>(bar)), 0.5f);
    return a.finish();
}

// Shared by song_csong_gate and song_csong_inv, so an edit is heard in both.
drum_steps_t const k_four_floor{.kick = "x...x...x...x...", .snare = "....x.......x...", .hat = "xxoxxxoxxxoxxxox", .gain = 0.7f, .punch = 0.9f};
drum_steps_t const k_breakbeat{.kick = "x.....x...x.....", .snare = "....x..o.o..x...", .hat = "x.x.x.x.x.x.x.x.", .gain = 0.7f, .punch = 0.9f};
// Shared by song_csong_trial and song_csong_toptobottom.
drum_steps_t const k_gallop{.kick = "x..x..x.x..x..x.", .snare = "....x.......x..x", .hat = "xxxxxxxxxxxxxxxx", .gain = 0.7f, .punch = 1.0f};

std::vector<named_stem_t> song_csong_gate() {
    return challenge_song({timeline_t{.bpm = 140, .bars = 8}, minor_key(52), {0, 5, 3, 4}, k_four_floor,
                           "r.r.r.r.o.r.r.f.", "0120", "x.x.x.x.x.x.x.x.", chip_voice(0.25f), 101});
}
std::vector<named_stem_t> song_csong_dist() {
    return challenge_song({timeline_t{.bpm = 132, .bars = 8}, minor_key(57), {0, 3, 6, 4}, k_breakbeat,
                           "r..r..r.r..r..f.", "02120212", "x..x..x.x..x..x.", keys_voice(0.9f), 102});
}
std::vector<named_stem_t> song_csong_trial() {
    return challenge_song({timeline_t{.bpm = 150, .bars = 8}, minor_key(50), {0, 6, 5, 6}, k_gallop,
                           "rrrrrrrrffffoooo", "0121", "x...x...x...x.x.", chip_voice(0.5f), 103});
}
std::vector<named_stem_t> song_csong_trick() {
    return challenge_song({timeline_t{.bpm = 118, .bars = 8}, dorian_key(55), {0, 3, 0, 3},
                           {.kick = "x..x...x..x.....", .snare = "....c.......c...", .hat = "x.xxx.xxx.xxx.xo", .gain = 0.7f},
                           "r..r...o..r..t..", "0.1.2.1.", ".x..x..x..x..x.x", mallet_voice(0.3f), 104});
}
std::vector<named_stem_t> song_csong_inv() {
    return challenge_song({timeline_t{.bpm = 128, .bars = 8}, minor_key(48), {0, 5, 2, 6}, k_four_floor,
                           "r.o.r.o.r.o.f.o.", "01201202", "x.....x.....x...", brass_voice(0.6f), 105});
}

std::vector<named_stem_t> song_csong_toptobottom() {
    // Does not use challenge_song, because it delivers drums, bass, lead and pad as separate stems
    // instead of a low mix, a high mix and hits.
    arrangement_t a(timeline_t{.bpm = 146, .bars = 8});
    key_t const key = minor_key(47);
    progression_t const chords{0, 5, 6, 4};
    play_drums(a["drums_0"], k_gallop);
    play_crashes(a["drums_0"], 4, 0.3f, 77);
    play_bass(a["base_0"], key, chords, "r.r.o.r.r.r.o.f.", -2, 0.7f, 0.6f);
    play_melody(a["lead_0"], key, write_melody(a["lead_0"].timeline(), chords, {.low = 2, .high = 11, .density = 0.6f, .seed = 106}),
                0, chip_voice(0.3f), 0.3f);
    play_chords(a["pad_0"], key, chords, -1, 3, strings_voice(0.2f), 0.7f);
    return a.finish();
}

using recipe_t = std::vector<named_stem_t> (*)();

std::map<std::string_view, recipe_t> const& recipes() {
    // Built on the first call and kept for the rest of the program. The keys are views of string
    // literals and so never dangle. A new song needs an entry here, or render_song will not find
    // it.
    static std::map<std::string_view, recipe_t> const table{
        {"song_csong_dist", song_csong_dist},
        {"song_csong_gate", song_csong_gate},
        {"song_csong_trial", song_csong_trial},
        {"song_csong_trick", song_csong_trick},
        {"song_csong_inv", song_csong_inv},
        {"song_csong_toptobottom", song_csong_toptobottom},
        {"song_world_g", song_world_g},
        {"song_world_old_maintheme", song_world_old_maintheme},
        {"song_world_marvo", song_world_marvo},
        {"song_world_flute", song_world_flute},
        {"song_world_eerie", song_world_eerie},
        {"song_world_trailer", song_world_trailer},
        {"song_world_trailervariant", song_world_trailervariant},
        {"song_menu", song_menu},
        {"song_mountain_top", song_mountain_top},
        {"song_death", song_death},
        {"song_lift", song_lift},
        {"song_star_catched0", song_star_catched0},
        {"song_star_catched1", song_star_catched1},
        {"song_infotext", song_infotext},
        {"song_meanwhile", song_meanwhile},
    };
    return table;
}

}  // namespace

std::vector<std::string_view> known_songs() {
    // The names come out sorted, since they are read from a map, and they stay valid after the
    // call because they point at literals.
    std::vector<std::string_view> names;
    for (auto const& [name, recipe] : recipes()) names.push_back(name);
    return names;
}

std::vector<named_stem_t> render_song(std::string_view song) {
    auto const it = recipes().find(song);
    // Checked before the iterator is used, since calling through end() would be undefined. The
    // name is copied into the message, so the exception does not depend on the caller's text.
    if (it == recipes().end()) throw std::invalid_argument("no recipe for the song " + std::string(song));
    return it->second();
}

}  // namespace audio_synth
