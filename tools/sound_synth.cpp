// Synthesises the game's demo sounds and writes them as Ogg Vorbis files at 48000 frames/s:
//
//   zuv_sound_synth <output folder>
//
// Every sound comes from fixed seeds and fixed parameters, so a rebuild bakes identical files. The
// file names are the sound-effect names the game looks up ("<name>.ogg"). Loops are built to repeat
// without a seam: their modulations complete whole cycles over the loop, and the noise's end is
// cross-faded into its start.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "ogg_vorbis_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int k_rate = 48000;
constexpr double k_two_pi = 2.0 * std::numbers::pi;

// splitmix64: small, fast and the same on every platform (the standard distributions are not).
class noise_source {
public:
    explicit noise_source(std::uint64_t seed) : state_(seed) {}
    // Uniform in [-1, 1).
    float next() {
        state_ += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<float>(static_cast<double>(z >> 40) / double(1ull << 23) - 1.0);
    }

private:
    std::uint64_t state_;
};

// Chamberlin state-variable filter: band-pass output, centre and Q may change every sample.
class band_pass {
public:
    float step(float x, float centre_hz, float q) {
        float const f = 2.0f * std::sin(static_cast<float>(std::numbers::pi) * centre_hz / k_rate);
        low_ += f * band_;
        float const high = x - low_ - band_ / q;
        band_ += f * high;
        return band_;
    }

private:
    float low_ = 0.0f;
    float band_ = 0.0f;
};

class low_pass {
public:
    explicit low_pass(float cutoff_hz) : a_(1.0f - std::exp(static_cast<float>(-k_two_pi) * cutoff_hz / k_rate)) {}
    float step(float x) { return y_ += a_ * (x - y_); }

private:
    float a_;
    float y_ = 0.0f;
};

struct sound_t {
    std::string name;
    int channels = 1;
    std::vector<float> samples;  // interleaved
};

float seconds(std::size_t frame) { return static_cast<float>(frame) / k_rate; }

// Scales so the loudest sample is `peak`; leaves Vorbis's ringing headroom below full scale.
void normalise(std::vector<float>& samples, float peak) {
    float most = 0.0f;
    for (float s : samples) most = std::max(most, std::abs(s));
    if (most > 0.0f) {
        for (float& s : samples) s *= peak / most;
    }
}

// A loop of `frames` frames from a generator of (frame, channel) -> sample that is called in frame
// order for frames + fade frames: the extra frames are blended into the start with an equal-power
// fade, so the loop's last frame runs on into its first without a click.
std::vector<float> make_loop(std::size_t frames, int channels, std::size_t fade,
                             std::function<float(std::size_t, int)> const& generate) {
    auto const ch = static_cast<std::size_t>(channels);
    std::vector<float> raw((frames + fade) * ch);
    for (std::size_t i = 0; i < frames + fade; ++i) {
        for (std::size_t c = 0; c < ch; ++c) raw[i * ch + c] = generate(i, static_cast<int>(c));
    }
    std::vector<float> loop(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(frames * ch));
    for (std::size_t i = 0; i < fade; ++i) {
        double const t = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
        auto const head = static_cast<float>(std::sin(t * std::numbers::pi / 2));
        auto const tail = static_cast<float>(std::cos(t * std::numbers::pi / 2));
        for (std::size_t c = 0; c < ch; ++c) {
            loop[i * ch + c] = raw[i * ch + c] * head + raw[(frames + i) * ch + c] * tail;
        }
    }
    return loop;
}

// A short linear fade at the end of a one-shot, so it stops without a click.
void fade_out(std::vector<float>& samples, int channels, std::size_t fade_frames) {
    auto const ch = static_cast<std::size_t>(channels);
    std::size_t const frames = samples.size() / ch;
    for (std::size_t i = 0; i < std::min(fade_frames, frames); ++i) {
        float const g = static_cast<float>(i) / static_cast<float>(fade_frames);
        for (std::size_t c = 0; c < ch; ++c) samples[(frames - 1 - i) * ch + c] *= g;
    }
}

// Skis on packed snow: band-passed noise whose centre and loudness swing with two carves per loop.
sound_t skiing_loop() {
    constexpr std::size_t frames = 2 * k_rate;
    noise_source noise(0x51c1);
    band_pass filter;
    low_pass crunch_filter(900.0f);
    auto carve = [](std::size_t i) {
        return 0.5f - 0.5f * std::cos(static_cast<float>(k_two_pi) * 2.0f * seconds(i) / seconds(frames));
    };
    sound_t s{.name = "loop_skiing_normal", .channels = 1};
    s.samples = make_loop(frames, 1, k_rate / 10, [&](std::size_t i, int) {
        float const c = carve(i);
        float const white = noise.next();
        float const hiss = filter.step(white, 1400.0f + 2200.0f * c, 1.6f);
        float const crunch = crunch_filter.step(white) * (0.6f + 0.4f * c);
        return (0.35f + 0.65f * c) * hiss + 0.5f * crunch;
    });
    normalise(s.samples, 0.6f);
    return s;
}

