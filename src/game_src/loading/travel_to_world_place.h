#pragma once
// Travel from the piste map to a place: a challenge's start, a lift's top or a ski pass's stored
// restart spot, on this mountain or another one.
//
//   TravelToWorldPlace(ESceneBuildQuality::GQ3, info, mutator, header_index, std::nullopt, lift, std::nullopt);
//
// On the loaded mountain the rider is warped there (Warp, then MenuClosed); without a place nothing
// happens. Another mountain still locked by ski passes only shows why, for 5 s. Another mountain that
// is open is loaded: the saved game lists it, a LoadScene event (7) carries the place to the event
// processing that puts the rider there once the mountain is installed, and four tasks are appended to
// the loading queue: "Remove events" (main thread: the types of kTravelClearedEvents are forgotten),
// "Load Scene" (own thread: read, then installed on the main thread), "Flush GL" (main thread: the
// occlusion textures and ground meshes) and "Exit Menu" (main thread: MenuClosed).
//
// Worker thread, inside the game update: the world changes only through events and queued tasks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "game_src/events/event_ids.h"

namespace game {

enum class ESceneBuildQuality : std::int32_t;
struct RestartPosition;
struct SessionInfo;
struct SessionMutator;
namespace ns_scene {
struct SceneInfo;
}

// Every type from 34 to 141 but 85, 125 and 126, ascending: what a travel to another mountain forgets.
std::span<EEvent const> TravelClearedEvents();

// The place of the first option given: a challenge's start pose, the restart spot of a lift's top
// (FindNearestListedPoint), a ski pass's stored restart position. None when none is given, an index is
// out of range or the chosen entry holds none.
std::optional<RestartPosition> WorldPlacePosition(ns_scene::SceneInfo const& info, std::optional<std::size_t> challenge,
                                                  std::optional<std::size_t> lift, std::optional<std::size_t> spot);

// Throws std::out_of_range for a header index outside the scene list, and an assertion for a mountain
// without scene info ("dst_sceneinfo_ptr") or without an answer about its lock ("optional_req.has_value()").
void TravelToWorldPlace(ESceneBuildQuality quality, SessionInfo const& info, SessionMutator& mutator,
                        std::size_t header_index, std::optional<std::size_t> challenge,
                        std::optional<std::size_t> lift, std::optional<std::size_t> spot);

// The load of another mountain (above): lists it, pushes LoadScene and appends the four tasks.
void execute_loadscene_process(ESceneBuildQuality quality, SessionInfo const& info, SessionMutator& mutator,
                               std::size_t header_index, std::optional<RestartPosition> const& place);

// Only the ski marks of the loaded mountain again from the assets: "Load skimarks" (own thread),
// "Flush GL", "Exit Menu".
void reload_skimarks(ESceneBuildQuality quality, SessionInfo const& info, std::size_t header_index);

}  // namespace game
