#pragma once
// The general handler "snowslide": keeps the session's snow-slide record (SessionState::snow_slide_,
// snow_slide_state.h). A report of a snow-slide trigger (SnowSlideTriggered) sets the targets and
// remembers the trigger; during a challenge it starts the slide. While the slide runs its amount,
// speed and heading ease towards the targets and the snow drifts along the heading; 120 s after the
// start, or when the run or the challenge is reset, the slide ends with SnowSlideEnded and the record
// is cleared. It draws nothing; others read the record.
//
// impl_update: worker thread.

#include <optional>

#include "game_src/general_handlers/general_handler.h"
#include "game_src/session/snow_slide_state.h"

namespace game {

// How one update changes the record.
struct snow_slide_step_t {
    std::optional<snow_slide_report_t> report;  // the newest report of this update
    bool challenge = false;                     // a challenge is running
    bool reset = false;                         // the run or the challenge was reset this update
    float now = 0.0f;                           // game seconds
    float dt = 0.0f;                            // seconds
};

inline constexpr float kSnowSlideSeconds = 120.0f;

// One update of the record; true when the slide ended in it (the caller raises SnowSlideEnded).
bool StepSnowSlide(SnowSlideState& slide, snow_slide_step_t const& step);

struct snow_slide_renderdata_t {};

class Handler_SnowSlide final : public GeneralHandler<snow_slide_renderdata_t> {
public:
    Handler_SnowSlide();

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                     inputhandled_t&) override;
};

}  // namespace game
