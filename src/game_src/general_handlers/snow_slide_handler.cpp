/*
 * Advances the session's snow-slide record by one update. impl_update gathers the report, the
 * challenge state and the reset events into a step; StepSnowSlide applies it in a fixed order:
 * targets, a possible start, easing and drift, then the check for the end. A true return makes
 * impl_update raise SnowSlideEnded. The ski mark offset is taken from the record afterwards, so it
 * is back at zero in the update that clears it.
 */
#include "game_src/general_handlers/snow_slide_handler.h"

#include <algorithm>
#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "math_src/angle.h"
#include "util_src/log.h"

namespace game {

template class GeneralHandler<snow_slide_renderdata_t>;

namespace {

constexpr float kAmountRate = 3.0f;  // of the way per second
constexpr float kMotionRate = 2.0f;

// start_time keeps its old value: StepSnowSlide reads it only while active is set and writes it at
// each start.
void Clear(SnowSlideState& slide) {
    slide.active = 0;
    slide.ids.clear();
    slide.speed = slide.heading = 0.0f;
    slide.target_speed = slide.target_heading = 0.0f;
    slide.amount = slide.target_amount = 0.0f;
    slide.drift_offset = {0.0f, 0.0f};
}

// Events that reset the run or end the challenge: a rewind, the player placed elsewhere, a
// challenge given up or finished.
bool IsReset(FrameEvents const& frame) {
    return frame.Contains(EEvent::Restart) || frame.Contains(EEvent::PlayerMoved) ||
           frame.Contains(EEvent::ChallengeEnded) || frame.Contains(EEvent::ChallengeResult);
}

}  // namespace

bool StepSnowSlide(SnowSlideState& slide, snow_slide_step_t const& step) {
    if (step.report) {
        snow_slide_report_t const& r = *step.report;
        slide.target_speed = r.speed;
        slide.target_heading = r.heading;
        // An amount of 1 or less counts as no slide: 1.0 gives the target 0, 1.5 stays 1.5.
        slide.target_amount = r.amount > 1.0f ? r.amount : 0.0f;
        slide.ids.push_back(r.id);
        if (slide.active == 0 && step.challenge) {
            slide.active = 1;
            slide.start_time = step.now;
            // Speed and heading jump to their targets at the start, while amount eases in from
            // where it stands, so the drift builds up gradually.
            slide.speed = slide.target_speed;
            slide.heading = slide.target_heading;
        }
    }
    if (slide.active == 0)
        return false;
    float const dt = step.dt;
    // The clamp keeps a long step from overshooting: at 1/60 s the amount closes 5% of its gap,
    // from 1/3 s on it lands on the target.
    slide.amount += (slide.target_amount - slide.amount) * std::clamp(kAmountRate * dt, 0.0f, 1.0f);
    float const u = std::clamp(kMotionRate * dt, 0.0f, 1.0f);
    slide.speed += (slide.target_speed - slide.speed) * u;
    slide.heading += math::shortest_turn_flipping_half(slide.heading, slide.target_heading) * u;
    float const drift = slide.speed * slide.amount * dt;
    slide.drift_offset.x -= std::cos(slide.heading) * drift;
    slide.drift_offset.y -= std::sin(slide.heading) * drift;
    // A reset in the same update as the start still ends the slide. With no slide running, the
    // early return above skips this, so no end is reported.
    if (step.now - slide.start_time > kSnowSlideSeconds || step.reset) {
        Clear(slide);
        return true;
    }
    return false;
}

Handler_SnowSlide::Handler_SnowSlide() : GeneralHandler("snowslide") {}

void Handler_SnowSlide::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                                    inputhandled_t&) {
    snow_slide_step_t step{.challenge = info.event_history_.ActiveChallengePayload() != nullptr,
                           .reset = IsReset(info.frame_events_),
                           .now = info.time_,
                           .dt = info.step_};
    if (GameEvent const* e = info.frame_events_.FindLast(EEvent::SnowSlideTriggered)) {
        // Without a payload step.report stays empty, so a running slide keeps its earlier targets.
        if (auto const* bytes = e->PayloadIf<EEvent::SnowSlideTriggered>())
            step.report = UnpackSnowSlideReport(bytes->bytes);
        else
            LOG_W << "snowslide: a snow-slide report without its 16 bytes is ignored";
    }
    SessionState& state = mutator.session_state_;
    if (StepSnowSlide(state.snow_slide_, step))
        mutator.event_history_.PushEmptyAt(EEvent::SnowSlideEnded, kNoEventPosition, info.time_);
    // The ground draws the marks moved by the drift (it samples them at world - drift), so fresh
    // tracks are stamped against it and still appear under the skis that make them.
    state.ski_mark_offset_ = {-state.snow_slide_.drift_offset.x, -state.snow_slide_.drift_offset.y};
}

}  // namespace game
