#pragma once
// The state of one session on one mountain: re-created for every new scene, so everything kept here
// (simple renderers, queued requests, the map pin) starts afresh per scene, while the event history
// and the scene list in the immortal data persist.
//
// The request lists are filled through the session mutator during an update and emptied by the
// later step of the update job that consumes them. Worker thread during the update; the main thread
// only while the worker is idle.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game_src/simple_renderer.h"
#include "game_src/sound_request.h"
#include "math_src/vec.h"

namespace game {

class MultiplayerSession;

struct SessionState {
    // The lists are reserved for this many entries when the state is created.
    static constexpr std::size_t kReservedRequests = 14;

    SessionState();
    ~SessionState();
    SessionState(SessionState&&) noexcept;
    SessionState& operator=(SessionState&&) noexcept;

    std::vector<SimpleRenderer> simple_renderers_;           // in the order they were added
    std::vector<std::uint32_t> simple_renderers_to_remove_;  // ids; emptied by the renderer step
    std::vector<std::uint32_t> entity_ids_to_remove_;        // emptied by the entity-index flush
    std::vector<sound_request_t> sound_requests_;            // emptied by the sound step
    std::optional<math::Vec3<float>> map_pin_wpos_;          // metres; empty: no pin
    // Present only while a local-network room is in use; dropping it ends the room.
    std::unique_ptr<MultiplayerSession> multiplayer_;
};

}  // namespace game
