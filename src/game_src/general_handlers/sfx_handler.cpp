/*
 * Loads the sound effects in the background and keeps what the sound mixing needs to find and
 * scale them by name. The update polls its way through the load: it starts a task, collects the
 * decoded waves in a later update, hands them to the wave pool and records their ids, and reads
 * the configuration in the update after that. The task works on its own copies of the names and
 * the reader and shares only a stop flag with the state, so the maps are filled by the update
 * alone. Destroying the state raises that flag and waits for the task.
 */
#include "game_src/general_handlers/sfx_handler.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "game_src/audio/sfx_state.h"
#include "game_src/audio/wave_pool.h"
#include "game_src/events/event_history.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "kestel_src/assets.h"
#include "kestel_src/env.h"
#include "kestel_src/input_state.h"
#include "kestel_src/ogg_decoder.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/log.h"

template class game::GeneralHandler<game::ns_audio::sfx_renderdata_t>;

namespace game::ns_audio {
namespace {

// Each name is at once a file stem, a configuration suffix and a map key: "hit_tree" leads to
// "hit_tree.ogg", "sfx.vol.hit_tree" and "sfx.interval.hit_tree". The array size is explicit: a
// surplus name fails to compile, but a missing one would leave an empty name at the end, so change
// the number together with the list.
constexpr std::array<std::string_view, 158> kSfxNames = {
    "eerie_birdbkg0", "eerie_birdbkg1", "eerie_birdbkg2", "eerie_birdbkg3", "eerie_birdbkg4",
    "eerie_birdbkg5", "eerie_birdbkg6", "eerie_birdbkg7", "eerie_birdbkg8", "eerie_birdbkg9", "wind_speed0",
    "wind_speed1", "wind_speed2", "wind_mountain0", "challenge_finished0", "challenge_aborted0",
    "trial_discovered", "lift_passes_pole0", "lift_passes_pole1", "lift_passes_pole2", "hit_lift",
    "hit_net_plastic", "hit_net_wood", "hit_net_stone", "hit_stone", "hit_tree", "hit_npc", "hit_wood",
    "hit_swinging_pole", "hit_metal", "hit_standing", "pole_swing0", "pole_swing1", "player_landed_soft",
    "player_landed_medium", "player_landed_hard", "player_jump0", "player_jump1", "player_pole_down",
    "loop_crashing", "loop_wind", "loop_lift", "loop_lift_fast", "loop_avalanche", "loop_turning",
    "loop_turning_boost", "loop_turning_drift", "loop_turning_bright", "loop_skiing_pist",
    "loop_skiing_water", "loop_skiing_rock", "loop_skiing_normal", "loop_skiing_powder",
    "loop_skiing_rail_wood", "loop_skiing_rail_metal", "loop_skiing_flying", "loop_skiing_grass",
    "loop_skiing_ice", "loop_skiing_asphalt", "loop_skiing_under_water", "loop_breaking", "game_rewind",
    "inventoryitem_collected", "avalanche_start", "near_star_sound", "stargroup_catch00", "stargroup_catch01",
    "stargroup_catch02", "stargroup_catch03", "stargroup_catch04", "stargroup_catch05", "stargroup_catch06",
    "stargroup_catch07", "stargroup_catch08", "stargroup_catch09", "stargroup_catch10", "stargroup_c",
    "stargroup_d", "stargroup_e", "stargroup_g", "stargroup_a", "stargroup_missed", "featurespot_claimed0",
    "featurespot_claimed1", "new_max_claimed", "trick_0", "trick_1", "trick_2", "trick_3", "trick_4",
    "npc_slapped0", "npc_slapped1", "npc_slapped_kid", "npc_tumble", "bird_flying0", "bird_flying1",
    "bird_lifting0", "bird_lifting1", "wolf0", "wolf1", "wolf2", "wolf3", "bear_angry0", "bear_angry1",
    "train_car0", "train_car1", "npc_scooter_0", "npc_scooter_1", "npc_scooter_2", "npc_scooter_3",
    "snowgroomer_beep0", "tree_rustle", "tree_fall", "fire_cracking", "church_bells", "train_running0",
    "train_crossing", "train_horn", "change_skis", "menu_click0", "menu_click1", "menu_denied",
    "menu_zoom_in", "menu_zoom_out", "menu_mappin_added", "menu_mappin_grabbed", "menu_mappin_removed",
    "growl0", "growl1", "growl2", "animal_die0", "animal_die1", "zen_mode_activated", "mplayer_cstartbeep0",
    "mplayer_cstartbeep1", "mplayer_cstartbeep2", "mplayer_cstartbeep3", "mplayer_missed_gate",
    "mplayer_death_respawn", "weapon_bullet_active", "weapon_bullet_fired", "weapon_bullet_hitobstacle",
    "weapon_bullet_hitplayer", "weapon_bullet_holding", "weapon_bullet_no_energy", "weapon_bullet_slapped0",
    "weapon_bullet_slapped1", "weapon_obstacle_holding", "weapon_obstacle_released0",
    "weapon_obstacle_released1", "tutorial_0", "tutorial_1", "tutorial_2", "tutorial_3", "tutorial_4",
    "tutorial_completed", "tutorial_loop", "tutorial_start",
};

}  // namespace

// The span points into static storage and stays valid for the whole run.
std::span<std::string_view const> SfxNames() {
    return kSfxNames;
}

SfxHandlerState::~SfxHandlerState() {
    // The flag must be set before the wait, or the wait would last until all the remaining files
    // are decoded. The task looks at it between files, so a file already begun is still finished.
    stop_flag->store(true);
    // The future is not valid before the load starts or after its result was taken, and waiting on
    // it then is undefined.
    if (load_future.valid())
        load_future.wait();
}

// Averages left and right into one channel, in place. A wave that still has a decoder is left
// alone, because its samples are produced later and LoadSfxWaves has already seen to its channels.
void MixDownToMono(kestel::audio::wave_holder& wave) {
    if (wave.channels != 2 || wave.decoder)
        return;
    // The smaller count wins, so the loop cannot read past the samples: 100 claimed frames with
    // only 150 samples give 75.
    std::uint64_t const frames = std::min<std::uint64_t>(wave.frame_count, wave.samples.size() / 2);
    std::vector<std::int16_t> mono(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        // Integer division truncates toward zero.
        mono[i] = static_cast<std::int16_t>((std::int32_t{wave.samples[2 * i]} + std::int32_t{wave.samples[2 * i + 1]}) / 2);
    }
    wave.samples = std::move(mono);
    wave.frame_count = frames;
    wave.channels = 1;
    // The rate stays the one the decoder delivered: the mixer copies frames one to one at its output
    // rate, so relabelling the wave would only make it lie about its length in seconds.
}

bool StreamsSfx(std::uint64_t frames) {
    return frames >= kStreamedSfxMinFrames;
}

// Gives nothing both when the name has no path and when the path cannot be loaded; LoadSfxWaves
// logs either case as a missing file. It runs on the loading thread.
std::optional<sfx_file_t> ReadSfxAsset(std::string_view file_name) {
    std::optional<std::string> vpath = kestel::assets::find_vpath(file_name);
    if (!vpath)
        return std::nullopt;
    std::optional<std::vector<unsigned char>> bytes = kestel::assets::load_raw(*vpath);
    if (!bytes)
        return std::nullopt;
    return sfx_file_t{.vpath = std::move(*vpath), .bytes = std::move(*bytes)};
}

// Keeps the order of the names but leaves out the effects that failed, so a result must be matched
// by its name and not by its position. After a stop it returns what was loaded so far.
std::vector<sfx_loaded_t> LoadSfxWaves(std::vector<std::string> names, std::shared_ptr<std::atomic<bool>> stop,
                                       sfx_file_reader_fn const& read) {
    std::vector<sfx_loaded_t> loaded;
    loaded.reserve(names.size());
    for (std::string& name : names) {
        if (stop->load())
            break;
        std::string const file = name + ".ogg";
        std::optional<sfx_file_t> found;
        // Caught per file, so one bad file costs one effect. An exception that got out would end
        // the whole load and be thrown again from get() in the update.
        try {
            found = read(file);
        } catch (std::exception const& e) {
            LOG_W << "Sound effect not read, it plays as silence:" << file << e.what();
            continue;
        }
        if (!found) {
            LOG_W << "Sound effect missing, it plays as silence:" << file;
            continue;
        }
        std::optional<kestel::audio::wave_holder> wave;
        try {
            // The decoder takes over the file's bytes, and a streamed wave in turn takes over the
            // decoder, hence the heap allocation. A long effect that is not mono streams only if
            // the decoder agrees to mix it down; if it refuses, the effect is decoded whole like a
            // short one.
            auto decoder = std::make_unique<kestel::ogg_decoder>(std::move(found->bytes));
            // A stereo effect streams mixed down as it decodes, as the decoded one is mixed down below.
            if (StreamsSfx(decoder->total_frames()) &&
                (decoder->channels() == 1 || decoder->mix_down_to_one_channel()))
                wave = kestel::ogg_streamed_wave(std::move(decoder));
            else
                wave = kestel::ogg_decode_all_s16(*decoder);
        } catch (std::exception const& e) {
            LOG_W << "Sound effect not decoded, it plays as silence:" << found->vpath << e.what();
            continue;
        }
        // Also drops a wave with zero frames, so each registered effect has something to play.
        if (!wave || wave->frame_count == 0) {
            LOG_W << "Sound effect without audio, it plays as silence:" << found->vpath;
            continue;
        }
        MixDownToMono(*wave);
        // Moving the name out is fine, because the vector is this function's own and the file name
        // was built from it earlier.
        loaded.push_back({.name = std::move(name), .vpath = std::move(found->vpath), .wave = std::move(*wave)});
    }
    return loaded;
}

// Gives full volume for an unknown name, and for every name until the configuration has been read.
float SfxVolume(SfxHandlerState const& s, std::string_view name) {
    auto const it = s.volumes.find(name);
    return it == s.volumes.end() ? 1.0f : it->second;
}

float SfxRange(SfxHandlerState const& s, std::string_view name, float x) {
    auto const it = s.ranges.find(name);
    // The fallback maps 0..1 onto itself, so a name without an entry just has its value clamped:
    // 1.5 becomes 1.
    math::Vec4<float> const r = it == s.ranges.end() ? math::Vec4<float>{0.0f, 1.0f, 0.0f, 1.0f} : it->second;
    return math::remap_clamped(x, r.x, r.y, r.z, r.w);
}

SfxHandler::SfxHandler(sfx_sources_t sources)
    : GeneralHandler("audio_sfx"), sources_(std::move(sources)), state_(std::make_unique<SfxHandlerState>()) {
    // Filled in here so the loading thread can call the reader unchecked; calling an empty
    // std::function throws.
    if (!sources_.read)
        sources_.read = ReadSfxAsset;
}

// Destroying the state may block for as long as the loading thread needs to finish its current
// file.
SfxHandler::~SfxHandler() = default;

// Looked up again on each call and not cached, so an env that appears after construction is still
// found.
kestel::audio::audio_handler* SfxHandler::Audio() const {
    if (sources_.audio != nullptr)
        return sources_.audio;
    return kestel::env::exists() ? &kestel::env::the().audio() : nullptr;
}

namespace {

void StartLoad(SfxHandlerState& s, sfx_file_reader_fn const& read) {
    s.load_state = SfxHandlerState::kLoading;
    s.load_start = std::chrono::steady_clock::now();
    std::vector<std::string> names(kSfxNames.begin(), kSfxNames.end());
    // The launch policy matters: a deferred task would never report ready to the zero-second poll
    // in impl_update, and the load would stay in kLoading. std::async copies its arguments, so the
    // reader reference in LoadSfxWaves refers to the task's own copy, and the shared pointer keeps
    // the flag alive.
    s.load_future = std::async(std::launch::async, LoadSfxWaves, std::move(names), s.stop_flag, read);
}

void RegisterLoaded(SfxHandlerState& s, std::vector<sfx_loaded_t>& loaded, WavePool* pool,
                    kestel::audio::audio_handler* audio) {
    // The waves are dropped but the load states still advance; the names simply get no id.
    if (pool == nullptr || audio == nullptr) {
        LOG_W << "Sound effects loaded without a wave pool or audio output: they play as silence";
        return;
    }
    for (sfx_loaded_t& sound : loaded) {
        // The wave moves into the pool; the state keeps only the path and the id under the
        // effect's name.
        std::uint64_t const id = pool->Insert(*audio, sound.vpath, std::move(sound.wave));
        s.vpaths.insert_or_assign(sound.name, sound.vpath);
        s.wave_ids.insert_or_assign(sound.name, id);
    }
}

void ReadConfiguration(SfxHandlerState& s) {
    s.volumes.clear();
    s.ranges.clear();
    for (std::string_view name : kSfxNames) {
        std::string const n(name);
        float const volume = misc::live_file::get_float("sfx.vol." + n, 1.0f);
        // A configured 1.5 becomes 1 and -0.2 becomes 0. The interval below is stored as it was
        // read.
        s.volumes.insert_or_assign(n, std::clamp(volume, 0.0f, 1.0f));
        s.ranges.insert_or_assign(n, misc::live_file::get_vec4("sfx.interval." + n, {0.0f, 1.0f, 0.0f, 1.0f}));
    }
}

}  // namespace

void SfxHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                             inputhandled_t&) {
    SfxHandlerState& s = *state_;
    // Moves on by at most one load state per update, which spreads the registering and the reading
    // of the configuration over two updates.
    switch (s.load_state) {
    case SfxHandlerState::kWaiting:
        if (mutator.context_.game_data_.music_loaded_)
            StartLoad(s, sources_.read);
        break;
    case SfxHandlerState::kLoading:
        // A wait of zero seconds only asks whether the task is done, so the update never blocks on
        // it.
        if (s.load_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            // Set before get(), which leaves the future invalid even if it throws; in kLoading the
            // next update would poll that invalid future.
            s.load_state = SfxHandlerState::kLoaded;
            std::vector<sfx_loaded_t> loaded = s.load_future.get();
            RegisterLoaded(s, loaded, mutator.context_.wave_pool_, Audio());
            // Measured up to the update that noticed the result, so it includes the time until
            // that poll and the registering.
            auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  s.load_start);
            LOG_I << "Sfx Loaded in" << ms.count() << "ms";
        }
        break;
    case SfxHandlerState::kLoaded:
        s.load_state = SfxHandlerState::kRunning;
        ReadConfiguration(s);
        break;
    default:
        break;
    }
    // Holding the touch during a lift ride makes it fast; the sound mixing picks the lift loop by it.
    mutator.session_state_.fast_lift_ = info.event_history_.ActiveLiftRidePayload() != nullptr &&
                                        input.primary_phase == kestel::einput_phase::held;
}

}  // namespace game::ns_audio
