#pragma once
// The general handler "firebase_handler": composes analytics event names from the frame's gameplay
// events, each the loaded mountain's first name, a "." and a detail:
//   AnalyticsValue with its flag set   the integer in decimal        "firnhorn.3"
//   LiftRideStarted                    the lift's name               "firnhorn.Village Drag"
//   ChallengeStarted                   the challenge's name          "firnhorn.Gate Run"
//   SkiPassCollected                   the ski pass's label          "firnhorn.pass_3"
// Nothing delivers the names on this platform; the handler keeps the last update's names for whoever
// reads them and owns the asynchronous queue a delivery would run on.
//
// Worker thread (the game update); the queue is waited for when the handler is destroyed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/general_handlers/general_handler.h"

namespace kestel {
class async_que;
}

namespace game {

class FrameEvents;
namespace ns_scene {
struct SceneInfo;
}

// The names of this update's events in the order AnalyticsValue, LiftRideStarted, ChallengeStarted,
// SkiPassCollected, the newest of each type. An index that names no lift or challenge of `scene` gives
// no name. `participant_entries`, when given, is appended to a gate or trick challenge's name as two
// digits or more ("firnhorn.Gate Run07").
std::vector<std::string> ComposeAnalyticsNames(std::string_view first_name, FrameEvents const& events,
                                               ns_scene::SceneInfo const& scene,
                                               std::optional<std::uint32_t> participant_entries = std::nullopt);

struct firebase_renderdata_t {};

class FirebaseEventHandler final : public GeneralHandler<firebase_renderdata_t> {
public:
    FirebaseEventHandler();
    // Waits for every queued delivery.
    ~FirebaseEventHandler() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

    // The names composed by the last update with new events.
    std::vector<std::string> const& LastNames() const { return last_names_; }

private:
    std::shared_ptr<kestel::async_que> queue_;
    std::vector<std::string> last_names_;
};

}  // namespace game
