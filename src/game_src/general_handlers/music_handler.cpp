/*
 * Drives the music through load_state, which impl_update moves forward by at most one step per
 * update. The first step hands the asset list and song names to a background task, the next polls
 * its future and registers the result with the output and the player, and the last raises the
 * shared music-loaded flag before normal playback begins. The worker shares nothing with the
 * handler but the stop flag, so the player and output are touched by the updating thread alone.
 * Without an output the state stays at 0 and the next update tries again.
 */
#include "game_src/general_handlers/music_handler.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <string>
#include <vector>

#include "game_src/audio/music.h"
#include "game_src/audio/music_load.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "kestel_src/env.h"
#include "util_src/log.h"

template class game::GeneralHandler<game::ns_audio::music_renderdata_t>;

namespace game::ns_audio {

namespace {
constexpr int kMusicSampleRate = 48000;
}

struct MusicHandler::MusicHandlerState {
    std::shared_ptr<MusicOutput> output;  // given, or made on the first update over the platform
    MusicAssets assets;
    std::unique_ptr<MusicPlayer> player;
    int load_state = 0;
    std::chrono::steady_clock::time_point load_start;
    std::shared_ptr<std::atomic<bool>> stop_flag = std::make_shared<std::atomic<bool>>(false);
    // Declared last: destroyed first, waiting for the task while everything it was handed lives.
    std::future<music_load_result_t> load_future;
};

MusicHandler::MusicHandler() : MusicHandler(nullptr, PlatformMusicAssets()) {}

MusicHandler::MusicHandler(std::shared_ptr<MusicOutput> output, MusicAssets const& assets)
    : GeneralHandler("audio_music"), state_(std::make_unique<MusicHandlerState>()) {
    state_->output = std::move(output);
    state_->assets = assets;
}

// The flag has to be raised before the state goes: destroying a future from std::async blocks
// until its task returns, and the task reads this flag to finish early.
MusicHandler::~MusicHandler() {
    state_->stop_flag->store(true);
    state_.reset();
}

void MusicHandler::impl_load_gl(IGeneralHandler_LoadParams&) {
    if (!state_->player) state_->player = std::make_unique<MusicPlayer>();
}

int MusicHandler::LoadState() const { return state_->load_state; }
MusicPlayer const* MusicHandler::Player() const { return state_->player.get(); }

void MusicHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                               inputhandled_t&) {
    MusicHandlerState& s = *state_;
    if (!s.output) {
        WavePool* pool = mutator.context_.wave_pool_;
        if (pool == nullptr || !kestel::env::exists()) return;
        s.output = std::make_shared<PlatformMusicOutput>(kestel::env::the().audio(), *pool);
    }
    // impl_load_gl may have made the player already; whichever runs first creates it, and the
    // other keeps it.
    if (!s.player) s.player = std::make_unique<MusicPlayer>();

    switch (s.load_state) {
    case 0: {
        s.load_state = 1;
        s.load_start = std::chrono::steady_clock::now();
        auto const names = MusicSongNames();
        std::vector<std::string> songs(names.begin(), names.end());
        // The task owns copies of the assets, the songs and the flag's shared pointer, so it does
        // not reach back into the handler's state while it runs.
        s.load_future = std::async(std::launch::async, [assets = s.assets, songs = std::move(songs),
                                                        stop = s.stop_flag] {
            return LoadMusicStems(assets, songs, kMusicSampleRate, *stop);
        });
        return;
    }
    case 1: {
        // A zero timeout only polls, so a long load does not hold up the update.
        if (s.load_future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        s.load_state = 2;
        music_load_result_t loaded;
        // get() rethrows what the task threw. `loaded` then stays empty, and the state still moves
        // on, so the music-loaded flag is raised after a failed load too.
        try {
            loaded = s.load_future.get();
        } catch (std::exception const& e) {
            // The music is not worth stopping the game for: it stays silent.
            LOG_E << "Music failed to load:" << e.what();
        }
        RegisterMusic(*s.output, std::move(loaded), *s.player);
        auto const elapsed = std::chrono::steady_clock::now() - s.load_start;
        LOG_I << "Music loaded in" << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << "ms";
        return;
    }
    case 2:
        s.load_state = 3;
        mutator.context_.game_data_.music_loaded_ = true;
        return;
    default: s.player->Update(info, *s.output);
    }
}

}  // namespace game::ns_audio
