// A mountain's achievements rebuilt from the saved game's strings.

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/tricks/trick_id.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game {
namespace {

// Compared with a squared distance, so no square root is needed: 50 * 50 = 2500.
constexpr float kSpotSpacingSq = 2500.0f;  // feature spots closer than 50 m compete
// The limit holds for the whole mountain, over its tricks together, not for each trick.
constexpr std::size_t kKeptSpots = 5;

// Parses the id and judges its records, so that ReadTricks can put words from the saved text to
// the same test as ids cut from keys.
bool IsRotationOrRailId(std::string const& id) {
    trick_records_t const trick = ParseTrickId(id);
    return TrickHasRotationOrRail(trick_score::Span(trick));
}

// Fills the record's entries for one challenge. The maps use the name as the scene info writes it,
// while the key helper normalises it for the lookup. Starts, aborts, results, sports, gate times
// and samples get an entry even when nothing was saved; the last result and the discovered mark
// appear only when a value could be read.
void ReadChallenge(SceneAchievements& sa, ChallengeInfo const& c, std::string_view scene,
                   achievement_get_fn const& get) {
    std::string const& cid_str = c.name_;
    auto const key = [&](std::string_view field) { return MakeSceneAchievementKey(scene, field, cid_str); };
    // Stored as read at first; a negative value is taken out again further down, with a warning.
    if (auto const last = ReadAchievementFloat(get, key("cname_to_last_result_")))
        sa.cname_to_last_result_[cid_str] = *last;
    sa.cname_to_num_starts_[cid_str] = ReadAchievementUInt(get, key("cname_to_num_starts_")).value_or(0);
    // Here it is enough that a number can be read, whatever it is; ski passes and star groups need
    // exactly 1.
    if (ReadAchievementUInt(get, key("cname_to_discovered_")))
        sa.cname_to_discovered_.insert(cid_str);

    std::vector<float> results = ReadAchievementFloats(get, key("cname_to_results_"));
    std::vector<std::uint32_t> sports = util::split_uints(get(key("cname_to_result_sports_")));
    // Must run before negative results are dropped: it gives both lists the same length, so that
    // sports[i] below is valid and belongs to results[i].
    merge_and_sort_cresults_and_sports(results, sports, IsLowerBetter(c));
    std::vector<float>& kept = sa.cname_to_results_[cid_str];
    std::vector<std::uint32_t>& kept_sports = sa.cname_to_result_sports_[cid_str];
    // Result and sport are skipped or kept together, which keeps the two lists aligned. Best-first
    // order survives because the loop only leaves entries out.
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i] < 0.0f)
            continue;
        kept.push_back(results[i]);
        kept_sports.push_back(sports[i]);
    }
    KESTEL_ASSERT_MSG(sa.cname_to_results_[cid_str].size() == sa.cname_to_result_sports_[cid_str].size(),
                      "sa.cname_to_results_[cid_str].size() == sa.cname_to_result_sports_[cid_str].size()");

    std::vector<float> gates = ReadAchievementFloats(get, key("cname_to_gatetimes_"));
    // Remembered before the negative times are removed, so that the end of the function can tell
    // whether some were dropped and log it.
    std::size_t const gates_read = gates.size();
    std::erase_if(gates, [](float t) { return t < 0.0f; });
    sa.cname_to_gatetimes_[cid_str] = gates;
    sa.cname_to_num_aborts_[cid_str] = ReadAchievementUInt(get, key("cname_to_num_aborts_")).value_or(0);

    // The text is a flat list of second, distance, second, distance. An odd count leaves the
    // samples empty. For a repeated second emplace keeps the first distance: 0 0 1.5 12 1.5 13
    // gives 0 to 0 and 1.5 to 12. Not-a-number has to be ruled out before inserting, since as a
    // map key it would break the map's ordering.
    std::vector<float> const pairs = ReadAchievementFloats(get, key("cname_to_seconds_to_distance_"));
    std::map<float, float>& samples = sa.cname_to_seconds_to_distance_[cid_str];
    if (pairs.size() % 2 == 0 && std::none_of(pairs.begin(), pairs.end(), [](float v) { return std::isnan(v); }))
        for (std::size_t i = 0; i < pairs.size(); i += 2)
            samples.emplace(pairs[i], pairs[i + 1]);

    // Looked up with find, because operator[] would create an entry of 0 for a challenge that has
    // no last result.
    if (auto const last = sa.cname_to_last_result_.find(cid_str);
        last != sa.cname_to_last_result_.end() && last->second < 0.0f) {
        LOG_W << "cname_to_last_result_ error" << cid_str << last->second;
        sa.cname_to_last_result_.erase(last);
    }
    // Not-a-number cannot be ordered: such a sample is as damaged as a negative one.
    bool const unordered =
        pairs.size() % 2 == 0 && std::any_of(pairs.begin(), pairs.end(), [](float v) { return std::isnan(v); });
    // One bad sample discards the whole run, whereas a bad gate time costs only itself.
    if (unordered || std::any_of(samples.begin(), samples.end(),
                                 [](auto const& s) { return s.first < 0.0f || s.second < 0.0f; })) {
        LOG_W << "cname_to_seconds_to_distance_ error" << cid_str;
        samples.clear();
    }
    if (gates.size() != gates_read)
        LOG_W << "errors_in_cname_to_gatetimes" << cid_str;
}

