#pragma once
// Loading the music: the stem files of every song, found in the asset list, read and made into waves
// on a thread of its own; then registered, on the worker, as the songs the music plays.
//
//   auto stop = std::make_shared<std::atomic<bool>>(false);
//   auto loaded = LoadMusicStems(PlatformMusicAssets(), names, 48000, *stop);   // load thread
//   RegisterMusic(output, std::move(loaded), player);                           // worker
//
// A song's stems are the assets whose paths contain the song's name followed by "/", a ".", ".ogg"
// and the sample rate in decimal; each file's name without its extension names its stem
// (MusicStemFromText), e.g. "music/48000/song_menu/pad_0.ogg". Missing or broken files are logged
// once and left out: the song then plays without them, or not at all.

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestel_src/wave_holder.h"

namespace game::ns_audio {

class MusicOutput;
class MusicPlayer;

// Where the stems come from. Both functions may run on any thread.
struct MusicAssets {
    // Every asset path that contains all the filters, in list order.
    std::function<std::vector<std::string>(std::vector<std::string> const& filters)> find;
    // The whole file; none when it cannot be read.
    std::function<std::optional<std::vector<unsigned char>>(std::string const& path)> load;
};

// The game's asset list.
MusicAssets PlatformMusicAssets();

// song name -> (path -> wave), both sorted.
using music_load_result_t = std::map<std::string, std::map<std::string, kestel::audio::wave_holder>>;

// Walks `songs` in order until `stop` is set. Every stem streams from its compressed bytes: a song
// holds its files and, once it has played, one decoder's state per stem, never a decoded copy (a
// decoded stem would cost 94 KiB per second of it). Touches nothing shared.
music_load_result_t LoadMusicStems(MusicAssets const& assets, std::vector<std::string> const& songs, int sample_rate,
                                   std::atomic<bool> const& stop);

// Registers every wave under its path and gives the player each song's stems. A wave the mixer
// refuses is logged and left out. Worker thread.
void RegisterMusic(MusicOutput& output, music_load_result_t&& loaded, MusicPlayer& player);

}  // namespace game::ns_audio
