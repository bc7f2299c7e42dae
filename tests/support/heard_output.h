#pragma once
// What a headless run of the game left to be heard and followed: its `--trace` file and the mixed
// output that SDL's disk audio driver recorded (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE; 48000
// frames/s, stereo 32-bit float). The trace's "audio" column ties them: the output that follows
// trace row i starts at sample frame rows[i].audio.
//
//   test::mixed_sound_t const sound = test::ReadMixedSound(dir + "/output.f32");
//   std::vector<test::trace_row_t> const rows = test::ReadTrace(dir + "/trace.tsv");
//   test::level_t const menu = test::MeasureLevel(sound, rows[0].audio - 3 * test::kMixRate, rows[0].audio);

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace test {

inline constexpr std::size_t kMixRate = 48000;  // output frames per second

struct trace_row_t {
    float time = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float speed = 0.0f;
    std::string state;
    std::vector<int> events;
    std::uint64_t audio = 0;
    int sport = 0;  // 0 in a trace without the column
};

// The trace's rows by the names of its first line; a missing column the rows need fails the test.
std::vector<trace_row_t> ReadTrace(std::string const& path);

// The mixed output, mono ((left + right) / 2) beside its part above about 2 kHz.
struct mixed_sound_t {
    std::vector<float> stereo;
    std::vector<float> mono;
    std::vector<float> high;
    std::size_t frames() const { return mono.size(); }
};

mixed_sound_t ReadMixedSound(std::string const& path);

struct level_t {
    double rms = 0.0;
    double low = 0.0;        // RMS of the part below about 2 kHz
    double high = 0.0;       // RMS of the part above
    double crossings = 0.0;  // zero crossings per second
    double brightness() const { return rms > 0.0 ? high / rms : 0.0; }
};

// The level of the output frames [begin, end), clipped to the recording; zero when that is empty.
level_t MeasureLevel(mixed_sound_t const& sound, std::uint64_t begin, std::uint64_t end);

std::ostream& operator<<(std::ostream& out, level_t const& l);

}  // namespace test
