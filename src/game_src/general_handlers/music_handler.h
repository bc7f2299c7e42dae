#pragma once
// The general handler "audio_music": chooses the music from the game state and plays it in layered
// stems (game_src/audio/music.h).
//
// Its first update starts loading every song's stems on a thread of its own; the update that finds
// the load finished registers the waves and logs "Music loaded in <ms> ms"; the next one sets the
// globals' music-loaded flag, after which the sound effects load. From then on every update runs the
// music. A process without audio output (no platform env) loads and plays nothing.

#include <memory>

#include "game_src/general_handlers/general_handler.h"

namespace game::ns_audio {

class MusicOutput;
class MusicPlayer;
struct MusicAssets;

struct music_renderdata_t {};

class MusicHandler final : public GeneralHandler<music_renderdata_t> {
public:
    // The platform's audio handler and asset list, the globals' wave pool.
    MusicHandler();
    // Plays through `output` and loads from `assets` instead.
    MusicHandler(std::shared_ptr<MusicOutput> output, MusicAssets const& assets);
    // Stops the load task before its next song and waits for it.
    ~MusicHandler() override;

    void impl_load_gl(IGeneralHandler_LoadParams& params) override;
    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

    // 0 not started, 1 loading, 2 loaded and registered, 3 running.
    int LoadState() const;
    // Null before the first update.
    MusicPlayer const* Player() const;

    struct MusicHandlerState;

private:
    std::unique_ptr<MusicHandlerState> state_;
};

}  // namespace game::ns_audio
