#pragma once
// Measurements of decoded sounds for the content tests: levels, spectra and the seam of a loop; and
// a WAV writer for copies a person can listen to.

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// A mono signal in [-1, 1] at 48000 frames/s.
using signal_t = std::vector<float>;

float peak(signal_t const& s);
float rms(signal_t const& s);

// Average magnitude spectrum over Hann windows of 4096 frames (bin i is i × 48000 / 4096 Hz).
std::vector<float> spectrum(signal_t const& s);
float bin_hz(std::size_t bin);
// Energy (sum of squared magnitudes) of the spectrum between two frequencies.
float band_energy(std::vector<float> const& spectrum, float from_hz, float to_hz);
// Energy-weighted mean frequency.
float centroid_hz(std::vector<float> const& spectrum);
// The strongest bin between two frequencies over the median bin of the whole spectrum.
float peak_over_median(std::vector<float> const& spectrum, float from_hz, float to_hz);

// How much the step from the last frame into the first stands out: that step over the 99.9th
// percentile of the steps between neighbouring frames inside the signal. Below 1 for a seamless
// loop; a jump (a click) gives a large value.
float seam_jump(signal_t const& s);

// A picture of the sound: time left to right, frequency bottom (40 Hz) to top (16 kHz) on a
// logarithmic scale, level as brightness from -80 dB to full scale.
void write_spectrogram_png(std::string const& path, signal_t const& s);

// Writes 16-bit mono PCM at 48000 frames/s.
void write_wav(std::string const& path, signal_t const& s);

}  // namespace test