// One feature spot together with its trick, so that spots of different tricks can be compared in
// one list. tie() orders by trick, then position, then score, and also serves as the equality test
// for duplicates.
struct spot_t {
    std::string trick;
    math::Vec4<float> s;
    auto tie() const { return std::tie(trick, s.x, s.y, s.z, s.w); }
};

// Works in three stages: gather the trick ids, choose the best feature spots among them, then read
// the count, best score and positions of each id. The first stage must be complete before the
// others, as both loop over trickids_performed_.
void ReadTricks(SceneAchievements& sa, std::string_view scene, achievement_get_fn const& get,
                achievement_list_fn const& list) {
    std::vector<std::string> ids;
    for (std::string_view field : {"trickid_to_feature_spots_", "trickid_to_numtimes_performed_",
                                   "trickid_to_max_score_", "trickid_to_perform_positions_"}) {
        // Listed by prefix, because the scene info does not name the tricks. The id is what
        // follows the last point of the key; it is parsed and built anew, so what enters the list
        // is MakeTrickId's spelling rather than the key's.
        for (std::string const& key : list(MakeSceneAchievementKey(scene, field))) {
            std::size_t const point = key.rfind('.');
            std::string const last = point == std::string::npos ? std::string() : key.substr(point + 1);
            trick_records_t const trick = ParseTrickId(last);
            if (TrickHasRotationOrRail(trick_score::Span(trick)))
                ids.push_back(MakeTrickId(trick_score::Span(trick)));
        }
    }
    // This field is one text with the ids separated by blanks. Its words are added unchecked and
    // tested in the next step.
    for (std::string const& word : util::split(get(MakeSceneAchievementKey(scene, "trickids_performed_")), " "))
        if (!word.empty())
            ids.push_back(word);
    // A blank would split an id in the saved word list and a point would split it in a key, so ids
    // holding either are refused.
    std::erase_if(ids, [](std::string const& id) {
        return id.empty() || id.find_first_of(" .") != std::string::npos || !IsRotationOrRailId(id);
    });
    util::sort_unique_strings(ids);
    sa.trickids_performed_.insert(ids.begin(), ids.end());

    // Spots are ordered by their numbers: one holding not-a-number (a damaged text) is left out.
    std::vector<spot_t> spots;
    for (std::string const& t : sa.trickids_performed_)
        for (float_group_t const& g :
             ReadAchievementFloatGroups(get, MakeSceneAchievementKey(scene, "trickid_to_feature_spots_", t), 4))
            if (std::none_of(g.begin(), g.end(), [](float v) { return std::isnan(v); }))
                spots.push_back({t, {g[0], g[1], g[2], g[3]}});
    // Sorting brings identical spots together, as std::unique drops only neighbours. Copies must
    // go before the comparison below: with equal scores neither beats the other, and both would
    // take one of the five places.
    std::sort(spots.begin(), spots.end(), [](spot_t const& a, spot_t const& b) { return a.tie() < b.tie(); });
    spots.erase(std::unique(spots.begin(), spots.end(),
                            [](spot_t const& a, spot_t const& b) { return a.tie() == b.tie(); }),
                spots.end());
    std::vector<spot_t> survivors;
    // A spot falls when a better one lies less than 50 m away, whatever the trick. The comparison
    // is with all spots, including those that fall themselves: with scores 10, 20 and 30 at 0, 40
    // and 80 m along a line, the second beats the first and the third beats the second, so only
    // the third stays. Equal scores, or a distance of exactly 50 m, leave both standing.
    for (spot_t const& a : spots) {
        bool const beaten = std::any_of(spots.begin(), spots.end(), [&a](spot_t const& b) {
            float const dx = a.s.x - b.s.x, dy = a.s.y - b.s.y, dz = a.s.z - b.s.z;
            return dx * dx + dy * dy + dz * dz < kSpotSpacingSq && b.s.w > a.s.w;
        });
        if (!beaten)
            survivors.push_back(a);
    }
    // Lowest score first, so the surplus is cut from the front: of seven survivors the first two
    // go. The size test is needed because end() - 5 would otherwise point before the beginning.
    std::stable_sort(survivors.begin(), survivors.end(),
                     [](spot_t const& a, spot_t const& b) { return a.s.w < b.s.w; });
    if (survivors.size() > kKeptSpots)
        survivors.erase(survivors.begin(), survivors.end() - static_cast<std::ptrdiff_t>(kKeptSpots));
    // Each trick's spots end up in ascending score order; a trick with no spot left gets no entry.
    for (spot_t const& s : survivors)
        sa.trickid_to_feature_spots_[s.trick].push_back(s.s);

    for (std::string const& t : sa.trickids_performed_) {
        if (auto const n = ReadAchievementUInt(get, MakeSceneAchievementKey(scene, "trickid_to_numtimes_performed_", t)))
            sa.trickid_to_numtimes_performed_[t] = *n;
        if (auto const score = ReadAchievementFloat(get, MakeSceneAchievementKey(scene, "trickid_to_max_score_", t)))
            sa.trickid_to_max_score_[t] = *score;
        // The reference creates the entry, so each performed trick has a position list, if only an
        // empty one. Count and best score have an entry only when they could be read.
        auto& positions = sa.trickid_to_perform_positions_[t];
        for (float_group_t const& g :
             ReadAchievementFloatGroups(get, MakeSceneAchievementKey(scene, "trickid_to_perform_positions_", t), 6))
            positions.push_back({g[0], g[1], g[2], g[3], g[4], g[5]});
    }
}

