#pragma once
// What the sound-effect handler ("audio_sfx") knows once its sounds are loaded, and what the frame's
// sound mixing (mix_frame_sounds.h) keeps between frames: the registered waves by name, the volume
// and value range of every sound, when each wave last started, and the looping sounds with their
// mixer channels.
//
// Only the handler's .cpp, the sound mixing and their tests include this header (it brings Boost's
// flat_map). Worker thread only, except the load task, which owns its own copies until its result is
// taken through the future.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "kestel_src/audio_handler.h"
#include "kestel_src/wave_holder.h"
#include "game_src/audio/sfx_files.h"
#include "math_src/vec.h"

namespace game::ns_audio {

// The 158 sound effects, in load order (every lookup is by name). The file of a name is
// "<name>.ogg" in the assets.
std::span<std::string_view const> SfxNames();

// One looping sound and its mixer channel. Targets are set by the frame's mixing; the current values
// glide toward them, and the channel starts and stops by itself (MixFrameSounds, step "loops").
struct LoopSound {
    kestel::audio::play_result_t handle;
    bool playing = false;
    float volume = 0.0f;  // current, in [0, 1]
    float pan = 0.0f;     // current, -1 left .. 1 right
    float target_volume = 0.0f;
    float target_pan = 0.0f;
    // Bit 0: the menu-open fade does not apply; bit 1: the menu-closed fade does not apply.
    std::int32_t flags = 0;
    bool one_shot = false;
    float silent_since = 0.0f;  // game seconds; meaningful while `silent`
    bool silent = false;
    float last_set = 0.0f;  // game seconds of the last request
};

// What the load task hands back for one sound.
struct sfx_loaded_t {
    std::string name;
    std::string vpath;  // the wave pool key
    kestel::audio::wave_holder wave;
};

template <typename T>
using by_name_t = boost::container::flat_map<std::string, T, std::less<>>;

struct SfxHandlerState {
    enum : std::int32_t { kWaiting = 0, kLoading = 1, kLoaded = 2, kRunning = 3 };

    by_name_t<LoopSound> loops;
    by_name_t<float> volumes;                 // in [0, 1]
    by_name_t<math::Vec4<float>> ranges;      // (a0, a1, b0, b1): remap a0..a1 onto b0..b1, clamped
    by_name_t<std::string> vpaths;            // the wave pool key of each loaded sound
    by_name_t<std::uint64_t> wave_ids;        // only sounds that loaded; a missing one plays as silence
    boost::container::flat_map<std::uint64_t, float> last_played;  // wave id -> game seconds of its last start
    std::int32_t load_state = kWaiting;
    std::future<std::vector<sfx_loaded_t>> load_future;
    std::shared_ptr<std::atomic<bool>> stop_flag = std::make_shared<std::atomic<bool>>(false);
    std::chrono::steady_clock::time_point load_start;

    // Kept by the sound mixing between frames: the wind level of the air time, in [0, 1], and the
    // height range of the scene whose heights it was taken from.
    float air_wind = 0.0f;
    void const* height_range_of = nullptr;
    math::Vec2<float> height_range;

    SfxHandlerState() = default;
    SfxHandlerState(SfxHandlerState const&) = delete;
    SfxHandlerState& operator=(SfxHandlerState const&) = delete;
    // Stops the load task before its next sound and waits for it (through the future).
    ~SfxHandlerState();
};

// The load task: every name in order, while `stop` is false, read through `read` as "<name>.ogg",
// then either decoded whole to 16-bit samples or, when StreamsSfx says so, kept compressed behind a
// streaming decoder that the mixer reads from while the sound plays. A stereo sound is mixed down to
// one channel ((left + right) / 2, truncated) and keeps the rate it was decoded at. A sound
// whose file is missing, unreadable or undecodable is logged once and left out: it plays as silence.
// Any thread; touches only its arguments.
std::vector<sfx_loaded_t> LoadSfxWaves(std::vector<std::string> names, std::shared_ptr<std::atomic<bool>> stop,
                                       sfx_file_reader_fn const& read);

// Effects of at least this many frames (2 s at the mixer's rate) may stream.
inline constexpr std::uint64_t kStreamedSfxMinFrames = 2 * 48000;

// Whether an effect of `frames` frames streams instead of being decoded whole. A streaming decoder
// costs its compressed file (about a tenth of the samples) and, from the effect's first play on,
// about 150 KiB of libvorbis state; a decoded effect costs 94 KiB per second. From 2 s on streaming
// is the cheaper of the two even for an effect that plays every ride (the ride loops, the star
// catches), and far cheaper for the many that a ride never plays. Shorter effects stay decoded. A
// stereo effect streams mixed down to one channel as it decodes, the same frames as its decoded and
// mixed-down copy; one at another rate than the mixer's stays decoded. Each playing stream costs the
// audio thread well under 1 % of a core.
bool StreamsSfx(std::uint64_t frames);

// The sounds' files in the game's assets (the file name looked up in the asset list).
std::optional<sfx_file_t> ReadSfxAsset(std::string_view file_name);

// A stereo wave mixed down to one channel in place; other waves are left alone.
void MixDownToMono(kestel::audio::wave_holder& wave);

// The volume factor of `name` (1 for a sound without one) and R(name, x): x remapped by its range.
float SfxVolume(SfxHandlerState const& s, std::string_view name);
float SfxRange(SfxHandlerState const& s, std::string_view name, float x);

}  // namespace game::ns_audio
