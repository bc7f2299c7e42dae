#pragma once
// The game's music: 21 songs, each a set of layered stems (Ogg files of equal length that play in
// sync, one mixer channel per stem). Every update the music chooses one song from the game state
// (a challenge near or running, a lift ride, notices, the open menu and its jukebox choice, a crash,
// a slow rotation of world songs), fades songs in and out, lets the chosen song's rule weigh its
// stems, and steers the channels.
//
//   game::ns_audio::MusicPlayer player;
//   player.AddSong("song_menu", song);   // after loading and registering its stems
//   player.Update(info, output);         // worker thread, every update
//
// The mixer is reached through MusicOutput, so tests can watch what the music asks of it. Loading
// (music_load.h) turns the stem files into registered waves.
//
// Worker thread only, except the load task, which touches nothing of this.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "kestel_src/audio_handler.h"

namespace game {
struct ChallengeInfo;
struct SessionInfo;
}  // namespace game

namespace game::ns_audio {

class WavePool;

// A stem of a song, by what it plays. The names below are also the stem files' names.
enum class EMusicStem : std::uint8_t {
    lead_0, lead_1, lead_2, lead_3,
    hit_0, hit_1, hit_2, hit_3,
    base_0, base_1, base_2, base_3,
    drums_0, drums_1, drums_2, drums_3,
    melody_0, melody_1, melody_2, melody_3,
    pad_0, pad_1, pad_2, pad_3,
    full_mix, mix_low, mix_high,
};
inline constexpr std::size_t kMusicStemCount = 27;

std::string_view MusicStemName(EMusicStem stem);
// Exact name first, then ignoring ASCII case; anything else is lead_0.
EMusicStem MusicStemFromText(std::string_view text);

// The 21 songs in table order (the jukebox's order too).
std::span<std::string_view const> MusicSongNames();

template <typename K, typename V>
using flat_map_t = boost::container::flat_map<K, V>;

// One loaded song; read-only once loaded.
struct Song {
    flat_map_t<EMusicStem, std::uint64_t> waves;   // stem -> registered wave id
    flat_map_t<EMusicStem, std::uint64_t> frames;  // stem -> frames per channel of that wave
    std::vector<EMusicStem> stems;                 // in load order
};

// The play state of one song.
struct SongState {
    float silent_since = 0.0f;  // game seconds: when the gain last became 0
    bool silent = false;
    float start_time = 0.0f;  // game seconds: the last start or jukebox restart
    bool started = false;
    std::uint64_t resume_frame = 0;  // where it stopped, of resume_frames
    std::uint64_t resume_frames = 0;
    bool resume_valid = false;
    flat_map_t<EMusicStem, float> weights;  // clamped to 0..1 where read
    flat_map_t<EMusicStem, kestel::audio::play_result_t> channels;
    std::uint8_t one_shot = 0;  // 1: stems end at their end instead of looping
    std::uint8_t resume = 0;    // 1: a restart continues from the stored position
};

// What the music asks of the mixer. The game's output registers through the wave pool and plays on
// the platform audio handler.
class MusicOutput {
public:
    virtual ~MusicOutput() = default;
    // Registers the wave under `name`; the wave id.
    virtual std::uint64_t Register(std::string_view name, kestel::audio::wave_holder&& wave) = 0;
    virtual kestel::audio::play_result_t Play(std::uint64_t wave, bool one_shot, float volume, float pan,
                                              float start_fraction) = 0;
    virtual bool IsCurrent(kestel::audio::play_result_t const& handle) const = 0;
    virtual void Stop(kestel::audio::play_result_t const& handle) = 0;
    virtual void SetVolumePan(kestel::audio::play_result_t const& handle, float volume, float pan) = 0;
    virtual void SetOneShot(kestel::audio::play_result_t const& handle, bool one_shot) = 0;
    // The next frame the channel plays; 0 at its end or for a stale handle.
    virtual std::uint64_t Position(kestel::audio::play_result_t const& handle) const = 0;
};

// The platform audio handler with the wave pool. Both must outlive it.
class PlatformMusicOutput final : public MusicOutput {
public:
    PlatformMusicOutput(kestel::audio::audio_handler& audio, WavePool& pool) : audio_(audio), pool_(pool) {}
    std::uint64_t Register(std::string_view name, kestel::audio::wave_holder&& wave) override;
    kestel::audio::play_result_t Play(std::uint64_t wave, bool one_shot, float volume, float pan,
                                      float start_fraction) override;
    bool IsCurrent(kestel::audio::play_result_t const& handle) const override;
    void Stop(kestel::audio::play_result_t const& handle) override;
    void SetVolumePan(kestel::audio::play_result_t const& handle, float volume, float pan) override;
    void SetOneShot(kestel::audio::play_result_t const& handle, bool one_shot) override;
    std::uint64_t Position(kestel::audio::play_result_t const& handle) const override;

private:
    kestel::audio::audio_handler& audio_;
    WavePool& pool_;
};

// What the song choice knows of the player's challenges.
struct MusicContext {
    std::optional<std::uint32_t> challenge;  // index into the scene's challenge list
    std::optional<float> distance2;          // squared metres to the start of that challenge
    std::optional<float> since_end;          // seconds since that challenge ended
};

MusicContext GetMusicContextFromPlayer(SessionInfo const& info);
// The song of a challenge; `salt` (its index) spreads the gate courses over three songs.
std::string_view GetChallengeSongName(ChallengeInfo const& challenge, std::uint32_t salt);
// The song of the world rotation at `now` for a mountain (its first name) or Zen mode; empty in the
// quiet half of each 240 s.
std::string_view WorldRotationSong(float now, std::string_view mountain, bool zen);
// The accent of a passed gate `age` seconds ago: the short one for distance songs and trials, else
// a longer one for the first gate and the longest for the others. 0..1.
float GatePulse(float age, bool short_pulse, bool first_gate);
// The song the game state asks for; empty for silence.
std::string_view ChooseSong(SessionInfo const& info);

// How a song weighs its stems each update while chosen.
using song_rule_fn = std::function<void(SessionInfo const&, Song const&, std::string_view, SongState&)>;

class MusicPlayer {
public:
    // Every song gets its state, its rule, level 0 and its maximum volume ("music.max_volume.<song>",
    // default 1).
    MusicPlayer();
    // The same with the maximum volumes given.
    explicit MusicPlayer(std::function<float(std::string_view song)> const& max_volume);

    // A loaded song, by name; its stems are registered already.
    void AddSong(std::string_view name, Song song);
    bool HasSong(std::string_view name) const;

    // One update: jukebox restart, choice, the chosen song's rule, levels, master and playback on
    // `output` at the "volume_idx_music" preference.
    void Update(SessionInfo const& info, MusicOutput& output);

    SongState const* State(std::string_view song) const;
    float Level(std::string_view song) const;
    float Master() const { return master_; }
    // The song chosen by the last update; empty for none.
    std::string_view Chosen() const { return chosen_; }

private:
    void RestartFromJukebox(SessionInfo const& info, MusicOutput& output);
    void Play(MusicOutput& output, std::string_view name, SongState& state, float gain, float now);

    flat_map_t<std::string_view, Song> songs_;
    flat_map_t<std::string_view, SongState> states_;
    flat_map_t<std::string_view, song_rule_fn> rules_;
    flat_map_t<std::string_view, float> levels_;
    flat_map_t<std::string_view, float> max_volumes_;
    float master_ = 1.0f;
    std::string_view chosen_;
};

// "volume_idx_music" 0..3 to 0, 0.33, 0.66, 1.
float MusicVolumeOfIndex(std::uint32_t index);

}  // namespace game::ns_audio