// Expects one character per cell, 4096 in all. A text of another length, including the empty one
// of an absent key, gives a copy of the all-zero grid.
math::marray<unsigned char> ReadFog(std::string const& text) {
    if (text.size() != 64 * 64)
        return SceneAchievements::InitScratchBuffer();
    std::vector<unsigned char> cells(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '0': cells[i] = 0; break;
        case '1': cells[i] = 75; break;
        case '2': cells[i] = 128; break;
        case '3': cells[i] = 192; break;
        // Any character other than '0' to '3' becomes the highest value, so a damaged cell counts
        // as visited.
        default: cells[i] = 255; break;
        }
    }
    return math::marray<unsigned char>({64, 64}, std::move(cells));
}

// The stored name of the last challenge or lift when, in identifier form, it names one of the
// scene's lifts or challenges (compared with their names as written and in identifier form).
bool NamesLiftOrChallenge(ns_scene::SceneInfo const& info, std::string const& stored) {
    // Only the stored text is converted once up front; each candidate is tried as written first
    // and converted only when that fails.
    std::string const n = util::name_to_identifier(stored);
    auto const matches = [&n](std::string const& name) { return n == name || n == util::name_to_identifier(name); };
    return std::any_of(info.lifts_.begin(), info.lifts_.end(), [&](auto const& l) { return matches(l.name_); }) ||
           std::any_of(info.challenges_.begin(), info.challenges_.end(),
                       [&](ChallengeInfo const& c) { return matches(c.name_); });
}

}  // namespace

