#pragma once
// The event processing after the player step (`EventHandler::ProcessEvents_PostPlayer`): it turns
// what happened in the frame into follow-up events and messages. In order:
//    1. trials discovered;
//    2. saving and importing messages;
//    3. game-controller messages (the controller selected in the update's input);
//    4. jump records and their announcements;
//    5. restart points;
//    6. star groups;
//    7. the crash log;
//    8. the sport choice;
//    9. a new scene: a fresh session state and the player's start placement;
//   10. a player moved by force (lift end, warp, restart) is announced;
//   11. a crash: the crash popup, or a respawn in a multiplayer challenge;
//   12. trick sequences;
//   13. out of bounds: back to the last restart point;
//   14. a popup closed;
//   15. a finished challenge opens the map;
//   16. the player's track sample;
//   17. distance statistics.
// Steps 1, 4, 6, 7, 12, 16 and 17 are in records_and_discoveries.h. Worker thread, inside the game
// update, right after the event processing with the player.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "math_src/vec.h"

namespace game {

class EventHistory;
struct RestartPosition;
struct restart_point_t;
struct SessionInfo;
struct SessionMutator;
struct post_player_memory_t;

// A big message to show: a dictionary key (or the empty text) and a text after its translation,
// milliseconds, size step.
struct status_message_t {
    std::string text;
    std::string suffix;
    int duration_ms = 0;
    float size_step = 1.0f;
    friend bool operator==(status_message_t const&, status_message_t const&) = default;
};

// The per-update saved-game step: saves when an important change is pending (the request returns at
// once), then shows what the saving and the last import did (SaveStatusMessages).
void handle_saved_game(SessionInfo const& info, SessionMutator& mutator);

// The messages for the saving threads' statuses (see SavedGameHolderLoadingInfo) against the last
// seen ones in `memory`, which are then updated; nothing unless a save state changed. With the
// change come the import's message, when the import source changed, and, while the game service
// signs in and no saving message is due, the sign-in notice, at most once in its 2000 ms.
// `now`: session seconds.
inline constexpr int kSignInNoticeMs = 2000;
std::vector<status_message_t> SaveStatusMessages(post_player_memory_t& memory, std::uint8_t local,
                                                 std::uint8_t cloud, std::uint32_t import,
                                                 bool sign_in_running, double now);

// The message for a change of the current game controller (null: none), given its name; the last
// seen identity in `last` is then updated.
std::optional<status_message_t> ControllerMessage(std::optional<std::uint64_t>& last,
                                                  std::optional<std::uint64_t> current, std::string const& name);

// The offset of the start placement around the scene's start: a unit direction drawn from the
// shared random float sequence times a length in [0.5, 1.5). Advances the draw index by 2.
math::Vec2<float> StartOffset(std::span<float const> random_floats, std::uint64_t& draw_index);

// Inside the rectangle [lo, hi]; the border is inside.
bool InsideBounds(math::Vec3<float> p, math::Vec2<float> lo, math::Vec2<float> hi);

// Before the rider is sent back from beyond the edge of the world at `center`: every point
// keeps its place but loses its velocity and faces away from the edges crossed, so the rider does
// not resume the run that carried it out and leave again seconds later.
void TurnRestartPointsInward(std::vector<restart_point_t>& points, math::Vec3<float> center, math::Vec2<float> lo,
                             math::Vec2<float> hi);

// Steps of the pass, usable alone.
void UpdateRestartPoints(SessionInfo const& info, SessionMutator& mutator);
void PlaceAtStart(SessionInfo const& info, SessionMutator& mutator);
void SendBackWhenOutOfBounds(SessionInfo const& info, SessionMutator& mutator,
                             std::optional<math::Vec3<float>> previous_center);

}  // namespace game
