// Synthesises the game's sound effects and songs and writes them as Ogg Vorbis files at 48000
// frames/s:
//
//   zuv_sound_synth effects <names file> <output folder>   -> <folder>/<name>.ogg
//   zuv_sound_synth songs <songs file> <output folder>     -> <folder>/<song>/<stem>.ogg
//
// The names file lists one effect per line; the songs file one song per line, "<song>: <stem> ...".
// Blank lines and lines starting with '#' are skipped. The lists must match the recipes of
// tools/audio exactly, so the build's list of outputs and the baked files cannot drift apart.
// Every sound comes from fixed seeds and fixed parameters, so a rebuild bakes identical files. The
// files are rendered and encoded on several threads.

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/effects.h"
#include "audio/songs.h"
#include "ogg_vorbis_writer.h"

namespace fs = std::filesystem;
using namespace audio_synth;

namespace {

// Vorbis quality of the songs; effects carry their own (short, often transient sounds get more bits).
constexpr float k_song_quality = 0.1f;

std::vector<std::vector<std::string>> read_list(fs::path const& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::replace(line.begin(), line.end(), ':', ' ');
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        if (!fields.empty()) lines.push_back(std::move(fields));
    }
    return lines;
}

void write_ogg(fs::path const& file, std::vector<float> const& samples, int channels, float quality) {
    std::vector<std::uint8_t> const ogg = tools::encode_ogg_vorbis(samples, channels, k_rate, quality);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Runs the jobs on a few threads; the first failure is rethrown once all have stopped.
void run_all(std::vector<std::function<void()>> const& jobs) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    unsigned const threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::min<std::size_t>(threads, jobs.size()); ++t) {
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < jobs.size(); i = next++) {
                try {
                    jobs[i]();
                } catch (...) {
                    std::lock_guard lock(failure_mutex);
                    if (!failure) failure = std::current_exception();
                }
            }
        });
    }
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

// `listed` and `known` must hold the same names.
void check_same(std::set<std::string> const& listed, std::set<std::string> const& known, std::string const& what) {
    for (auto const& n : listed) {
        if (!known.contains(n)) throw std::runtime_error("no recipe for the " + what + " " + n);
    }
    for (auto const& n : known) {
        if (!listed.contains(n)) throw std::runtime_error("the list lacks the " + what + " " + n);
    }
}

void bake_effects(fs::path const& list, fs::path const& dir) {
    std::set<std::string> listed;
    for (auto const& fields : read_list(list)) listed.insert(fields[0]);
    std::set<std::string> known;
    for (auto const& [name, entry] : effect_table().entries()) known.insert(name);
    check_same(listed, known, "effect");
    std::vector<std::function<void()>> jobs;
    for (std::string const& name : listed) {
        jobs.emplace_back([name, &dir] {
            sound_t const s = render_effect(name);
            write_ogg(dir / (name + ".ogg"), s.samples, s.channels, s.quality);
        });
    }
    run_all(jobs);
}

void bake_songs(fs::path const& list, fs::path const& dir) {
    auto const lines = read_list(list);
    std::set<std::string> listed;
    for (auto const& fields : lines) listed.insert(fields[0]);
    std::set<std::string> known;
    for (std::string_view name : known_songs()) known.insert(std::string(name));
    check_same(listed, known, "song");
    std::vector<std::function<void()>> jobs;
    for (auto const& fields : lines) {
        jobs.emplace_back([fields, &dir] {
            std::string const& song = fields[0];
            std::set<std::string> const stems(fields.begin() + 1, fields.end());
            std::vector<named_stem_t> const rendered = render_song(song);
            std::set<std::string> made;
            for (auto const& s : rendered) made.insert(s.stem);
            check_same(stems, made, "stem of " + song + ":");
            for (auto const& s : rendered) write_ogg(dir / song / (s.stem + ".ogg"), s.samples, 1, k_song_quality);
        });
    }
    run_all(jobs);
}

}  // namespace

int main(int argc, char** argv) {
    std::string const mode = argc == 4 ? argv[1] : "";
    if (mode != "effects" && mode != "songs") {
        std::cerr << "usage: zuv_sound_synth effects|songs <list file> <output folder>\n";
        return 2;
    }
    try {
        if (mode == "effects") bake_effects(argv[2], argv[3]);
        else bake_songs(argv[2], argv[3]);
    } catch (std::exception const& e) {
        std::cerr << "zuv_sound_synth: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