void merge_and_sort_cresults_and_sports(std::vector<float>& cresults, std::vector<std::uint32_t>& cresult_sports,
                                        bool lower_is_better) {
    // Missing sports become 0 and surplus ones are cut, so both lists can be walked with one
    // index.
    cresult_sports.resize(cresults.size(), 0u);
    KESTEL_ASSERT_MSG(cresult_sports.size() == cresults.size(), "cresult_sports.size() == cresults.size()");
    std::vector<std::pair<float, std::uint32_t>> pairs;
    pairs.reserve(cresults.size());
    for (std::size_t i = 0; i < cresults.size(); ++i) {
        // Only the lowest byte counts: 258 is read as 2, while 7 becomes 0.
        std::uint32_t const sport = cresult_sports[i] & 0xFFu;
        pairs.emplace_back(cresults[i], sport >= 1 && sport <= 4 ? sport : 0u);
    }
    // A total order, so that the kept order does not depend on the order read: equal results by their
    // sport, not-a-number (from a damaged text) after every number.
    std::stable_sort(pairs.begin(), pairs.end(), [](auto const& a, auto const& b) {
        bool const a_nan = std::isnan(a.first);
        bool const b_nan = std::isnan(b.first);
        if (a_nan != b_nan)
            return b_nan;
        if (!a_nan && a.first != b.first)
            return a.first < b.first;
        return a.second < b.second;
    });
    // Reversing also turns round the order of equal results, so the higher sport code then comes
    // first.
    if (!lower_is_better)
        std::reverse(pairs.begin(), pairs.end());
    // Result and sport must both match. Results 30, 25, 30 with sports 2, 0, 2 give 25, 30 when
    // lower is better; with sports 2, 0, 1 both 30s stay.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    cresults.clear();
    cresult_sports.clear();
    for (auto const& [result, sport] : pairs) {
        cresults.push_back(result);
        cresult_sports.push_back(sport);
    }
}

