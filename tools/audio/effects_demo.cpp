// The first five effects, kept exactly as they were first made (tests of the decoder and the mixer
// rely on their shapes: the wind and the pick-up chime are stereo, the others mono).

#include "audio/effects.h"

namespace audio_synth {

namespace {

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

// Encoded as they first were, at quality 0.4.
sound_t as_first_made(sound_t s) {
    s.quality = 0.4f;
    return s;
}

}  // namespace

void add_demo_effects(effect_table_t& table) {
    table.add_sound("loop_skiing_normal", true, [] { return as_first_made(skiing_loop()); });
    table.add_sound("loop_wind", true, [] { return as_first_made(wind_loop()); });
    table.add_sound("player_landed_soft", false, [] { return as_first_made(landing_thump()); });
    table.add_sound("menu_click0", false, [] { return as_first_made(menu_click()); });
    table.add_sound("inventoryitem_collected", false, [] { return as_first_made(pickup_chime()); });
}

}  // namespace audio_synth
