#pragma once
// Everything the player achieved on one mountain, and its copy in the saved game's strings.
//
// The record is a plain value. The saved-game holder keeps one per mountain, built from the strings
// the first time it is asked for (MakeSceneAchievements) and written back after every change
// (SceneAchievementsToPrefStrings, restricted to the groups a filter names). Keys look like
//   scene_achievements.<first name>.<field>            single fields
//   scene_achievements.<first name>.<field>.<element>  map and set entries
// with field and element lower-cased, blanks as '_'.
//
//   game::SceneAchivementFilter f;
//   f.stars_ = 1;
//   game::SceneAchievementsToPrefStrings(header, record, [&](std::string k, std::string v) { ... }, f);
//   game::SceneAchievements const again = game::MakeSceneAchievements(info, header, get, list);
//
// Any thread: the functions read their arguments only (the shared default fog grid and empty lists
// are made once, safely).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {

struct ChallengeInfo;
struct ChallengeResultsSummary;  // scene_achievement_stats.h
struct SceneHeader;
struct SceneProgressStats;  // scene_achievement_stats.h
namespace ns_scene {
struct SceneInfo;
}

// The longest first name the keys are built with; a longer one is refused (nothing read or written).
inline constexpr std::size_t kMaxAchievementSceneName = 47;

struct SceneAchievements {
    float max_speed_mps_ = 0.0f;
    std::vector<math::Vec3<float>> max_speed_mps_positions_;
    float max_drop_meters_ = 0.0f;
    std::vector<math::Vec3<float>> max_drop_meters_positions_;
    float max_airtime_sec_ = 0.0f;
    std::vector<math::Vec3<float>> max_airtime_sec_positions_;
    float max_airdist_meters_ = 0.0f;
    std::vector<math::Vec3<float>> max_airdist_meters_positions_;
    float max_airheight_meters_ = 0.0f;
    std::vector<math::Vec3<float>> max_airheight_meters_positions_;
    float max_flow_score_ = 0.0f;
    std::vector<math::Vec3<float>> max_flow_score_positions_;
    float max_flow_distance_meters_ = 0.0f;
    std::vector<math::Vec3<float>> max_flow_distance_meters_positions_;
    float total_ski_distance_meters_ = 0.0f;
    float total_height_meters_ = 0.0f;

    // Tricks by id: feature spots (x, y, z, score), times performed, best score, one record of two
    // positions (take-off x, y, z, landing x, y, z) per performance, and the ids ever performed.
    std::map<std::string, std::vector<math::Vec4<float>>> trickid_to_feature_spots_;
    std::map<std::string, std::uint32_t> trickid_to_numtimes_performed_;
    std::map<std::string, float> trickid_to_max_score_;
    std::map<std::string, std::vector<std::array<float, 6>>> trickid_to_perform_positions_;
    std::set<std::string> trickids_performed_;

    std::set<std::string> stargroups_catched_;
    std::set<std::string> shown_infotext_ids_;
    std::map<std::string, std::uint32_t> liftname_to_num_rides_;
    std::set<std::string> stars_catched_;  // ski passes caught, by name

    // Challenges by name. Results are kept best first, with the sport (1..4, 0 unknown) of each at the
    // same index; the seconds-to-distance map holds the samples of the recorded run.
    std::set<std::string> cname_to_discovered_;
    std::map<std::string, float> cname_to_last_result_;
    std::map<std::string, std::vector<float>> cname_to_results_;
    std::map<std::string, std::vector<std::uint32_t>> cname_to_result_sports_;
    std::map<std::string, std::vector<float>> cname_to_gatetimes_;
    std::map<std::string, std::map<float, float>> cname_to_seconds_to_distance_;
    std::map<std::string, std::uint32_t> cname_to_num_aborts_;
    std::map<std::string, std::uint32_t> cname_to_num_starts_;

    // One byte per cell, 0 where the player has not been; 64 x 64 when built from strings.
    math::marray<unsigned char> fog_of_war_;
    std::string last_challenge_or_lift_;  // the challenge last started or the lift last ridden
    std::uint32_t num_times_loaded_ = 0;

    // The shared all-zero 64 x 64 fog grid.
    static math::marray<unsigned char> const& InitScratchBuffer();
    // The shared empty result list.
    static std::vector<float> const& InitEmptyResults();

    // Queries (nothing is changed).
    ChallengeResultsSummary GetChallengeResults(ChallengeInfo const& c, bool all_levels) const;
    // The sport of kept result `index`: 1..4, or 0 (no entry, index past the list, other codes).
    std::uint32_t GetResultSport(std::string const& name, std::size_t index) const;
    // The lowest medal level over the non-trial challenges; a challenge holding all its levels does
    // not lower it. 0 without such a challenge.
    std::uint64_t BestOfChallenges(std::vector<ChallengeInfo> const& challenges) const;
    SceneProgressStats ChallengeMedalStats(ns_scene::SceneInfo const& info) const;
    // The recorded run's distance at `seconds`, interpolated; none before the first and from the
    // last sample on.
    std::optional<float> SecondsToDistanceAt(std::string const& name, float seconds) const;
    using spots_t = boost::container::small_vector<math::Vec4<float>, 14>;
    spots_t TopFiveTricks() const;
    // TopFiveTricks within 50 m of the point, nearest first.
    spots_t TopTricksNear(math::Vec3<float> point) const;
    float TopFiveTrickScoreSum() const;
    static std::uint32_t GetUIntOrDefault(std::map<std::string, std::uint32_t> const& map, std::string const& name,
                                          std::uint32_t default_value);
    static bool ContainsName(std::set<std::string> const& set, std::string const& name);
    std::uint64_t TotalLiftRides() const;
    std::vector<std::string> RiddenLiftNames() const;
};

