/*
 * Turns asset files into playable songs in two steps. LoadMusicStems does the slow part, reading
 * each stem and wrapping it in a streaming decoder, and keeps the waves in a local map.
 * RegisterMusic then consumes that map, moves each wave to the output and hands the player songs
 * that hold only wave ids and frame counts. A stem that cannot be read, decoded or registered is
 * skipped and the loops go on.
 */
#include "game_src/audio/music_load.h"

#include <exception>
#include <memory>
#include <utility>

#include "game_src/audio/music.h"
#include "kestel_src/assets.h"
#include "kestel_src/ogg_decoder.h"
#include "util_src/log.h"

namespace game::ns_audio {

namespace {

// The file name without its folders and its last extension.
std::string_view StemText(std::string_view path) {
    std::size_t const slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The dot is searched after the folders are cut off, so a dot in a folder name cannot shorten
    // the result: music/48000/song_menu/pad_0.ogg gives pad_0.
    std::size_t const dot = name.find_last_of('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

MusicAssets PlatformMusicAssets() {
    return {.find = [](std::vector<std::string> const& filters) { return kestel::assets::get_vpaths_containing(filters); },
            .load = [](std::string const& path) { return kestel::assets::load_raw(path); }};
}

music_load_result_t LoadMusicStems(MusicAssets const& assets, std::vector<std::string> const& songs, int sample_rate,
                                   std::atomic<bool> const& stop) {
    music_load_result_t result;
    std::string const rate = std::to_string(sample_rate);
    for (std::string const& song : songs) {
        // Checked once per song: a song already begun still loads its remaining stems, and a
        // stopped load returns the songs gathered so far.
        if (stop.load()) break;
        std::vector<std::string> const paths = assets.find({song + "/", ".", ".ogg", rate});
        if (paths.empty()) {
            LOG_W << "Cannot find audio for" << song << "samplerate" << sample_rate << "- it stays silent";
            continue;
        }
        // Creates the song's entry before any stem succeeds, so a song whose stems all fail still
        // reaches the player, with no stems; one without paths gets no entry.
        auto& waves = result[song];
        for (std::string const& path : paths) {
            if (waves.count(path) != 0) continue;
            std::optional<std::vector<unsigned char>> raw = assets.load(path);
            if (!raw) {
                LOG_W << "Cannot read music stem" << path << "- it stays silent";
                continue;
            }
            std::vector<std::uint8_t> bytes = std::move(*raw);
            try {
                waves.emplace(
                    path, kestel::ogg_streamed_wave(std::make_unique<kestel::ogg_decoder>(std::move(bytes))));
            } catch (std::exception const& e) {
                LOG_W << "Cannot decode music stem" << path << ":" << e.what() << "- it stays silent";
            }
        }
    }
    return result;
}

void RegisterMusic(MusicOutput& output, music_load_result_t&& loaded, MusicPlayer& player) {
    for (auto& [name, waves] : loaded) {
        Song song;
        for (auto& [path, wave] : waves) {
            // Read before the move below, which may empty the wave.
            std::uint64_t const frames = wave.frame_count;
            std::uint64_t id = 0;
            try {
                id = output.Register(path, std::move(wave));
            } catch (std::exception const& e) {
                LOG_W << "Music stem" << path << "refused by the mixer:" << e.what();
                continue;
            }
            // A file name that matches no stem becomes lead_0 here and shares that slot.
            EMusicStem const stem = MusicStemFromText(StemText(path));
            song.waves[stem] = id;
            song.frames[stem] = frames;
            // Two files of one stem: the later one plays, on one channel.
            if (std::find(song.stems.begin(), song.stems.end(), stem) == song.stems.end()) song.stems.push_back(stem);
        }
        player.AddSong(name, std::move(song));
    }
}

}  // namespace game::ns_audio
