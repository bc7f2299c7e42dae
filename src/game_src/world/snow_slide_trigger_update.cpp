#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/player/player_state.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/world/snow_slide_data.h"
#include "game_src/world/world_families.h"
#include "util_src/log.h"

namespace game {
namespace {

// The report of the last update reaches the snow-slide record only after this world update (the
// handlers run later): it counts as fired already.
bool ReportedThisFrame(FrameEvents const& frame, std::uint32_t id) {
    for (GameEvent const* e : frame.FindAll(EEvent::SnowSlideTriggered))
        if (auto const* bytes = e->PayloadIf<EEvent::SnowSlideTriggered>();
            bytes != nullptr && UnpackSnowSlideReport(bytes->bytes).id == id)
            return true;
    return false;
}

}  // namespace

// While the rider's centre is inside the trigger's radius, reports the slide (SnowSlideTriggered at
// the rider) unless the snow-slide record already holds this trigger: each trigger fires once until
// the slide it started ends.
void UpdateSnowSlideTrigger(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto const* data = dynamic_cast<ns_entitydata::SnowSlideData const*>(entity.data_.get());
    if (data == nullptr)
        return;
    math::Vec3<float> const centre = GetPlayerCenterPosition(info.players_[0]);
    if (!(math::length_sq(centre - data->position) < data->radius * data->radius))
        return;
    if (info.session_state_.snow_slide_.HasFired(entity.id_) || ReportedThisFrame(info.frame_events_, entity.id_))
        return;
    bool const still = data->slide.x == 0.0f && data->slide.y == 0.0f;
    snow_slide_report_t const report{.speed = 1.0f,
                                     .heading = still ? 0.0f : std::atan2(data->slide.y, data->slide.x),
                                     .amount = static_cast<float>(data->slide_kind),
                                     .id = entity.id_};
    GameEvent e;
    FillEvent<EEvent::SnowSlideTriggered>(e, info.time_, centre,
                                          ns_events::bytes_t<16, 16>{PackSnowSlideReport(report)});
    mutator.event_history_.PushEvent(std::move(e));
    LOG_I << "Snow slide set off by trigger" << entity.id_ << "at" << centre.x << centre.y;
}

}  // namespace game