// Which field groups the writer emits; a group is selected when its byte is 1 (`all_`: its lowest
// bit).
struct SceneAchivementFilter {
    std::uint8_t all_ = 0;
    std::uint8_t challenges_ = 0;       // the challenge fields and the last challenge or lift
    std::uint8_t fog_ = 0;
    std::uint8_t trick_spots_ = 0;      // the trick fields with the feature spots
    std::uint8_t trick_counts_ = 0;     // the trick fields without them
    std::uint8_t lifts_ = 0;            // rides and the last challenge or lift
    std::uint8_t loads_ = 0;            // times loaded and the two totals
    std::uint8_t stars_ = 0;            // ski passes and star groups
    std::uint8_t max_records_ = 0;      // the seven records with their positions
    std::uint8_t shown_infotexts_ = 0;
};

using achievement_emit_fn = std::function<void(std::string key, std::string value)>;
// The text of a key, empty when absent.
using achievement_get_fn = std::function<std::string(std::string const& key)>;
// Every key that begins with the prefix, in ascending order.
using achievement_list_fn = std::function<std::vector<std::string>(std::string const& prefix)>;

// "scene_achievements.<scene>.<field>" and with ".<element>"; field and element normalised
// (blanks to '_', A-Z to a-z, then blanks and control whitespace trimmed from both ends).
std::string MakeSceneAchievementKey(std::string_view scene, std::string_view field);
std::string MakeSceneAchievementKey(std::string_view scene, std::string_view field, std::string_view element);

// Six decimals, rounded, then trailing zeros and a trailing point removed (12.5, 3, -0); with
// `one_decimal` cut after the first decimal first (2.96 gives 2.9).
std::string FloatToShortText(float value, bool one_decimal = false);
// Each number in the short form followed by one blank.
std::string FloatsToText(std::vector<float> const& values);
// Each number followed by one blank.
std::string UIntsToText(std::vector<std::uint32_t> const& values);
std::string UIntsToText(std::vector<int> const& values);
// x, y, z of each point in the one-decimal short form, one blank between, none at the end.
std::string Vec3sToText(std::vector<math::Vec3<float>> const& points);

std::optional<float> ReadAchievementFloat(achievement_get_fn const& get, std::string const& key);
std::optional<std::uint32_t> ReadAchievementUInt(achievement_get_fn const& get, std::string const& key);
std::vector<float> ReadAchievementFloats(achievement_get_fn const& get, std::string const& key);
using float_group_t = boost::container::small_vector<float, 14>;
std::vector<float_group_t> ReadAchievementFloatGroups(achievement_get_fn const& get, std::string const& key,
                                                      std::size_t k);
std::vector<math::Vec3<float>> ReadAchievementVec3s(achievement_get_fn const& get, std::string const& key);
// The text's numbers in consecutive groups of k; empty (with a warning) when the count does not fit.
std::vector<float_group_t> string_to_vecf_vec(std::string const& text, std::size_t k);

// Emits (key, value) for every selected field of the record, in a fixed order, maps and sets in key
// order. Nothing for a first name longer than kMaxAchievementSceneName.
void SceneAchievementsToPrefStrings(SceneHeader const& header, SceneAchievements const& record,
                                    achievement_emit_fn const& emit, SceneAchivementFilter const& filter);

// The record of the mountain rebuilt from the strings, reading only what the scene info names (and
// the tricks found by listing keys). Bad values are dropped or defaulted. A first name longer than
// kMaxAchievementSceneName gives the default record with a warning.
SceneAchievements MakeSceneAchievements(ns_scene::SceneInfo const& info, SceneHeader const& header,
                                        achievement_get_fn const& get, achievement_list_fn const& list);
// The same, read from the saved game's strings (a preference_map_t).
SceneAchievements MakeSceneAchievements(ns_scene::SceneInfo const& info, SceneHeader const& header,
                                        std::map<std::string, std::string, std::less<>> const& strings);

// A recorded run's distance at `seconds` of play, interpolated between the samples around it; none
// before the first sample and from the last on.
std::optional<float> SecondsToDistanceAt(std::map<float, float> const& samples, float seconds);

// The kept results and their sports as one list of pairs: sports cut or padded with 0 to the
// results' length, codes outside 1..4 made 0, sorted best first (ascending when `lower_is_better`,
// else descending), a pair equal to the one before it dropped.
void merge_and_sort_cresults_and_sports(std::vector<float>& cresults, std::vector<std::uint32_t>& cresult_sports,
                                        bool lower_is_better);

}  // namespace game
