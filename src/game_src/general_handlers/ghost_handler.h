#pragma once
// The general handler "ghosthandler": records the player's pose while a challenge runs, keeps the best
// and the last run of every challenge in the session state (SessionState::ghost_best_, ghost_last_),
// saves them as ghost files (ghost_recorder.h) and reads them back after a mountain is loaded. While
// a challenge runs it lays the chosen ghost's ski tracks into the snow; the character renderer draws
// the ghost itself from the same store.
//
// Each update, in this order:
//   1. scene change: a load request or a new scene drops the reads still waiting; a new scene queues
//      two reads per challenge (its "best" file, then its "last" file) and goes on at step 3;
//   2. one waiting read (the newest queued) per update, and nothing else in that update;
//   3. a load request or a new scene drops the running recording unsaved;
//   4. save: a challenge start, a rewind, a load request or the menu opening, or 5 s after the run
//      ended, stores the recording as the challenge's last run (and as its best when its result is
//      at least as good as the stored best's) and queues the file writes;
//   5. the run's end (result, improved, not improved, ended): its result and played time;
//   6. a challenge start outside a multiplayer room starts a new recording;
//   7. a pose sample at most every 0.07 s of play while the sport stays the one recorded;
//   8. the ghost of the running challenge ("ghost_mode": 0 none, 1 best, 2 or more last) lays its tracks.
//
// impl_update: worker thread. The file writes run on the handler's own queue, one at a time; the
// destructor waits for them.

#include <memory>
#include <optional>

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct GhostRecorder;

struct ghost_handler_renderdata_t {};

// Whether a finished run with `result` takes the place of the stored best run: always without a
// stored result; else when the result is at least as good (not above the stored one when lower is
// better, not below it otherwise).
bool GhostReplacesBest(std::optional<float> stored, float result, bool lower_is_better);

class GhostHandler final : public GeneralHandler<ghost_handler_renderdata_t> {
public:
    GhostHandler();
    // Waits until every queued file write has finished.
    ~GhostHandler() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

    // Returns when every file write queued so far has finished. Any thread but a writer's.
    void WaitForWrites();
    // Whether a run is being recorded, and the run so far (for tests).
    bool IsRecording() const;
    GhostRecorder const& Recording() const;

    struct ImplGhostHandler;

private:
    std::unique_ptr<ImplGhostHandler> impl_;
};

}  // namespace game
