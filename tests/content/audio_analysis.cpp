/*
 * Measures sample buffers and writes them out as a spectrogram image or a WAV file, with
 * frequencies and the WAV header fixed at 48 kHz. The spectral measures work in two stages: an
 * averaged magnitude spectrum is computed once, then passed to the band, centroid and peak
 * functions, which turn bin indices back into hertz. Those functions therefore expect a spectrum
 * made with the same window length. The spectrogram runs its own shorter windows through the same
 * transform.
 */
#include "content/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>

#include <lodepng.h>
#include <numbers>

namespace test {

namespace {

constexpr std::size_t k_window = 4096;
constexpr float k_rate = 48000.0f;

// In-place radix-2 transform without scaling; the size must be a power of two, which both window
// lengths used here are.
void fft(std::vector<std::complex<double>>& a) {
    std::size_t const n = a.size();
    // Puts the input in bit-reversed order. j counts upwards with its bits mirrored: for n = 8, i
    // = 1, 2, 3 gives j = 4, 2, 6. The i < j test swaps each pair once, not back again.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        double const angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        std::complex<double> const step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                std::complex<double> const u = a[i + k];
                std::complex<double> const v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

}  // namespace

float peak(signal_t const& s) {
    float most = 0.0f;
    for (float v : s) most = std::max(most, std::abs(v));
    return most;
}

float rms(signal_t const& s) {
    double energy = 0.0;
    for (float v : s) energy += static_cast<double>(v) * v;
    return s.empty() ? 0.0f : static_cast<float>(std::sqrt(energy / static_cast<double>(s.size())));
}

// Averages magnitudes over Hann windows that overlap by half. Samples that do not fill a last
// window are ignored: 6144 samples give two windows, and fewer than 4096 give all zeros.
std::vector<float> spectrum(signal_t const& s) {
    std::vector<float> sum(k_window / 2, 0.0f);
    std::size_t windows = 0;
    for (std::size_t start = 0; start + k_window <= s.size(); start += k_window / 2, ++windows) {
        std::vector<std::complex<double>> a(k_window);
        for (std::size_t i = 0; i < k_window; ++i) {
            double const hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / k_window);
            a[i] = s[start + i] * hann;
        }
        fft(a);
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += static_cast<float>(std::abs(a[i]));
    }
    for (float& v : sum) v /= static_cast<float>(std::max<std::size_t>(1, windows));
    return sum;
}

float bin_hz(std::size_t bin) { return static_cast<float>(bin) * k_rate / k_window; }

float band_energy(std::vector<float> const& spectrum, float from_hz, float to_hz) {
    float e = 0.0f;
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        // The upper limit is exclusive, so adjoining bands never count a bin twice.
        if (bin_hz(i) >= from_hz && bin_hz(i) < to_hz) e += spectrum[i] * spectrum[i];
    }
    return e;
}

float centroid_hz(std::vector<float> const& spectrum) {
    double weighted = 0.0;
    double total = 0.0;
    // Starts at bin 1 because a constant offset in bin 0 would add to the total at 0 Hz and pull
    // the centroid down.
    for (std::size_t i = 1; i < spectrum.size(); ++i) {
        double const e = static_cast<double>(spectrum[i]) * spectrum[i];
        weighted += e * bin_hz(i);
        total += e;
    }
    return total > 0.0 ? static_cast<float>(weighted / total) : 0.0f;
}

// Compares the band's highest bin with the median of the whole spectrum, not of the band. The
// median is taken on a copy because nth_element reorders its input and bin positions carry the
// frequency. The spectrum must not be empty.
float peak_over_median(std::vector<float> const& spectrum, float from_hz, float to_hz) {
    std::vector<float> sorted = spectrum;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    float const median = sorted[sorted.size() / 2];
    float most = 0.0f;
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        if (bin_hz(i) >= from_hz && bin_hz(i) < to_hz) most = std::max(most, spectrum[i]);
    }
    return median > 0.0f ? most / median : 0.0f;
}

float seam_jump(signal_t const& s) {
    std::size_t const n = s.size();
    std::vector<float> steps;
    for (std::size_t i = 0; i + 1 < n; ++i) steps.push_back(std::abs(s[i + 1] - s[i]));
    auto const q = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 999 / 1000);
    std::nth_element(steps.begin(), q, steps.end());
    float const typical = std::max(*q, 1e-4f);
    return std::abs(s[0] - s[n - 1]) / typical;
}

void write_spectrogram_png(std::string const& path, signal_t const& s) {
    std::size_t const window = 2048;
    std::size_t const rows = 256;
    std::size_t const columns = std::clamp<std::size_t>(s.size() / 1024, 1, 1600);
    // Spreads the columns over the signal: 480000 samples give 468 columns with a hop of 1021.
    // Signals no longer than one window use a hop of 1 and are padded with zeros below.
    std::size_t const hop = std::max<std::size_t>(1, (s.size() > window ? s.size() - window : 0) / columns);
    std::vector<unsigned char> pixels(columns * rows, 0);
    for (std::size_t c = 0; c < columns; ++c) {
        std::vector<std::complex<double>> a(window);
        for (std::size_t i = 0; i < window; ++i) {
            std::size_t const at = c * hop + i;
            double const hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / window);
            a[i] = at < s.size() ? s[at] * hann : 0.0;
        }
        fft(a);
        for (std::size_t r = 0; r < rows; ++r) {
            // Rows are spaced logarithmically from 40 Hz to 16 kHz, so low rows can share a bin.
            double const hz = 40.0 * std::pow(16000.0 / 40.0, static_cast<double>(r) / (rows - 1));
            auto const bin = static_cast<std::size_t>(hz * window / k_rate);
            // A full-scale sine centred on a bin peaks at a quarter of the window length under a
            // Hann window, so this division puts it at 0 dB.
            double const magnitude = std::abs(a[std::min(bin, window / 2 - 1)]) / (window / 4.0);
            double const db = 20.0 * std::log10(std::max(magnitude, 1e-6));
            // Maps -80 dB to black and 0 dB to white, with -40 dB at 127; the row is flipped so
            // that low frequencies lie at the bottom.
            pixels[(rows - 1 - r) * columns + c] = static_cast<unsigned char>(std::clamp((db + 80.0) / 80.0, 0.0, 1.0) * 255.0);
        }
    }
    lodepng::encode(path, pixels, static_cast<unsigned>(columns), static_cast<unsigned>(rows), LCT_GREY, 8);
}

void write_wav(std::string const& path, signal_t const& s) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<char const*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<char const*>(&v), 2); };
    auto const bytes = static_cast<std::uint32_t>(s.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    put32(36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(48000);
    put32(48000 * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(bytes);
    // Clamping comes before the conversion, so loud samples saturate instead of wrapping round in
    // 16 bits.
    for (float v : s) put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
}

}  // namespace test