// Each step fills its own fields from the strings. The names come from the scene info, so entries
// saved for a lift, pass or challenge it does not list are ignored; only ReadTricks needs `list`.
SceneAchievements MakeSceneAchievements(ns_scene::SceneInfo const& info, SceneHeader const& header,
                                        achievement_get_fn const& get, achievement_list_fn const& list) {
    SceneAchievements sa;
    std::string const& scene = header.firstname_;
    if (scene.size() > kMaxAchievementSceneName) {
        LOG_W << "Scene name too long for its achievements:" << scene.size() << "characters";
        // Set here as well, so that even the default record carries a 64 x 64 grid.
        sa.fog_of_war_ = SceneAchievements::InitScratchBuffer();
        return sa;
    }
    for (ChallengeInfo const& c : info.challenges_)
        ReadChallenge(sa, c, scene, get);
    // A lift without a readable count gets no entry, unlike a challenge's starts and aborts, which
    // default to 0.
    for (auto const& lift : info.lifts_)
        if (auto const rides = ReadAchievementUInt(get, MakeSceneAchievementKey(scene, "liftname_to_num_rides_", lift.name_)))
            sa.liftname_to_num_rides_[lift.name_] = *rides;
    ReadTricks(sa, scene, get, list);

    std::string const last = get(MakeSceneAchievementKey(scene, "last_challenge_or_lift_"));
    // The text is kept as it was stored, not in identifier form; a name the scene does not have
    // leaves the field empty.
    if (NamesLiftOrChallenge(info, last))
        sa.last_challenge_or_lift_ = last;

    // An absent or unreadable value is an empty optional, which compares unequal to 1, so it needs
    // no test of its own.
    for (auto const& pass : info.skipasses_)
        if (ReadAchievementUInt(get, MakeSceneAchievementKey(scene, "stars_catched_", pass.name_)) == 1u)
            sa.stars_catched_.insert(pass.name_);
    for (auto const& group : info.stargroups_)
        if (ReadAchievementUInt(get, MakeSceneAchievementKey(scene, "stargroups_catched_", group.name_)) == 1u)
            sa.stargroups_catched_.insert(group.name_);
    // Any number but 0 counts as shown; `v` is tested first because an empty optional must not be
    // dereferenced.
    for (auto const& text : info.infotexts_)
        if (auto const v = ReadAchievementUInt(get, MakeSceneAchievementKey(scene, "shown_infotext_ids_", text.id_));
            v && *v != 0)
            sa.shown_infotext_ids_.insert(text.id_);

    sa.fog_of_war_ = ReadFog(get(MakeSceneAchievementKey(scene, "fog_of_war_")));

    sa.num_times_loaded_ = ReadAchievementUInt(get, MakeSceneAchievementKey(scene, "num_times_loaded_")).value_or(0);
    // Value and positions are read independently: a missing value becomes 0 without clearing the
    // positions.
    auto const record = [&](std::string_view field, float& value, std::string_view positions_field,
                            std::vector<math::Vec3<float>>& positions) {
        value = ReadAchievementFloat(get, MakeSceneAchievementKey(scene, field)).value_or(0.0f);
        positions = ReadAchievementVec3s(get, MakeSceneAchievementKey(scene, positions_field));
    };
    record("max_speed_mps_", sa.max_speed_mps_, "max_speed_mps_positions_", sa.max_speed_mps_positions_);
    record("max_drop_meters_", sa.max_drop_meters_, "max_drop_meters_positions_", sa.max_drop_meters_positions_);
    record("max_airtime_sec_", sa.max_airtime_sec_, "max_airtime_sec_positions_", sa.max_airtime_sec_positions_);
    record("max_airdist_meters_", sa.max_airdist_meters_, "max_airdist_meters_positions_",
           sa.max_airdist_meters_positions_);
    record("max_airheight_meters_", sa.max_airheight_meters_, "max_airheight_meters_positions_",
           sa.max_airheight_meters_positions_);
    record("max_flow_score_", sa.max_flow_score_, "max_flow_score_positions_", sa.max_flow_score_positions_);
    record("max_flow_distance_meters_", sa.max_flow_distance_meters_, "max_flow_distance_meters_positions_",
           sa.max_flow_distance_meters_positions_);
    sa.total_ski_distance_meters_ =
        ReadAchievementFloat(get, MakeSceneAchievementKey(scene, "total_ski_distance_meters_")).value_or(0.0f);
    sa.total_height_meters_ =
        ReadAchievementFloat(get, MakeSceneAchievementKey(scene, "total_height_meters_")).value_or(0.0f);
    return sa;
}

// Wraps the map in the two callbacks and passes them on. They hold a reference to `strings`, which
// is enough because they are used only during this call. A missing key and an empty text look the
// same to the reader.
SceneAchievements MakeSceneAchievements(ns_scene::SceneInfo const& info, SceneHeader const& header,
                                        std::map<std::string, std::string, std::less<>> const& strings) {
    auto const get = [&strings](std::string const& key) {
        auto const it = strings.find(key);
        return it == strings.end() ? std::string() : it->second;
    };
    auto const list = [&strings](std::string const& prefix) {
        std::vector<std::string> keys;
        // Keys with a common prefix are neighbours in a sorted map, so the walk starts at the
        // first key not below the prefix and stops at the first that lacks it. With a.a, a.b.x,
        // a.b.y and a.c, the prefix a.b yields the middle two.
        for (auto it = strings.lower_bound(prefix); it != strings.end() && it->first.starts_with(prefix); ++it)
            keys.push_back(it->first);
        return keys;
    };
    return MakeSceneAchievements(info, header, get, list);
}

}  // namespace game
