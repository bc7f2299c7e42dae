#pragma once
// The general handler "audio_sfx": owns the game's 158 sound effects. Once the music has loaded
// (game_data_t::music_loaded_) it decodes every effect on a thread of its own, registers the waves in
// the wave pool and reads each effect's volume ("sfx.vol.<name>", default 1, clamped to 0..1) and
// value range ("sfx.interval.<name>", default (0, 1, 0, 1)) from the configuration. After that its
// update does no audio work: the frame's sound mixing (audio/mix_frame_sounds.h), which finds the
// handler by name, plays from the state built here. Every update also sets the session's fast-lift
// flag. It draws nothing.
//
// Load states: 0 waiting for the music, 1 loading, 2 loaded and registered, 3 running (the sound
// mixing runs only in 3). A missing or undecodable effect file is logged once and plays as silence;
// it never stops the game.
//
// impl_update: worker thread.

#include <memory>

#include "game_src/audio/sfx_files.h"
#include "game_src/general_handlers/general_handler.h"

namespace kestel::audio {
class audio_handler;
}

namespace game::ns_audio {

struct SfxHandlerState;

// Where the handler reads its files and registers its waves: by default the game's assets and the
// env's audio handler.
struct sfx_sources_t {
    sfx_file_reader_fn read;                      // empty: the assets
    kestel::audio::audio_handler* audio = nullptr;  // null: the env's
};

struct sfx_renderdata_t {};

class SfxHandler final : public GeneralHandler<sfx_renderdata_t> {
public:
    explicit SfxHandler(sfx_sources_t sources = {});
    ~SfxHandler() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t&) override;

    SfxHandlerState& State() { return *state_; }
    SfxHandlerState const& State() const { return *state_; }
    // The audio handler the waves went to; null when there is none (no env).
    kestel::audio::audio_handler* Audio() const;

private:
    sfx_sources_t sources_;
    std::unique_ptr<SfxHandlerState> state_;
};

}  // namespace game::ns_audio
