#pragma once
// The game's songs, each rendered as the layered stems of one arrangement. Every stem of a song has
// the same length; a looping song's stems loop without a seam (notes ring on into the start), a
// one-shot song's stems end in silence.

#include <string>
#include <string_view>
#include <vector>

#include "audio/dsp.h"

namespace audio_synth {

struct named_stem_t {
    std::string stem;  // a stem name of the music handler ("drums_0", "full_mix", ...)
    mono samples;
};

// The songs this synthesiser can render, in no particular order.
std::vector<std::string_view> known_songs();

// Renders `song`'s stems, levelled together (their mix sits at one loudness for every song).
// Throws std::invalid_argument for a song it does not know.
std::vector<named_stem_t> render_song(std::string_view song);

}  // namespace audio_synth
