/*
 * Turns a run's tab-separated trace and raw float recording into vectors, and measures loudness
 * over a stretch of frames. ReadMixedSound filters the whole recording once, so MeasureLevel only
 * sums over stored samples and can be called for many stretches. The two readers are independent;
 * a caller joins them by passing a row's audio value as a frame index.
 */
#include "support/heard_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <ostream>
#include <sstream>

namespace test {
namespace {

// An empty line gives no cells, and a separator at the end adds no empty cell after it: "3,7,"
// gives 3 and 7.
std::vector<std::string> Split(std::string const& line, char separator) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, separator);)
        cells.push_back(cell);
    return cells;
}

}  // namespace

std::vector<trace_row_t> ReadTrace(std::string const& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> const names = Split(line, '\t');
    auto const column = [&](char const* name) {
        auto const at = std::find(names.begin(), names.end(), name);
        EXPECT_NE(at, names.end()) << "no column " << name << " in " << path;
        return static_cast<std::size_t>(at - names.begin());
    };
    std::size_t const time = column("time"), x = column("x"), y = column("y"), z = column("z"),
                      speed = column("speed"), state = column("state"), events = column("events"),
                      audio = column("audio");
    std::size_t const sport =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), "sport") - names.begin());
    std::vector<trace_row_t> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells = Split(line, '\t');
        // Restores empty cells that Split dropped at the line's end and adds one more at
        // names.size(), the index sport gets when its column is absent, so that it reads as 0.
        cells.resize(names.size() + 1);
        trace_row_t row{.time = std::stof(cells[time]),
                        .x = std::stof(cells[x]),
                        .y = std::stof(cells[y]),
                        .z = std::stof(cells[z]),
                        .speed = std::stof(cells[speed]),
                        .state = cells[state],
                        .audio = cells[audio].empty() ? 0 : std::stoull(cells[audio]),
                        .sport = cells[sport].empty() ? 0 : std::stoi(cells[sport])};
        for (std::string const& type : Split(cells[events], ','))
            row.events.push_back(std::stoi(type));
        rows.push_back(std::move(row));
    }
    return rows;
}

mixed_sound_t ReadMixedSound(std::string const& path) {
    mixed_sound_t sound;
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the file did not open; the max turns that into an empty sound.
    auto const bytes = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    // Keeps whole frames only: 20 bytes give 20 / 8 * 2 = 4 floats, and the last 4 bytes are
    // dropped.
    sound.stereo.resize(bytes / (2 * sizeof(float)) * 2);
    in.read(reinterpret_cast<char*>(sound.stereo.data()),
            static_cast<std::streamsize>(sound.stereo.size() * sizeof(float)));
    // One-pole low-pass: a = exp(-0.262), about 0.77, so each step moves low 23% of the way to the
    // new sample.
    float const a = std::exp(-2.0f * std::numbers::pi_v<float> * 2000.0f / static_cast<float>(kMixRate));
    float low = 0.0f;
    sound.mono.resize(sound.stereo.size() / 2);
    sound.high.resize(sound.mono.size());
    for (std::size_t i = 0; i < sound.mono.size(); ++i) {
        float const x = 0.5f * (sound.stereo[2 * i] + sound.stereo[2 * i + 1]);
        low = (1.0f - a) * x + a * low;
        sound.mono[i] = x;
        sound.high[i] = x - low;
    }
    return sound;
}

level_t MeasureLevel(mixed_sound_t const& sound, std::uint64_t begin, std::uint64_t end) {
    // A begin that wrapped below zero in unsigned arithmetic is huge, so it too gives the zero
    // level.
    end = std::min<std::uint64_t>(end, sound.frames());
    if (begin >= end)
        return {};
    double sum = 0.0, low = 0.0, high = 0.0;
    std::size_t crossings = 0;
    for (std::uint64_t i = begin; i < end; ++i) {
        double const x = sound.mono[i], h = sound.high[i];
        sum += x * x;
        low += (x - h) * (x - h);
        high += h * h;
        // Zero counts as positive, and the first frame has no predecessor within the range. 20
        // crossings in 4800 frames make 20 * 48000 / 4800 = 200 per second.
        if (i > begin && (sound.mono[i] >= 0.0f) != (sound.mono[i - 1] >= 0.0f))
            ++crossings;
    }
    auto const n = static_cast<double>(end - begin);
    return {.rms = std::sqrt(sum / n),
            .low = std::sqrt(low / n),
            .high = std::sqrt(high / n),
            .crossings = static_cast<double>(crossings) * double{kMixRate} / n};
}

std::ostream& operator<<(std::ostream& out, level_t const& l) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "rms %.4f, below 2 kHz %.4f, above %.4f (%.2f of the rms), %.0f crossings/s", l.rms, l.low,
                  l.high, l.brightness(), l.crossings);
    return out << text;
}

}  // namespace test
