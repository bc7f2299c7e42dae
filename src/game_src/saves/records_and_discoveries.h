#pragma once
// The bookkeeping of the event processing after the player: the mountain's records (air time,
// speed, drop, jump length, height), trials discovered by skiing near them, the star-group
// collection game, the crash log, trick sequences opened and closed around take-offs, rails and
// presses, the player's track samples and the distance statistics. Each step reads the event history
// and this update's events and acts through the mutator; `ProcessEvents_PostPlayer`
// (post_player_events.h) calls them in the order of its pass.
//
// Worker thread, inside the game update.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game_src/session/game_data.h"
#include "math_src/vec.h"

namespace game {

class EventHistory;
struct SessionInfo;
struct SessionMutator;
struct SceneAchievements;
struct SceneAchivementFilter;
namespace ns_events {
struct challenge_result_t;
}

// The player's centre and velocity as this update sees them.
math::Vec3<float> PlayerCenter(SessionInfo const& info);
math::Vec3<float> PlayerVelocity(SessionInfo const& info);
// A local-network room is in use.
bool InMultiplayerRoom(SessionInfo const& info);
// The current scene's achievements for writing, its entry created (in scene order) when missing;
// null while no scene is current.
SceneAchievements* MutableCurrentSceneAchievements(SessionMutator& mutator);
// Writes the selected groups of the current scene's achievements into the saved game; an important
// change is also counted as one (and saved to the cloud copy).
void StoreAchievements(SessionMutator& mutator, SceneAchivementFilter const& filter, bool important = true);
// A one-shot sound at the session time.
void PlayGameSound(SessionInfo const& info, SessionMutator& mutator, std::string_view name);

// Free for discoveries: no open menu, challenge, crash window, lift ride or multiplayer room.
bool IsFreeForDiscoveries(SessionInfo const& info);

// Trials: a trial of the scene not yet discovered is discovered when the player comes within 30 m
// of its centre horizontally and no more than 10 m below it.
bool IsNearTrial(math::Vec3<float> player, math::Vec3<float> trial_centre);
void DiscoverTrials(SessionInfo const& info, SessionMutator& mutator);

// One jump, from its take-off to its landing.
struct jump_measure_t {
    float take_off_time = 0.0f;
    float landing_time = 0.0f;
    float air_time = 0.0f;        // seconds of play between take-off and landing
    std::optional<float> height;  // metres above the take-off; none when never above it
    std::optional<float> drop;    // metres from take-off down to the landing, for a plain drop
    float length = 0.0f;          // metres from take-off to landing
};
// The jump that the newest landing ended, or none when it does not count (no take-off before it, a
// lift ride, restart, popup, scene change, warp or challenge event after the take-off, or no player
// samples in the air).
std::optional<jump_measure_t> MeasureJump(EventHistory const& history);

// Replaces `record` when `value` beats it by more than `margin`, keeping the positions of `track`.
bool ImproveRecord(float& record, std::vector<math::Vec3<float>>& positions, float value, float margin,
                   std::vector<track_sample_t> const& track);

void UpdateJumpRecords(SessionInfo const& info, SessionMutator& mutator);

// The sound of star `index` of a group: "stargroup_" and the note of the tune at index mod 14.
std::string StarSoundName(std::uint64_t index);
void UpdateStarGroups(SessionInfo const& info, SessionMutator& mutator);

void LogCrash(SessionInfo const& info, SessionMutator& mutator);

// The open trick sequence: opened by a take-off, rail or press, dropped after 20 s or when the
// player is interrupted, closed once the components have settled.
void UpdateTrickSequences(SessionInfo const& info, SessionMutator& mutator);

// The player's track: a sample (PlayerSample: centre and velocity) every 0.5 s, every update while
// airborne. Records keep the samples of the run that set them.
class PlayerTrackSampler {
public:
    static constexpr float kInterval = 0.5f;  // seconds between samples on the ground

    static bool IsDue(EventHistory const& history, float now);
    // Pushes a sample when one is due.
    static void Update(SessionInfo const& info, SessionMutator& mutator);
    // The samples with t0 <= time <= t1, oldest first.
    static std::vector<track_sample_t> Track(EventHistory const& history, float t0, float t1);
};

// Distance travelled (at most 1 m counted per update) and height lost since the previous update,
// and the achievements stored every 60 s.
void UpdateStatistics(SessionInfo const& info, SessionMutator& mutator, std::optional<math::Vec3<float>> previous);

}  // namespace game
