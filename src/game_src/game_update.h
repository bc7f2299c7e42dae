#pragma once
// The game update of one frame: the only place where game time advances for the session. The frame
// driver runs it on its worker after filling the input snapshot, while the main thread renders the
// previous frame. In order:
//    1. count the update;
//    2. advance the event history to the frame time (this update's events);
//    3. collect this update's event types;
//    4. build the session info and 5. the session mutator;
//    6. event processing with the player, then after it;
//    7. the camera;
//    8. remove the entities queued for removal from the entity index;
//    9. the view query: the entities inside the view widened by 20 m;
//   10. the world entities (not while the menu or a modal popup is open): those in view, then the
//       sub-types that move wherever they are, each entity once; how many it moved is left in the
//       game data for the frame statistics;
//   11. every general handler, after clearing the input-handled flag;
//   12. the open popup: closing or stepping it on a tap;
//   13. the simple renderers: update, then drop the expired and the removed;
//   14. haptic feedback for this update's events (when "vibrate_enabled");
//   15. last, the frame's sound requests become mixer requests.
// Worker thread (or the main thread when the frame driver runs its jobs inline).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "game_src/scene/entity_subtypes.h"
#include "math_src/vec.h"

namespace kestel {
struct input_state;
}
namespace math {
struct Frustum;
}

namespace game {

class EventHistory;
class FrameEvents;
struct UpdateContext;

// Lists reused by every update, so that no frame allocates them anew; their capacity survives.
struct update_scratch_t {
    std::array<std::vector<std::uint32_t>, kBaseTypeCount> visible_by_base_type;  // filled by the view query
    std::vector<std::uint32_t> updated;  // sorted after the view pass
    std::vector<std::uint32_t> sub_type_ids;
    std::vector<std::uint32_t> to_update;
};

// The view volume is widened by this much so that entities just outside the view keep moving.
inline constexpr float kViewMarginMetres = 20.0f;

// Runs one game update for game time `time` and step `step` (seconds) over the frame's input.
// `context` is the session side of the globals, as the frame driver hands it to its jobs.
void RunGameUpdate(UpdateContext& context, update_scratch_t& scratch, float time, float step,
                   kestel::input_state const& input);

// --- The steps' rules, usable alone.

// The sub-types updated every frame whether or not they are in view, in update order.
std::span<EGameItemSub const> EveryFrameSubTypes();

// Each corner pushed `metres` further from the eye along the line from the eye; a corner at the eye
// (squared distance at most 4.7683716e-7) moves along +y instead.
std::array<math::Vec3<float>, 8> WidenFrustumCorners(std::array<math::Vec3<float>, 8> const& corners,
                                                     math::Vec3<float> eye, float metres);

// The view volume of the corners (math::Frustum's order) with each of its six planes moved `metres`
// outwards, so everything within that distance of the view counts as near it: beside the view,
// behind the near plane and beyond the far plane alike. Pushing the corners away from the eye
// (WidenFrustumCorners) leaves the side planes where they are, since they pass through the eye, and
// moves the near plane ~12 m forwards, so things just beside the view and right in front of the
// camera would stand still; it remains the fallback for a camera whose volume has no planes to move
// (all corners at the eye).
math::Frustum WidenViewVolume(std::array<math::Vec3<float>, 8> const& corners, math::Vec3<float> eye,
                              float metres);

// World entities stand still while the game menu or a modal popup is open.
bool WorldEntitiesFrozen(EventHistory const& history);

// Appends to `out` the ids of the every-frame sub-type list `sub_type_ids` (any order) that are not
// in the sorted `updated`, ascending. `scratch` is reused.
void AppendNotYetUpdated(std::span<std::uint32_t const> sub_type_ids, std::span<std::uint32_t const> updated,
                         std::vector<std::uint32_t>& scratch, std::vector<std::uint32_t>& out);

// The haptic tap of this update's events, milliseconds (0: none). `local_id` is this device's id
// among the clients of a room. A Haptic event without its intensity is logged and skipped.
int FrameHapticLevel(FrameEvents const& events, std::uint32_t local_id);

}  // namespace game