// Mountain wind, long enough to be streamed: independent noise on each side through a resonant
// band whose centre drifts with gusts; every gust cycle divides the 12 s loop.
sound_t wind_loop() {
    constexpr std::size_t frames = 12 * k_rate;
    noise_source noise_left(0xa11d);
    noise_source noise_right(0xb12e);
    band_pass whistle[2];
    low_pass rumble[2] = {low_pass(140.0f), low_pass(140.0f)};
    float const loop_seconds = seconds(frames);
    auto gust = [&](std::size_t i, int side) {
        float const t = seconds(i) / loop_seconds;
        float const phase = side == 0 ? 0.0f : 1.3f;
        float const g = 0.45f * std::sin(static_cast<float>(k_two_pi) * 1.0f * t + phase) +
                        0.30f * std::sin(static_cast<float>(k_two_pi) * 3.0f * t + 2.0f * phase) +
                        0.25f * std::sin(static_cast<float>(k_two_pi) * 4.0f * t + 0.5f + phase);
        return 0.5f + 0.5f * g;  // in [0, 1]
    };
    sound_t s{.name = "loop_wind", .channels = 2};
    s.samples = make_loop(frames, 2, k_rate / 2, [&](std::size_t i, int side) {
        float const white = side == 0 ? noise_left.next() : noise_right.next();
        float const g = gust(i, side);
        float const howl = whistle[side].step(white, 320.0f + 620.0f * g, 4.0f);
        float const low = rumble[side].step(white);
        return (0.25f + 0.75f * g) * howl + 1.5f * low;
    });
    normalise(s.samples, 0.5f);
    return s;
}

// Landing in soft snow: a falling low thump under a short muffled crunch.
sound_t landing_thump() {
    constexpr std::size_t frames = k_rate * 2 / 5;
    noise_source noise(0x7a4d);
    low_pass crunch_filter(1200.0f);
    sound_t s{.name = "player_landed_soft", .channels = 1};
    s.samples.resize(frames);
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        float const t = seconds(i);
        float const attack = std::min(1.0f, t / 0.002f);
        double const hz = 45.0 + 65.0 * std::exp(-t / 0.06);
        phase += k_two_pi * hz / k_rate;
        float const thump = static_cast<float>(std::sin(phase)) * std::exp(-t / 0.09f);
        float const crunch = crunch_filter.step(noise.next()) * std::exp(-t / 0.05f);
        s.samples[i] = attack * (thump + 1.8f * crunch);
    }
    normalise(s.samples, 0.8f);
    fade_out(s.samples, 1, k_rate / 200);
    return s;
}

// A menu button: a very short bright tick.
sound_t menu_click() {
    constexpr std::size_t frames = k_rate / 20;
    noise_source noise(0xc11c);
    sound_t s{.name = "menu_click0", .channels = 1};
    s.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float const t = seconds(i);
        float const attack = std::min(1.0f, t / 0.0005f);
        float const tone = std::sin(static_cast<float>(k_two_pi) * 2200.0f * t) +
                           0.5f * std::sin(static_cast<float>(k_two_pi) * 3300.0f * t);
        s.samples[i] = attack * (tone * std::exp(-t / 0.006f) + 0.3f * noise.next() * std::exp(-t / 0.002f));
    }
    normalise(s.samples, 0.5f);
    fade_out(s.samples, 1, k_rate / 400);
    return s;
}

// Picking something up: two bell strikes a fifth apart, the first left of centre, the second right.
sound_t pickup_chime() {
    constexpr std::size_t frames = k_rate;
    struct strike_t {
        float start;  // s
        float hz;
        float left;
        float right;
    };
    strike_t const strikes[] = {{0.0f, 1318.51f, 1.0f, 0.55f}, {0.09f, 1975.53f, 0.55f, 1.0f}};
    // A bell's inharmonic partials: frequency ratio and level.
    float const partials[][2] = {{1.0f, 1.0f}, {2.76f, 0.3f}, {5.40f, 0.1f}};
    sound_t s{.name = "inventoryitem_collected", .channels = 2};
    s.samples.assign(frames * 2, 0.0f);
    for (auto const& strike : strikes) {
        for (std::size_t i = 0; i < frames; ++i) {
            float const t = seconds(i) - strike.start;
            if (t < 0.0f) continue;
            float const attack = std::min(1.0f, t / 0.001f);
            float v = 0.0f;
            for (auto const& p : partials) {
                v += p[1] * std::sin(static_cast<float>(k_two_pi) * strike.hz * p[0] * t) * std::exp(-t * p[0] / 0.25f);
            }
            s.samples[2 * i] += attack * v * strike.left;
            s.samples[2 * i + 1] += attack * v * strike.right;
        }
    }
    normalise(s.samples, 0.6f);
    fade_out(s.samples, 2, k_rate / 100);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zuv_sound_synth <output folder>\n";
        return 2;
    }
    try {
        fs::path const dir = argv[1];
        fs::create_directories(dir);
        for (sound_t const& s : {skiing_loop(), wind_loop(), landing_thump(), menu_click(), pickup_chime()}) {
            std::vector<std::uint8_t> const ogg = tools::encode_ogg_vorbis(s.samples, s.channels, k_rate);
            fs::path const file = dir / (s.name + ".ogg");
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<char const*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
            if (!out) {
                std::cerr << "zuv_sound_synth: cannot write " << file << "\n";
                return 1;
            }
        }
    } catch (std::exception const& e) {
        std::cerr << "zuv_sound_synth: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
