#pragma once
// The instruments of the synthesised music (and of the melodic effects). Each renders one note into
// a buffer of its own, starting at frame 0 and long enough for the note's release; the sequencer
// (score.h) mixes the notes into stems. `hz` is the pitch, `length` the held time in seconds,
// `seed` varies the noise of instruments that have some.

#include <cstdint>

#include "audio/dsp.h"

namespace audio_synth {

// A plucked string (Karplus-Strong): `bright` in [0, 1] from dull nylon to bright steel.
mono pluck(double hz, double length, float bright, std::uint64_t seed);
// A struck bell or glockenspiel: inharmonic partials, the higher ones dying first. `decay` in s.
mono bell(double hz, double decay);
// An electric piano / celesta: two-operator FM with a decaying index.
mono keys(double hz, double length, float hardness);
// A mallet (marimba): a fundamental with its fourth partial, wooden and short.
mono mallet(double hz, float decay);
// A soft pad: detuned saws through a low-pass, slow attack and release.
mono pad(double hz, double length, float attack, float release, float cutoff_hz);
// Bowed strings: like the pad but with vibrato and a brighter, slower rise.
mono strings(double hz, double length, float attack);
// A brass-like stab: saws with a filter that opens and closes quickly.
mono brass(double hz, double length, float brightness);
// A breathy flute with vibrato.
mono flute(double hz, double length, std::uint64_t seed);
// A square-wave lead with a short glide-free attack; `duty` in (0, 1).
mono chip(double hz, double length, float duty);
// A round bass: sine with a little saw, plucked envelope; `length` holds it.
mono bass(double hz, double length, float growl);

// Drums.
mono kick(float punch);
mono snare(std::uint64_t seed, float tone_hz);
mono hat(std::uint64_t seed, bool open);
mono clap(std::uint64_t seed);
mono tom(double hz);
mono crash(std::uint64_t seed, float length);
mono shaker(std::uint64_t seed);
// A deep cinematic hit: sub boom with a noisy crack.
mono boom(std::uint64_t seed);

}  // namespace audio_synth
