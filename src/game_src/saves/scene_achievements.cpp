/*
 * Turns one mountain's achievements into key and text pairs for the preferences, and answers
 * questions about the results, tricks and lifts kept in them. SceneAchievementsToPrefStrings picks
 * groups of fields by the filter and sends each through Writer, which builds the key, trims the
 * text and hands both to the caller's function. The queries only read the maps, and a name without
 * an entry gives an empty or default answer instead of adding one.
 */
#include "game_src/saves/scene_achievements.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "math_src/remap.h"

namespace game {
namespace {

// The list texts below put a space after every number; cutting it here lets them do so without
// treating the last one specially.
std::string TrimmedEnd(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The buffer fits every float: the largest has 39 digits before the point, which makes 47
// characters with sign, point and decimals.
std::string SixDecimalText(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    return buffer;
}

// Only the exact value 1 selects a group; any other non-zero value counts as off.
bool Selected(std::uint8_t flag) { return flag == 1; }

// The emission of one mountain's fields.
class Writer {
public:
    // Keeps a view of the name and a reference to the function, so both must outlive the writer.
    Writer(std::string_view scene, achievement_emit_fn const& emit) : scene_(scene), emit_(emit) {}

    // Emits even when the value is empty, so the text stored under the key can be replaced by an
    // empty one.
    void Single(std::string_view field, std::string value) {
        emit_(MakeSceneAchievementKey(scene_, field), TrimmedEnd(std::move(value)));
    }
    void Entry(std::string_view field, std::string_view element, std::string value) {
        emit_(MakeSceneAchievementKey(scene_, field, element), TrimmedEnd(std::move(value)));
    }
    // One key for each element, in the map's order. An empty map emits nothing at all, unlike an
    // empty Single field.
    template <typename Map, typename ToText>
    void PerEntry(std::string_view field, Map const& map, ToText to_text) {
        for (auto const& [name, value] : map)
            Entry(field, name, to_text(value));
    }
    // The name is part of the key and the value is a constant mark, so membership is told by the
    // key being there.
    void Members(std::string_view field, std::set<std::string> const& set) {
        for (std::string const& name : set)
            Entry(field, name, "1");
    }

private:
    std::string_view scene_;
    achievement_emit_fn const& emit_;
};

std::string UIntText(std::uint32_t v) { return std::to_string(v); }

// One digit per cell in storage order and without separators, so the text is as long as the grid.
// The 256 values shrink to five bands: 49 gives '0', 50 gives '1', 120 gives '2' and 200 or more
// gives '4'.
std::string FogText(math::marray<unsigned char> const& fog) {
    std::string text;
    text.reserve(fog.data().size());
    for (unsigned char v : fog.data())
        text.push_back(v < 50 ? '0' : v < 100 ? '1' : v < 150 ? '2' : v < 200 ? '3' : '4');
    return text;
}

// Groups run together without a mark between them, so a reader must know the group size to split
// the numbers again.
template <typename Group>
std::string GroupsText(std::vector<Group> const& groups, bool one_decimal) {
    std::string text;
    for (Group const& g : groups)
        for (float v : g) {
            text += FloatToShortText(v, one_decimal);
            text += ' ';
        }
    return text;
}

// Four numbers for each spot in the order x, y, z, w; the fourth is the score that the top five
// queries sort by.
std::string SpotsText(std::vector<math::Vec4<float>> const& spots) {
    std::string text;
    for (math::Vec4<float> const& s : spots)
        for (float v : {s.x, s.y, s.z, s.w}) {
            text += FloatToShortText(v);
            text += ' ';
        }
    return text;
}

}  // namespace

math::marray<unsigned char> const& SceneAchievements::InitScratchBuffer() {
    // A 64 by 64 grid of zeros, built once and shared by every caller, hence const.
    static math::marray<unsigned char> const grid({64, 64}, std::vector<unsigned char>(64 * 64, 0));
    return grid;
}

std::vector<float> const& SceneAchievements::InitEmptyResults() {
    // Lives as long as the program, so a reference to it can stand in for a missing list of
    // results.
    static std::vector<float> const empty;
    return empty;
}

void SceneAchievementsToPrefStrings(SceneHeader const& header, SceneAchievements const& a,
                                    achievement_emit_fn const& emit, SceneAchivementFilter const& filter) {
    // For a name over the limit nothing is emitted, not even a part of the fields.
    if (header.firstname_.size() > kMaxAchievementSceneName)
        return;
    Writer w(header.firstname_, emit);
    // Only the lowest bit counts here, while the single groups compare their whole flag with 1.
    bool const all = (filter.all_ & 1u) != 0;
    bool const challenges = all || Selected(filter.challenges_);
    bool const lifts = all || Selected(filter.lifts_);
    bool const trick_spots = all || Selected(filter.trick_spots_);
    // Asking for the spots brings the trick counts along, but asking for the counts leaves the
    // spots out.
    bool const tricks = trick_spots || Selected(filter.trick_counts_);

    if (challenges) {
        w.PerEntry("cname_to_results_", a.cname_to_results_, FloatsToText);
        w.PerEntry("cname_to_result_sports_", a.cname_to_result_sports_,
                   [](std::vector<std::uint32_t> const& v) { return UIntsToText(v); });
        w.PerEntry("cname_to_last_result_", a.cname_to_last_result_, SixDecimalText);
        w.PerEntry("cname_to_num_starts_", a.cname_to_num_starts_, UIntText);
        w.PerEntry("cname_to_num_aborts_", a.cname_to_num_aborts_, UIntText);
        w.PerEntry("cname_to_gatetimes_", a.cname_to_gatetimes_, FloatsToText);
        // Each sample becomes two numbers, seconds and then distance, in rising order of seconds
        // because the map is sorted.
        w.PerEntry("cname_to_seconds_to_distance_", a.cname_to_seconds_to_distance_,
                   [](std::map<float, float> const& samples) {
                       std::string text;
                       for (auto const& [seconds, distance] : samples)
                           text += FloatToShortText(seconds) + ' ' + FloatToShortText(distance) + ' ';
                       return text;
                   });
        w.Members("cname_to_discovered_", a.cname_to_discovered_);
    }
    if (lifts)
        w.PerEntry("liftname_to_num_rides_", a.liftname_to_num_rides_, UIntText);
    // This field belongs to both groups, so either one is enough to write it, and it is written
    // once when both are selected.
    if (challenges || lifts)
        w.Single("last_challenge_or_lift_", a.last_challenge_or_lift_);
    if (all || Selected(filter.stars_)) {
        w.Members("stars_catched_", a.stars_catched_);
        w.Members("stargroups_catched_", a.stargroups_catched_);
    }
    if (tricks) {
        // All ids share one value with spaces between them, so an id that itself held a space
        // could not be told apart from two.
        std::string ids;
        for (std::string const& id : a.trickids_performed_)
            ids += id + ' ';
        w.Single("trickids_performed_", std::move(ids));
        if (trick_spots)
            w.PerEntry("trickid_to_feature_spots_", a.trickid_to_feature_spots_, SpotsText);
        w.PerEntry("trickid_to_numtimes_performed_", a.trickid_to_numtimes_performed_, UIntText);
        w.PerEntry("trickid_to_max_score_", a.trickid_to_max_score_, SixDecimalText);
        w.PerEntry("trickid_to_perform_positions_", a.trickid_to_perform_positions_,
                   [](std::vector<std::array<float, 6>> const& v) { return GroupsText(v, true); });
    }
    if (all || Selected(filter.fog_))
        w.Single("fog_of_war_", FogText(a.fog_of_war_));
    if (all || Selected(filter.max_records_)) {
        // Writes a record and the positions it was made at together, so that the two stored values
        // do not drift apart.
        auto const record = [&w](std::string_view field, float value, std::string_view positions_field,
                                 std::vector<math::Vec3<float>> const& positions) {
            w.Single(field, SixDecimalText(value));
            w.Single(positions_field, Vec3sToText(positions));
        };
        record("max_speed_mps_", a.max_speed_mps_, "max_speed_mps_positions_", a.max_speed_mps_positions_);
        record("max_drop_meters_", a.max_drop_meters_, "max_drop_meters_positions_", a.max_drop_meters_positions_);
        record("max_airtime_sec_", a.max_airtime_sec_, "max_airtime_sec_positions_", a.max_airtime_sec_positions_);
        record("max_airdist_meters_", a.max_airdist_meters_, "max_airdist_meters_positions_",
               a.max_airdist_meters_positions_);
        record("max_airheight_meters_", a.max_airheight_meters_, "max_airheight_meters_positions_",
               a.max_airheight_meters_positions_);
        record("max_flow_score_", a.max_flow_score_, "max_flow_score_positions_", a.max_flow_score_positions_);
        record("max_flow_distance_meters_", a.max_flow_distance_meters_, "max_flow_distance_meters_positions_",
               a.max_flow_distance_meters_positions_);
    }
    if (all || Selected(filter.shown_infotexts_))
        w.Members("shown_infotext_ids_", a.shown_infotext_ids_);
    if (all || Selected(filter.loads_)) {
        w.Single("num_times_loaded_", UIntText(a.num_times_loaded_));
        w.Single("total_ski_distance_meters_", SixDecimalText(a.total_ski_distance_meters_));
        w.Single("total_height_meters_", SixDecimalText(a.total_height_meters_));
    }
}

// Queries.

ChallengeResultsSummary SceneAchievements::GetChallengeResults(ChallengeInfo const& c, bool all_levels) const {
    ChallengeResultsSummary s{.goal_ = ChallengeGoalView::Make(c, all_levels), .best_ = std::nullopt};
    auto const found = cname_to_results_.find(c.name_);
    // Both branches are lvalues of the same const type, so this binds a reference and copies no
    // list.
    std::vector<float> const& results = found == cname_to_results_.end() ? InitEmptyResults() : found->second;
    if (results.empty())
        return s;
    bool const lower = s.goal_.lower_is_better == 1;
    std::size_t best = 0;
    // Strict comparisons keep the first of equal results. With lower better, 30.5, 28.0, 28.0
    // gives index 1; the index matters because the sport is read from the same place in a parallel
    // list.
    for (std::size_t i = 1; i < results.size(); ++i)
        if (lower ? results[i] < results[best] : results[i] > results[best])
            best = i;
    s.best_ = ChallengeResultsSummary::best_t{.result_ = results[best], .sport_ = GetResultSport(c.name_, best)};
    return s;
}

// The sports list may be missing or shorter than the results; 0 then means that the sport is not
// known.
std::uint32_t SceneAchievements::GetResultSport(std::string const& name, std::size_t index) const {
    auto const found = cname_to_result_sports_.find(name);
    if (found == cname_to_result_sports_.end() || index >= found->second.size())
        return 0;
    // Only the low byte is looked at, and only 1 to 4 are accepted: 0x103 gives 3, while 7 gives
    // 0.
    std::uint32_t const sport = found->second[index] & 0xFFu;
    return sport >= 1 && sport <= 4 ? sport : 0;
}

// Works out one medal level over the challenges that are not trials. The first of them sets the
// answer whatever its level; a later one replaces it only when its level is lower and it has not
// reached all its thresholds. With levels 3 of 3, 2 of 3 and 1 of 1 the answer goes 3, 2 and stays
// 2, as the last is complete. Without such challenges it is 0.
std::uint64_t SceneAchievements::BestOfChallenges(std::vector<ChallengeInfo> const& challenges) const {
    std::optional<std::uint64_t> answer;
    for (ChallengeInfo const& c : challenges) {
        if (c.is_trial_ == 1)
            continue;
        ChallengeResultsSummary const s = GetChallengeResults(c, true);
        std::uint64_t const v =
            s.best_ ? static_cast<std::uint64_t>(GetChallengeMedalLevel(s.goal_, s.best_->result_)) : 0;
        if (!answer)
            answer = v;
        else if (v < *answer && v != s.goal_.thresholds.size())
            answer = v;
    }
    return answer.value_or(0);
}

SceneProgressStats SceneAchievements::ChallengeMedalStats(ns_scene::SceneInfo const& info) const {
    // The qualifier is needed: inside the class the plain name finds this member, which takes
    // different arguments.
    return game::ChallengeMedalStats(*this, info);
}

std::optional<float> SceneAchievements::SecondsToDistanceAt(std::string const& name, float seconds) const {
    static std::map<float, float> const empty;
    auto const found = cname_to_seconds_to_distance_.find(name);
    return game::SecondsToDistanceAt(found == cname_to_seconds_to_distance_.end() ? empty : found->second, seconds);
}

// Interpolates between the two samples around the given time. With 0 s at 0 m and 10 s at 200 m, 4
// s gives 80 m.
std::optional<float> SecondsToDistanceAt(std::map<float, float> const& samples, float seconds) {
    auto const after = samples.upper_bound(seconds);
    // There must be a sample at or before the time and another strictly after it. An empty map, a
    // time before the first sample and a time at or past the last one give no answer.
    if (after == samples.begin() || after == samples.end())
        return std::nullopt;
    auto const before = std::prev(after);
    // The keys of a map differ, so the time span divided by here is not zero.
    return math::remap_clamped(seconds, before->first, after->first, before->second, after->second);
}

// Pools the spots of all tricks, so one trick can fill several of the five places. The order of
// spots with equal scores is not fixed.
SceneAchievements::spots_t SceneAchievements::TopFiveTricks() const {
    spots_t spots;
    for (auto const& [id, list] : trickid_to_feature_spots_)
        spots.insert(spots.end(), list.begin(), list.end());
    std::sort(spots.begin(), spots.end(), [](auto const& a, auto const& b) { return a.w > b.w; });
    if (spots.size() > 5)
        spots.resize(5);
    return spots;
}

// Narrows the top five down to those near the point, nearest first. It does not search all spots:
// a sixth best one is left out even when it lies right at the point.
SceneAchievements::spots_t SceneAchievements::TopTricksNear(math::Vec3<float> point) const {
    auto const dist_sq = [point](math::Vec4<float> const& s) {
        float const dx = s.x - point.x, dy = s.y - point.y, dz = s.z - point.z;
        return dx * dx + dy * dy + dz * dz;
    };
    spots_t spots = TopFiveTricks();
    // Squared distances save the root; 2500 is 50 squared. An offset of 30, 40 and 0 gives exactly
    // 2500 and is kept.
    spots.erase(std::remove_if(spots.begin(), spots.end(), [&](auto const& s) { return dist_sq(s) > 2500.0f; }),
                spots.end());
    std::sort(spots.begin(), spots.end(), [&](auto const& a, auto const& b) { return dist_sq(a) < dist_sq(b); });
    return spots;
}

float SceneAchievements::TopFiveTrickScoreSum() const {
    float sum = 0.0f;
    for (math::Vec4<float> const& s : TopFiveTricks())
        sum += s.w;
    return sum;
}

// The default stands in only for a missing name; a stored 0 comes back as 0.
std::uint32_t SceneAchievements::GetUIntOrDefault(std::map<std::string, std::uint32_t> const& map,
                                                  std::string const& name, std::uint32_t default_value) {
    auto const found = map.find(name);
    return found == map.end() ? default_value : found->second;
}

bool SceneAchievements::ContainsName(std::set<std::string> const& set, std::string const& name) {
    return set.contains(name);
}

std::uint64_t SceneAchievements::TotalLiftRides() const {
    // Summed in 64 bits, since several 32-bit counts together can pass the 32-bit range.
    std::uint64_t total = 0;
    for (auto const& [name, rides] : liftname_to_num_rides_)
        total += rides;
    return total;
}

// Names come in the map's sorted order. An entry can exist with a count of 0, so being in the map
// is not enough to count as ridden.
std::vector<std::string> SceneAchievements::RiddenLiftNames() const {
    std::vector<std::string> names;
    for (auto const& [name, rides] : liftname_to_num_rides_)
        if (rides != 0)
            names.push_back(name);
    return names;
}

}  // namespace game
