#pragma once
// A mountain's challenge results and their copy in the saved game's strings. The achievements
// record (game_data.h) is what the session reads; every change of its challenge fields is written
// through to the saved game under keys of the form
//   scene_achievements.<scene>.<field>.<challenge>
// (field and challenge lower-cased, blanks as '_'), from which the record is rebuilt when the
// mountain is loaded in a later run.
//
//   if (game::InsertChallengeResult(achievements, challenge, 41.5f, sport))
//       ...                                  // a new best
//   game::StoreChallengeAchievements(saved_game, "alpine_bowl", achievements);
//
// Worker thread (the challenge handler), or the main thread while the worker is idle (loading).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class SavedGameHolder;
struct ChallengeInfo;
struct SceneAchievements;
struct SceneHeader;
struct scene_achievement_entry_t;
namespace ns_scene {
struct SceneInfo;
}

// The kept results of a challenge (at most ten after an insertion) with the sport of each: paired,
// sorts outside 1..4 read as 0, best first (ascending when lower is better, else descending), a
// pair equal to the one before it dropped. The sports list is first cut or padded with 0 to the
// results' length.
void MergeAndSortChallengeResults(std::vector<float>& results, std::vector<std::uint32_t>& sports,
                                  bool lower_is_better);

// Records a finished run: the last result, and the result with its sport among the kept ones (the
// middle one goes when more than ten remain, never the best, the worst or this one). The best result
// becomes the first kept one. True when this result is not 0 and is now the best. A negative result
// is a programming error.
bool InsertChallengeResult(SceneAchievements& achievements, ChallengeInfo const& challenge, float result,
                           std::uint32_t sport);

// The record run's distance from the start (world units) at `seconds` of play, interpolated between
// the samples around it; none before the first sample and from the last on (the record run has
// ended there, so a longer run has nothing to be compared with).
std::optional<float> SecondsToDistanceAt(std::map<float, float> const& samples, float seconds);

// "scene_achievements.<scene>.<field>" and with ".<element>"; field and element normalised.
std::string MakeSceneAchievementKey(std::string_view scene, std::string_view field, std::string_view element = {});

// A float as the saved strings hold it in lists: six decimals, rounded, then trailing zeros and a
// trailing point removed (12.5, 3, -0); with `one_decimal` cut after the first decimal instead.
std::string FloatToShortText(float value, bool one_decimal = false);

using pref_emit_fn = std::function<void(std::string key, std::string value)>;
using pref_get_fn = std::function<std::string(std::string const& key)>;

// Emits the challenge fields of the record (results, their sports, last results, starts, aborts,
// gate times, distance curves), each challenge's keys in name order.
void ChallengeAchievementsToPrefStrings(std::string_view scene, SceneAchievements const& achievements,
                                        pref_emit_fn const& emit);

// Rebuilds the challenge fields of the scene's challenges from the saved strings: unreadable values
// read as none or empty, negative gate times, last results and distance samples are dropped with a
// warning, the results are sorted best first as InsertChallengeResult keeps them.
void ReadChallengeAchievements(SceneAchievements& achievements, ns_scene::SceneInfo const& info,
                               std::string_view scene, pref_get_fn const& get);

// The first time a mountain's achievements are asked for in this run: its entry in `list` (sorted by
// scene id) is created with the challenge fields read back from the saved game. An existing entry
// is the newer truth and stays as it is.
void LoadSceneChallengeAchievements(std::vector<scene_achievement_entry_t>& list, SceneHeader const& scene,
                                    ns_scene::SceneInfo const& info, SavedGameHolder const& saved);

// Writes the record's challenge fields into the saved game: each changed string counts one minor
// change and one unit of progress.
void StoreChallengeAchievements(SavedGameHolder& saved, std::string_view scene, SceneAchievements const& achievements);

}  // namespace game
