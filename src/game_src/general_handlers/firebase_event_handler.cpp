/*
 * Turns the newest gameplay events of an update into dotted analytics names and keeps them as
 * strings. The update first checks that there are events and a loaded scene, then hands the
 * scene's first name, the events and the scene tables to a free function that composes the names
 * without touching the handler. The list is replaced as a whole, so names of two updates do not
 * mix.
 */
#include "game_src/general_handlers/firebase_event_handler.h"

#include <cstring>

#include "game_src/events/event_history.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "kestel_src/async_que.h"

namespace game {
namespace {

using enum EEvent;

// The AnalyticsValue payload: a little-endian 64-bit integer, then the flag byte.
struct analytics_value_t {
    std::int64_t value = 0;
    bool flag = false;
};
// Reads the first nine bytes. Each byte is widened to 64 bits before its shift, since a plain int
// cannot be shifted by 32 or more, and the result does not depend on the host's byte order. Bytes
// 3, 0, 0, 0, 0, 0, 0, 0, 1 give value 3 with the flag set.
analytics_value_t ReadAnalyticsValue(ns_events::bytes_t<2, 24> const& payload) {
    analytics_value_t out;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits |= std::uint64_t{payload.bytes[i]} << (8 * i);
    std::memcpy(&out.value, &bits, sizeof bits);
    out.flag = payload.bytes[8] != 0;
    return out;
}

// 7 becomes "07", while 12 and 123 stay as they are.
std::string TwoDigits(std::uint32_t n) {
    std::string text = std::to_string(n);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::vector<std::string> ComposeAnalyticsNames(std::string_view first_name, FrameEvents const& events,
                                               ns_scene::SceneInfo const& scene,
                                               std::optional<std::uint32_t> participant_entries) {
    std::vector<std::string> names;
    std::string const prefix = std::string(first_name) + ".";
    // If the newest event has a clear flag there is no name; an older flagged one in the same
    // update is not searched for.
    if (auto const* v = events.FindLast<AnalyticsValue>())
        if (analytics_value_t const a = ReadAnalyticsValue(*v); a.flag)
            names.push_back(prefix + std::to_string(a.value));
    if (auto const* ride = events.FindLast<LiftRideStarted>())
        if (ride->lift_id < scene.lifts_.size())
            names.push_back(prefix + scene.lifts_[ride->lift_id].name_);
    if (auto const* started = events.FindLast<ChallengeStarted>())
        if (started->challenge < scene.challenges_.size()) {
            ChallengeInfo const& c = scene.challenges_[started->challenge];
            std::string name = prefix + c.name_;
            // impl_update passes no count, so the names it stores end with the challenge's own
            // name.
            if (participant_entries && (c.kind_ == 1 || c.kind_ == 2))
                name += TwoDigits(*participant_entries);
            names.push_back(std::move(name));
        }
    if (auto const* pass = events.FindLast<SkiPassCollected>())
        names.push_back(prefix + pass->text);
    return names;
}

template class GeneralHandler<firebase_renderdata_t>;

FirebaseEventHandler::FirebaseEventHandler()
    : GeneralHandler("firebase_handler"), queue_(std::make_shared<kestel::async_que>()) {}

FirebaseEventHandler::~FirebaseEventHandler() {
    if (queue_)
        queue_->wait();
}

void FirebaseEventHandler::impl_update(SessionInfo const& info, SessionMutator&, kestel::input_state const&,
                                       inputhandled_t&) {
    // Returning here leaves last_names_ as it was. An update whose events match none of the four
    // types gets past this check and empties the list.
    if (info.frame_events_.Events().empty() || !info.scene_info_)
        return;
    immortal_data_t const& d = info.context_.immortal_.Data();
    if (!d.current_scene_)
        return;
    last_names_ = ComposeAnalyticsNames(d.current_scene_->firstname_, info.frame_events_, *info.scene_info_);
}

}  // namespace game
